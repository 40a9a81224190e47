#pragma once
// Opaque references to the classic windows and dialogs. Nothing in this program creates one; the
// classic helpers that take them keep their shapes and answer "none".
struct OpaqueWindowRecord;
struct OpaqueDialogRecord;
using WindowRef = OpaqueWindowRecord*;
using DialogRef = OpaqueDialogRecord*;
