// The script records of the image hose: loading a nozzle by file name, and the use-brush-grid
// and add-to-mask check boxes.
#include <algorithm>
#include <string>

#include "brushes/brush_controls_door.h"
#include "brushes/image_hose_state.h"
#include "document/items.h"
#include "document/picture_factory.h"
#include "scripting/recording.h"
#include "scripting/registry.h"
#include "scripting/script_list.h"
#include "scripting/text_reader.h"
#include "scripting/text_writer.h"
#include "scripting/tokens.h"

namespace {

constexpr short kNozzleTokenFlags = 0x201;
constexpr short kListNozzleName = 254;
constexpr short kListAddToMask = 266;
constexpr short kListUseBrushGrid = 267;
constexpr short kNozzleNameCapacity = 256;
constexpr const char* kNozzleOpenTitle = "Locate Nozzle";

unsigned char* nozzle_pascal_name(const std::string& text, unsigned char (&out)[kPStringBuffer]) {
  const size_t n = std::min<size_t>(text.size(), kPStringBuffer - 2);
  out[0] = static_cast<unsigned char>(n);
  std::copy_n(text.begin(), n, out + 1);
  return out;
}

void hose_push_empty_name() {
  if (nozzle_door().push_nozzle_name) nozzle_door().push_nozzle_name(std::string(), true);
}

void nozzle_script_alert(short id) {
  if (nozzle_door().stop_alert) nozzle_door().stop_alert(id);
}

canvas* hose_read(std::string& path, const std::string& title) {
  return nozzle_door().read_document ? nozzle_door().read_document(path, title) : nullptr;
}

// The file of a played nozzle: the remembered folder first, then the user, until a file reads
// or the user gives up.
canvas* hose_find_played_nozzle(const std::string& name, std::string& path) {
  const std::string folder = nozzle_door().nozzle_folder ? nozzle_door().nozzle_folder() : std::string();
  if (!folder.empty()) {
    path = folder + name;
    if (canvas* doc = hose_read(path, std::string())) return doc;
  }
  for (;;) {
    path.clear();
    canvas* doc = hose_read(path, kNozzleOpenTitle);
    if (doc) return doc;
    if (path.empty()) return nullptr;  // cancelled: nothing was chosen
  }
}

bool hose_fail_played_nozzle() {
  release_structured_clone();
  hose_push_empty_name();
  return false;
}

bool play_nozzle_load(const std::string& name) {
  release_structured_clone();
  std::string path;
  canvas* doc = hose_find_played_nozzle(name, path);
  if (!doc) {
    nozzle_script_alert(kAlertNozzleNotChosen);
    return false;
  }
  structured_clone_source = doc;
  if (!get_structured_clone_info(doc->note, doc)) {
    nozzle_script_alert(kAlertNozzleNoLayout);
    return hose_fail_played_nozzle();
  }
  if (!allocate_structured_clone_buffers(structured_clone_item_width)) return hose_fail_played_nozzle();
  last_rank1 = last_rank2 = last_rank3 = 0;
  set_structured_clone_file_name(doc->file_name.empty() ? name : doc->file_name);
  if (nozzle_door().push_nozzle_name) nozzle_door().push_nozzle_name(structured_clone_file_name(), true);
  rec_nozzle_load();
  return true;
}

void hose_set_grid(bool value, bool flag) {
  structured_clone_grid = value;
  rec_short_parameter_change(kParamHoseUseBrushGrid, value ? 1 : 0);
  brush_controls::push_bool(kCategoryHoseGrid, value, flag);
}

struct HoseCheckBox {
  short number;
  const char* keyword;
  short list_label;
  void (*play)(short value);
};

bool hose_check_box(const HoseCheckBox& box, script_proc self, short mode, session_channel* channel, char** text) {
  switch (mode) {
  case kScriptRegister:
    register_keyword(box.keyword, self);
    register_parameter_number(box.number, self, false);
    return true;
  case kScriptParse:
    input_checkbox(channel, *text, box.number);
    return true;
  case kScriptList:
    add_sl_check_box(box.list_label, get_session_offset(channel));
    break;
  case kScriptPrint:
  case kScriptPlay:
    break;
  default:
    return true;
  }
  int16_t value = 0;
  if (session_get_bytes(channel, reinterpret_cast<char*>(&value), sizeof value, kPayloadShorts) != kReadOk)
    return false;
  if (mode == kScriptPrint)
    output_check_box(box.keyword, value);
  else if (mode == kScriptPlay)
    box.play(value);
  return true;
}

}  // namespace

void hose_constrain_to_grid_changeproc(short, bool value) {
  hose_set_grid(value, false);
}

// The name goes out in the token's own length-prefixed form, the form its handler reads back.
void rec_nozzle_load() {
  unsigned char name[kPStringBuffer] = {};
  rec_pascal_string(kTokenLoadNozzle, nozzle_pascal_name(structured_clone_file_name(), name));
}

void rec_nozzle_load_direct(session_channel* channel) {
  unsigned char name[kPStringBuffer] = {};
  rec_pascal_string_direct(channel, kTokenLoadNozzle, nozzle_pascal_name(structured_clone_file_name(), name));
}

bool proc_nozzle_load(short mode, session_channel* channel, token_header* header, char** text, bool) {
  unsigned char name[kPStringBuffer] = {};
  switch (mode) {
  case kScriptRegister:
    register_keyword("load_nozzle", proc_nozzle_load);
    register_token(kTokenLoadNozzle, proc_nozzle_load, kNozzleTokenFlags);
    return true;
  case kScriptParse:
    // Whatever follows the closing quote is left alone.
    if (!input_qstring(text, name)) return false;
    rec_pascal_string_direct(channel, kTokenLoadNozzle, name);
    return true;
  case kScriptList:
    add_sl_pascal_string(kListNozzleName, get_session_offset(channel), kNozzleNameCapacity);
    [[fallthrough]];
  case kScriptPrint:
  case kScriptPlay:
    break;
  default:
    return true;
  }
  if (!header || session_get_pstring(channel, header, name) != kReadOk) return false;
  const std::string file(reinterpret_cast<char*>(name + 1), name[0]);
  if (mode == kScriptPrint) {
    const std::string line = "load_nozzle \"" + file + "\"\n";
    script_output(line.c_str());
  } else if (mode == kScriptPlay) {
    return play_nozzle_load(file);
  }
  return true;
}

bool proc_hose_use_brush_grid_check_box(short mode, session_channel* channel, token_header*, char** text, bool) {
  static constexpr HoseCheckBox kBox{kParamHoseUseBrushGrid, "use_brush_grid", kListUseBrushGrid,
                                     [](short value) { hose_set_grid(value != 0, true); }};
  return hose_check_box(kBox, proc_hose_use_brush_grid_check_box, mode, channel, text);
}

bool proc_hose_add_to_mask_check_box(short mode, session_channel* channel, token_header*, char** text, bool) {
  // Nothing records it and nothing follows from it: the value is read and left.
  static constexpr HoseCheckBox kBox{kParamHoseAddToMask, "add_to_mask", kListAddToMask, [](short) {}};
  return hose_check_box(kBox, proc_hose_add_to_mask_check_box, mode, channel, text);
}
