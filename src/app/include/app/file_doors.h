#pragma once
// The file services the formats reach through their doors: messages of damaged files, guides and
// rulers kept in native files, the paper colour, the wet layer finished before a save, a reverted
// document taking its window's place, the default save format, the save dialog's texts, the GIF
// writer's background colour and the image portfolio (not in this edition: it refuses plainly).
class canvas;

// Installs them all; start-up calls it once (again is harmless).
void install_file_doors();

// A reverted document takes the place of `old_doc`: a window of its own in the old one's frame,
// the old one's place among the open documents and as the main document; the old window closes
// and frees the old document. Exposed for the tests.
void replace_reverted_document(canvas* old_doc, canvas* fresh);
