#pragma once
// Items hold their tile databases through the engine's shared handle; these are the document's
// own steps on top of it.
#include "raster/database_handle.h"

// Makes `handle` share `db` (a database made elsewhere) in a new record of count 1.
void adopt_database(picture_database& handle, IPictureDatabase* db, picture* owner, bool flag);

// Disposes a database held by a handle when its in-use byte is set, nulls the shared record's
// pointer and releases the handle (the dispose step of undo entries and pictures).
void dispose_handle(picture_database& handle);
