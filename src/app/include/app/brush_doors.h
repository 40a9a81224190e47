#pragma once
// The brush modules' doors that the program fills at start-up: the brush controls, the dab
// build, cloning, colour variability, the current brush, the stroke spooler, the pens' end
// states, the script library and the simple parameters, and the data binding's host and the
// platform layer's doors into the binding.
#include <cstddef>

struct SimpleParamRow;

// Installs every one of them (called once at start-up, before the scripts are initialised).
void install_brush_doors();

// The application's simple parameters, in number order (the rows install_brush_doors hands to
// the script registry).
const SimpleParamRow* brush_simple_param_rows(std::size_t& count);
