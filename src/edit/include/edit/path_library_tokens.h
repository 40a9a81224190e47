#pragma once
// The path library in scripts: switching the current library (token 238), placing a library
// item into the document (233) and the older path body token (236, read and discarded); their
// recorders, and the doors to the content library that holds the items.
#include <cstdint>
#include <string>

struct session_channel;
struct token_header;

bool proc_frisket_library_change(short mode, session_channel* channel, token_header* header, char** text, bool);
bool proc_frisket_place(short mode, session_channel* channel, token_header* header, char** text, bool);
bool proc_frisket_body(short mode, session_channel* channel, token_header* header, char** text, bool);

void rec_frisket_library_change(const std::string& key);
void rec_frisket_library_change_direct(session_channel* channel, const std::string& key);
// `offset` is the 16.16 move (x, y) of the item's paths.
void rec_frisket_place(const int32_t* offset, const std::string& name);
// The name recorded after a missing item was replaced by the user's choice.
void set_path(const std::wstring& name);

// What the tokens need of the selection portfolio libraries. Items are the library's own
// objects. Defaults: no library (nothing is current, no key names a library, no item is found,
// a missing item is not replaced) and no platform default names.
struct PathLibraryHost {
    std::string (*current_key)() = nullptr;
    // Makes the library of the key current and selects its item; false when the key names none.
    bool (*make_current)(const std::string& key) = nullptr;
    // The default library's file name on platform 0 (this one) or 1 (the form scripts carry).
    std::string (*default_name)(int platform) = nullptr;
    // The item of that name: in the current library first, then in every library.
    void* (*find_item)(const std::string& name) = nullptr;
    void* (*selected_item)() = nullptr;
    std::string (*item_name)(void* item) = nullptr;
    // Installs the item's paths into the document moved by the 16.16 offset.
    void (*install)(void* item, const int32_t* offset) = nullptr;
    // Asks the user for a replacement of a missing item; true when one was chosen.
    bool (*handle_lost_item)(short kind, const std::string& name) = nullptr;
};
void SetPathLibraryHost(const PathLibraryHost& host);
const PathLibraryHost& GetPathLibraryHost();
