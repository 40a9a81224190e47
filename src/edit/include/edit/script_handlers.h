#pragma once
// Every script handler this module owns, installed in its registration slot in one call: the
// program's start-up and the script fuzz targets both go through it, so neither misses a family.
void install_edit_script_handlers();
