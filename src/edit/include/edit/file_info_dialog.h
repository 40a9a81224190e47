#pragma once
// The File Info dialog of the current document: its file name shown, its note edited, and
// whether the note is the default link of the document's web image map. The dialog runs
// through the modal door of the selection dialogs; its fields are data sources while it is up.

// Names of the dialog's data sources and its layout.
inline constexpr const char* kFileInfoNameSource = "get-info-dialog-file-name";
inline constexpr const char* kFileInfoNoteSource = "get-info-dialog-info";
inline constexpr const char* kFileInfoMapSource = "get-info-dialog-www-map";
inline constexpr const char* kFileInfoLayout = "File Info";

// The menu command's worker: nothing without a current document; OK stores the note and the
// image-map flag and marks the document changed (no undo, no script token).
void get_picture_info();
