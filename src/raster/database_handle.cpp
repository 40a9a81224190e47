#include "raster/database_handle.h"

#include <memory>

#include "raster/rip.h"

namespace {

// Frees a record's database: a valid one is disposed; one the engine failed to build is freed
// as well, so it does not leak.
void destroy(IPictureDatabase* db) {
    if (!db) return;
    if (db->valid)
        db->dispose_database();
    else
        delete db;
}

}  // namespace

picture_database::picture_database(const picture_database& other)
    : ref(other.ref), flag(other.flag), owner(other.owner) {
    if (ref) ++ref->count;
}

picture_database& picture_database::operator=(const picture_database& other) {
    if (this == &other) return *this;
    picture_database_ref* r = other.ref;
    // Taken before ours is dropped, so `other` stays alive even when it is owned by what
    // dropping ours frees.
    if (r) ++r->count;
    const bool f = other.flag;
    picture* o = other.owner;
    release();
    ref = r;
    flag = f;
    owner = o;
    return *this;
}

void picture_database::release() {
    if (!ref) return;
    if (--ref->count <= 0) {
        destroy(ref->database);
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

bool picture_database::new_database(picture_database& handle, picture* owner, short width, short height,
                                    unsigned int background, tile_data_type type, bool flag, double range_min,
                                    double range_max) {
    handle.release();
    std::unique_ptr<IPictureDatabase> db(
        RIP_instance()->CreatePictureDatabase(width, height, background, type, range_min, range_max));
    handle.ref = new picture_database_ref{db.get(), 1};
    db.release();
    handle.owner = owner;
    handle.flag = flag;
    return true;
}

bool picture_database::new_database(picture_database& handle, picture* owner, short width, short height,
                                    const picture_database& like) {
    std::unique_ptr<IPictureDatabase> db(RIP_instance()->CreatePictureDatabase(width, height, like.get()));
    auto* r = new picture_database_ref{db.get(), 1};
    db.release();
    const bool f = like.flag;
    handle.release();
    handle.ref = r;
    handle.owner = owner;
    handle.flag = f;
    return true;
}
