#pragma once
// The shared, reference-counted handle through which pictures, layers, masks and work rasters
// hold their picture databases. Copies share one record; the last handle to let go disposes the
// database. The count is a plain integer: handles sharing a record are copied and dropped by one
// thread at a time, while worker threads may use the database itself.
#include <cstdint>

#include "raster/picture_database.h"

class picture;

struct picture_database_ref {
    IPictureDatabase* database;
    int32_t count;
};

class picture_database {
public:
    picture_database_ref* ref = nullptr;
    bool flag = false;
    picture* owner = nullptr;

    picture_database() = default;
    picture_database(const picture_database& other);
    picture_database& operator=(const picture_database& other);
    ~picture_database() { release(); }

    // Drops this handle's reference; the handle is empty afterwards.
    void release();
    // Disposes the database for every sharer (their record then holds none), then drops this
    // handle's reference. Nothing happens without a valid database.
    void dispose();

    IPictureDatabase* operator->() const { return ref ? ref->database : nullptr; }
    operator IPictureDatabase*() const { return ref ? ref->database : nullptr; }
    IPictureDatabase* get() const { return ref ? ref->database : nullptr; }
    bool valid() const { return ref && ref->database && ref->database->valid; }
    // Number of handles sharing the record (0 for an empty handle).
    int32_t count() const { return ref ? ref->count : 0; }

    // Always true; when the engine could not build the database the handle holds one that is
    // not valid and `valid()` tells.
    static bool new_database(picture_database& handle, picture* owner, short width, short height,
                             unsigned int background, tile_data_type type, bool flag, double range_min,
                             double range_max);
    // Shaped like `like` (type, background, range and flag); `like` may be `handle` itself.
    static bool new_database(picture_database& handle, picture* owner, short width, short height,
                             const picture_database& like);
};
