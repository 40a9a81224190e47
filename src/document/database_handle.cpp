#include "document/database_handle.h"

#include <new>

#include "raster/rip.h"

picture_database::picture_database(const picture_database& other)
    : ref(other.ref), flag(other.flag), owner(other.owner) {
    if (ref) ++ref->count;
}

picture_database& picture_database::operator=(const picture_database& other) {
    if (this == &other) return *this;
    picture_database_ref* r = other.ref;
    if (r) ++r->count;  // before dropping ours, so sharing one record is safe
    release();
    ref = r;
    flag = other.flag;
    owner = other.owner;
    return *this;
}

void picture_database::release() {
    if (!ref) return;
    if (--ref->count <= 0) {
        // A database the engine failed to build is freed too, so it cannot leak.
        if (ref->database) {
            if (ref->database->valid)
                ref->database->dispose_database();
            else
                delete ref->database;
        }
        delete ref;
    }
    ref = nullptr;
}

void picture_database::dispose() {
    if (!valid()) return;
    ref->database->dispose_database();
    ref->database = nullptr;
    release();
}

void picture_database::adopt(picture_database& handle, IPictureDatabase* db, picture* owner, bool flag) {
    auto* r = new picture_database_ref{db, 1};
    handle.release();
    handle.ref = r;
    handle.owner = owner;
    handle.flag = flag;
}

bool picture_database::new_database(picture_database& handle, picture* owner, short width, short height,
                                    unsigned background, tile_data_type type, bool flag, double range_min,
                                    double range_max) {
    handle.release();
    IPictureDatabase* db =
        RIP_instance()->CreatePictureDatabase(width, height, background, type, range_min, range_max);
    adopt(handle, db, owner, flag);
    return true;
}

bool picture_database::new_database(picture_database& handle, picture* owner, short width, short height,
                                    const picture_database& like) {
    IPictureDatabase* db = RIP_instance()->CreatePictureDatabase(width, height, like.get());
    bool f = like.flag;
    adopt(handle, db, owner, f);
    return true;
}

void dispose_handle(picture_database& handle) {
    if (handle.ref && handle.ref->database && handle.ref->database->valid) {
        handle.ref->database->dispose_database();
        handle.ref->database = nullptr;
    }
    handle.release();
}
