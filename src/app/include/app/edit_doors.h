#pragma once
// The doors of the edit commands (paint bucket, fill, flips, canvas size, clone reference,
// colour select, layer dialogs, pasteboard codecs, paths, reference images), installed at
// start-up with the program's services, or with a plain refusal where one is not built.
void install_edit_doors();
