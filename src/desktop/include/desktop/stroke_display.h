#pragma once
// The road from painting to the screen: the document's invalidations and the live stroke's
// flushes reach the document window's view.
namespace Vimbo::Tessary::Desktop {

// Installs the document's invalidation and the live stroke's draw into the desktop's views.
void InstallStrokeDisplay();

} // namespace Vimbo::Tessary::Desktop
