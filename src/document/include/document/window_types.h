#pragma once
// The document window and its edit area belong to the view module; the document and the modules
// beside it know them only by these names.
namespace Vimbo::Tessary::Document {
class DocWindow;
class EditArea;
}  // namespace Vimbo::Tessary::Document
using Vimbo::Tessary::Document::DocWindow;
using Vimbo::Tessary::Document::EditArea;
