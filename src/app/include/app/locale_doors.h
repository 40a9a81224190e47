#pragma once
// The interface language's resources for the modules below the shell: the string tables and
// everything else that resolves resource names go through the shell's localised lookup. Called
// at start-up, before the string tables load.
void install_locale_doors();
