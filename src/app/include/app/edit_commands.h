#pragma once
// Edit menu: Fill, Cut, Copy, Copy Merged, Paste, Paste In Place, Paste into New Image and
// Clear over the front document, and the doors of the edit operations the shell serves.
struct CMDParams;

void CMDFill(CMDParams const& params);
void CMDCopy(CMDParams const& params);
void CMDCut(CMDParams const& params);
void CMDCopyMerged(CMDParams const& params);
void CMDPaste(CMDParams const& params);
void CMDPasteInPlace(CMDParams const& params);
void CMDPasteInNewImage(CMDParams const& params);
void CMDClear(CMDParams const& params);
void CMDFlipHorizontal(CMDParams const& params);
void CMDFlipVertical(CMDParams const& params);
void CMDFlipCanvasHoriz(CMDParams const& params);
void CMDFlipCanvasVert(CMDParams const& params);
void CMDRotateCanvas180(CMDParams const& params);
void CMDInvertMask(CMDParams const& params);
void CMDClearMask(CMDParams const& params);
void CMDFeatherSelect(CMDParams const& params);
void CMDFeatherMask(CMDParams const& params);
void CMDAutoSelect(CMDParams const& params);
void CMDAutoMask(CMDParams const& params);
void CMDCanvasSize(CMDParams const& params);
void CMDCropDocument(CMDParams const& params);
void CMDCancelCropDocument(CMDParams const& params);

// Installs the commands, their script handlers and the shell's services for them (start-up).
void install_edit_commands();
