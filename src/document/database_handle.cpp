#include "document/database_handle.h"

void adopt_database(picture_database& handle, IPictureDatabase* db, picture* owner, bool flag) {
    auto* r = new picture_database_ref{db, 1};
    handle.release();
    handle.ref = r;
    handle.owner = owner;
    handle.flag = flag;
}

void dispose_handle(picture_database& handle) {
    if (handle.ref && handle.ref->database && handle.ref->database->valid) {
        handle.ref->database->dispose_database();
        handle.ref->database = nullptr;
    }
    handle.release();
}
