#pragma once
// The Open and Save dialogs of the file formats over QFileDialog. Without a display that can
// answer (the offscreen platform, or the framework's scripted back end) the dialogs answer from
// the file TESSARY_FILE_DIALOG_ANSWERS instead: one full path a line, taken in order, an empty
// line or the end of the file answering as a cancel; each answer is logged to
// TESSARY_QUORVEL_LOG beside the framework's own calls. Also shows a document window's file.

namespace Vimbo::Tessary::Desktop {

void InstallFileDialogs();

}  // namespace Vimbo::Tessary::Desktop
