#pragma once
// Gives the document view what it asks of the tools: the current tool's id and whether it is
// busy (the wheel waits for a tool's drag), and the colour pick of a click that activates a
// window. Called once at start-up by the window system.
namespace Vimbo::Tessary::Tools {

void InstallToolsIntoView();

}  // namespace Vimbo::Tessary::Tools
