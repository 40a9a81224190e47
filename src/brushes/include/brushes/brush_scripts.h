#pragma once
// Puts the brush's script handlers into their places of the scripting registration order; the
// start-up calls it before the scripts are initialised. It also gives the script player the
// stroke's end and undo entry for playbacks stopped or continued inside a stroke.
void install_brush_script_handlers();
