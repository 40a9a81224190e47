#pragma once
// Puts the brush's script handlers into their places of the scripting registration order; the
// start-up calls it before the scripts are initialised.
void install_brush_script_handlers();
