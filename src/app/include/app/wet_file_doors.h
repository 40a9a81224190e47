#pragma once
// The wet layers in the native file: a watercolour layer's paper dye and suspended dye, and a
// liquid-ink layer's ink colour and ink height, travel in its block's second-store and wet-paint
// chunks; a save finishes the running watercolour simulation first, so what it laid is in the
// paper dye when the file is written. Other kinds keep whatever doors were installed before.

// Installs these pieces into the native file's and the save flow's doors (once, at start-up).
void install_wet_file_doors();
