#pragma once
// The wet media's place in the program: their idle animation in the document view's idle table,
// the watercolour span procedures in the engine's media slots,
// their entries in the live stroke's door (the wet layers' area and flush, digital wet paint at
// the stroke's end), and their services in the document's doors.

// Installs all of it; called once while the program loads, before any document opens.
void InstallWetMedia();
