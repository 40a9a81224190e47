#pragma once
// The selection-path operations of the selection tools: the hot-spot query and the replacement
// operations (move the mask, move, skew, rotate and scale paths, the rubber band, pick then
// move, selection to path), committed on release.

// Installs them into the tools' doors (start-up).
void install_frisket_tool_commands();
