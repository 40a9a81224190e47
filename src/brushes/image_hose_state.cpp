#include "brushes/image_hose_state.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "binding/data_source.h"
#include "brushes/brush_controls_door.h"
#include "brushes/brush_size.h"
#include "brushes/build_brush.h"
#include "brushes/current_brush.h"
#include "core/fixed_point.h"
#include "document/items.h"
#include "document/picture_bounds.h"
#include "document/picture_factory.h"
#include "host/door_ledger.h"
#include "platform/kv_string.h"
#include "scripting/recording.h"

picture* structured_clone_source = nullptr;
unsigned* structured_clone_buf = nullptr;
unsigned* structured_clone_buf_2 = nullptr;
unsigned* structured_clone_buf_3 = nullptr;
short structured_clone_buffer_width = 0;
short structured_clone_item_width = 0, structured_clone_item_height = 0;
short structured_clone_cols = 0, structured_clone_rows = 0;
short structured_clone_index_rank = 1;
short structured_clone_rank_1_items = 1, structured_clone_rank_2_items = 1, structured_clone_rank_3_items = 1;
short last_rank1 = 0, last_rank2 = 0, last_rank3 = 0;
bool structured_clone_grid = false;

namespace {

namespace DB = Vimbo::Tessary::DataBinding;

NozzleDoor g_nozzle_door;
std::string g_nozzle_file_name;  // the file of a nozzle loaded from a file

constexpr int kMaxIdentifier = 62;
constexpr uint32_t kNozzleBackground = 0xFF000000u;
constexpr uint32_t kWhitePaperColour = 0xFFFFFFFFu;
constexpr short kDialogOk = 1;
constexpr short kParamMaxSize = 105;
constexpr double kMinScaledRadius = 0.1, kMaxScaledRadius = 4000.0;
constexpr double kShownScaleNudge = 0.005;

// ---- The layout description ----

// Blanks between the parts: the control characters and space, but never the carriage return.
bool hose_blank(unsigned char c) {
  return c >= 1 && c <= 32 && c != '\r';
}

struct HoseCursor {
  const char* at;
  void skip_blanks() {
    while (hose_blank(static_cast<unsigned char>(*at))) ++at;
  }
  // An identifier, upper-cased; characters after the limit are skipped.
  bool word(std::string& out) {
    skip_blanks();
    out.clear();
    const auto first = static_cast<unsigned char>(*at);
    if (!(std::isalpha(first) || first == '_')) return false;
    while (std::isalnum(static_cast<unsigned char>(*at)) || *at == '_') {
      if (out.size() < kMaxIdentifier) out += static_cast<char>(std::toupper(static_cast<unsigned char>(*at)));
      ++at;
    }
    return true;
  }
  bool expect_word(const char* w) {
    std::string got;
    return word(got) && got == w;
  }
  bool number(short& out) {
    skip_blanks();
    const bool negative = *at == '-';
    if (negative) ++at;
    if (!std::isdigit(static_cast<unsigned char>(*at))) return false;
    int value = 0;
    while (std::isdigit(static_cast<unsigned char>(*at))) {
      value = value * 10 + (*at - '0');
      value &= 0xFFFF;  // read as a signed 16-bit number
      ++at;
    }
    out = static_cast<short>(negative ? -value : value);
    return true;
  }
  bool punct(char c) {
    skip_blanks();
    if (*at != c) return false;
    ++at;
    return true;
  }
};

// The counts of up to three ranks; false when the words around them are wrong.
bool parse_hose_counts(HoseCursor& c) {
  if (!c.expect_word("IMAGE") || !c.expect_word("HOSE") || !c.number(structured_clone_rank_1_items)) return false;
  std::string w;
  if (!c.word(w)) return false;
  if (w == "BY") {
    if (!c.number(structured_clone_rank_2_items)) return false;
    structured_clone_index_rank = 2;
    if (!c.word(w)) return false;
    if (w == "BY") {
      if (!c.number(structured_clone_rank_3_items)) return false;
      structured_clone_index_rank = 3;
      if (!c.word(w)) return false;
    }
  }
  return w == "ITEMS";
}

long hose_needed_cells(int rank, long n1, long n2, long n3) {
  if (rank == 1) return n1;
  return rank == 2 ? n1 * n2 : n1 * n2 * n3;
}

// ---- The buffers ----

void hose_free_buffers() {
  for (unsigned** b : {&structured_clone_buf, &structured_clone_buf_2, &structured_clone_buf_3}) {
    delete[] *b;
    *b = nullptr;
  }
}

void hose_push_name(const std::string& name, bool flag) {
  if (g_nozzle_door.push_nozzle_name) g_nozzle_door.push_nozzle_name(name, flag);
}

void hose_alert(short id) {
  if (g_nozzle_door.stop_alert) g_nozzle_door.stop_alert(id);
}

short hose_run_dialog(const char* name) {
  return g_nozzle_door.modal_dialog ? g_nozzle_door.modal_dialog(name) : 0;
}

std::string hose_file_name_of(const canvas* doc, const std::string& path) {
  if (doc && !doc->file_name.empty()) return doc->file_name;
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Takes a read document as the nozzle, sets its buffers and clears the counters.
void hose_finish_load(canvas* doc, const std::string& path, bool flag) {
  g_nozzle_file_name = hose_file_name_of(doc, path);
  hose_push_name(g_nozzle_file_name, flag);
  rec_nozzle_load();
  last_rank1 = last_rank2 = last_rank3 = 0;
}

int hose_radius_fixed() {
  return round_fixed(bdef.radius);
}

}  // namespace

void SetNozzleDoor(const NozzleDoor& door) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetNozzleDoor");
    g_nozzle_door = door;
}
const NozzleDoor& nozzle_door() {
  return g_nozzle_door;
}

StructuredCloneParams& structured_clone_params() {
  static StructuredCloneParams params;
  params.cols = structured_clone_cols;
  params.item_width = structured_clone_item_width;
  params.item_height = structured_clone_item_height;
  params.rank_1_items = structured_clone_rank_1_items;
  params.rank_2_items = structured_clone_rank_2_items;
  params.rank_3_items = structured_clone_rank_3_items;
  params.index_rank = structured_clone_index_rank;
  params.grid = structured_clone_grid ? 1 : 0;
  params.buffer_width = &structured_clone_buffer_width;
  params.buf = &structured_clone_buf;
  params.buf_2 = &structured_clone_buf_2;
  params.buf_3 = &structured_clone_buf_3;
  params.last_rank1 = &last_rank1;
  params.last_rank2 = &last_rank2;
  params.last_rank3 = &last_rank3;
  params.source = structured_clone_source;
  return params;
}

bool nozzle_loaded() {
  return structured_clone_source != nullptr;
}

bool get_structured_clone_info(const std::string& note, picture* nozzle) {
  structured_clone_rank_1_items = structured_clone_rank_2_items = structured_clone_rank_3_items = 1;
  structured_clone_index_rank = 1;
  HoseCursor c{note.c_str()};
  short height = 0, width = 0;
  if (!parse_hose_counts(c) || !c.punct('(') || !c.expect_word("HEIGHT") || !c.number(height) || !c.punct(',') ||
      !c.expect_word("WIDTH") || !c.number(width) || !c.punct(')'))
    return false;
  c.skip_blanks();
  if (*c.at != '\0') return false;
  structured_clone_item_height = height;
  structured_clone_item_width = width;
  if (!nozzle || width < 1 || height < 1) return false;
  structured_clone_cols = static_cast<short>(nozzle->width / width);
  structured_clone_rows = static_cast<short>(nozzle->height / height);
  if (structured_clone_cols < 1 || structured_clone_rows < 1) return false;
  const long cells = long{structured_clone_cols} * structured_clone_rows;
  return cells >= hose_needed_cells(structured_clone_index_rank, structured_clone_rank_1_items,
                               structured_clone_rank_2_items, structured_clone_rank_3_items);
}

bool get_structured_clone_info(const TKVStringUTF8& note, picture* nozzle) {
  return get_structured_clone_info(static_cast<std::string>(note), nozzle);
}

std::string structured_clone_description() {
  char text[128];
  const int h = structured_clone_item_height, w = structured_clone_item_width;
  if (structured_clone_index_rank >= 3)
    std::snprintf(text, sizeof text, "image hose %d by %d by %d items (height %d, width %d)",
                  structured_clone_rank_1_items, structured_clone_rank_2_items, structured_clone_rank_3_items, h, w);
  else if (structured_clone_index_rank == 2)
    std::snprintf(text, sizeof text, "image hose %d by %d items (height %d, width %d)", structured_clone_rank_1_items,
                  structured_clone_rank_2_items, h, w);
  else
    std::snprintf(text, sizeof text, "image hose %d items (height %d, width %d)", structured_clone_rank_1_items, h,
                  w);
  return text;
}

bool nozzle_layout_acceptable(const NozzleLayout& l, int rows, int columns) {
  if (l.item_width < 1 || l.item_height < 1) return false;
  if (columns % l.item_width != 0 || rows % l.item_height != 0) return false;
  if (l.index_rank < 1 || l.index_rank > 3) return false;
  for (int n : l.rank_items)
    if (n < 1 || n > kNozzleRankItemsMax) return false;
  const long cells = long{columns / l.item_width} * (rows / l.item_height);
  return cells >= hose_needed_cells(l.index_rank, l.rank_items[0], l.rank_items[1], l.rank_items[2]);
}

bool SetNozzleParamsWithDialog() {
  picture* p = structured_clone_source;
  if (!p) return false;
  using Source = DB::DataSource<uint32_t>;
  Source width(DB::ByteString("structured_clone_item_width"), static_cast<uint32_t>(p->width));
  Source height(DB::ByteString("structured_clone_item_height"), static_cast<uint32_t>(p->height));
  Source rank(DB::ByteString("structured_clone_index_rank"), 1u);
  Source n1(DB::ByteString("structured_clone_rank_1_items"), 1u);
  Source n2(DB::ByteString("structured_clone_rank_2_items"), 1u);
  Source n3(DB::ByteString("structured_clone_rank_3_items"), 1u);
  NozzleLayout l;
  do {
    if (hose_run_dialog("Load Nozzle") != kDialogOk) return false;
    const auto as_int = [](const Source& s) { return static_cast<int>(std::min<uint32_t>(s.getValue(), 0x7FFFFFFF)); };
    l = NozzleLayout{as_int(width), as_int(height), as_int(rank), {as_int(n1), as_int(n2), as_int(n3)}};
  } while (!nozzle_layout_acceptable(l, p->height, p->width));
  structured_clone_item_width = static_cast<short>(l.item_width);
  structured_clone_item_height = static_cast<short>(l.item_height);
  structured_clone_cols = static_cast<short>(p->width / l.item_width);
  structured_clone_rows = static_cast<short>(p->height / l.item_height);
  structured_clone_index_rank = static_cast<short>(l.index_rank);
  structured_clone_rank_1_items = static_cast<short>(l.rank_items[0]);
  structured_clone_rank_2_items = static_cast<short>(l.rank_items[1]);
  structured_clone_rank_3_items = static_cast<short>(l.rank_items[2]);
  return true;
}

void release_structured_clone() {
  picture* library = g_nozzle_door.library_nozzle_picture ? g_nozzle_door.library_nozzle_picture() : nullptr;
  if (structured_clone_source && structured_clone_source != library) dispose_picture(structured_clone_source);
  structured_clone_source = nullptr;
  g_nozzle_file_name.clear();
  hose_free_buffers();
}

bool allocate_structured_clone_buffers(short width) {
  hose_free_buffers();
  const size_t n = static_cast<size_t>(std::max<short>(width, 1));
  structured_clone_buf = new (std::nothrow) unsigned[n]();
  structured_clone_buf_2 = new (std::nothrow) unsigned[n]();
  structured_clone_buf_3 = new (std::nothrow) unsigned[n]();
  if (!structured_clone_buf || !structured_clone_buf_2 || !structured_clone_buf_3) {
    hose_free_buffers();
    return false;
  }
  structured_clone_buffer_width = width;
  return true;
}

void structured_clone_open() {
  release_structured_clone();
  std::string path;
  canvas* doc = g_nozzle_door.read_document ? g_nozzle_door.read_document(path, std::string()) : nullptr;
  if (!doc) {
    hose_push_name(std::string(), true);
    return;
  }
  structured_clone_source = doc;
  if (!get_structured_clone_info(doc->note, doc)) {
    if (!SetNozzleParamsWithDialog()) {
      release_structured_clone();
      hose_push_name(std::string(), true);
      return;
    }
    doc->AddNote(structured_clone_description());
    if (g_nozzle_door.write_document) g_nozzle_door.write_document(doc);
  }
  if (!allocate_structured_clone_buffers(structured_clone_item_width)) {
    release_structured_clone();
    hose_push_name(std::string(), true);
    return;
  }
  hose_finish_load(doc, path, false);
}

const std::string& structured_clone_file_name() {
  return g_nozzle_file_name;
}
void set_structured_clone_file_name(const std::string& name) {
  g_nozzle_file_name = name;
}

// ---- Making a nozzle from a layer group ----

void nozzle_grid_for(int n, int& rows, int& columns) {
  int k = std::max(n, 1);
  int g = 1;
  for (;;) {
    // The shared root may come out a little high; the grid needs the exact one.
    g = std::max(isqrt(k), 1);
    while (g > 1 && g * g > k) --g;
    while (k % g != 0) --g;
    if (k / (g * g) < 3) break;
    ++k;
  }
  rows = g;
  columns = k / g;
}

namespace {

// The group's items, back-most first.
std::vector<cruiser*> hose_group_items(cruiser_group* group) {
  std::vector<cruiser*> items;
  for (queue* q = group->children.next; q && q != &group->children; q = q->next)
    items.push_back(static_cast<cruiser*>(base_cruiser::FromQueue(q)));
  return items;
}

struct HoseCellSize {
  int height = 0, width = 0;
};

// Bounds of every raster layer from its visible pixels, and the largest height and width.
HoseCellSize hose_cell_size(const std::vector<cruiser*>& items) {
  HoseCellSize size;
  for (cruiser* item : items) {
    auto* l = item->kind == kItemRaster ? dynamic_cast<layer*>(item) : nullptr;
    if (!l) continue;
    recompute_mask_bounds(l, false);
    size.height = std::max(size.height, l->bounds.bottom - l->bounds.top);
    size.width = std::max(size.width, l->bounds.right - l->bounds.left);
  }
  return size;
}

// Copies a layer's pixels, centred, into the cell whose top-left corner is (top, left).
void hose_copy_layer(layer* l, canvas* doc, int top, int left, HoseCellSize cell, std::vector<unsigned>& row) {
  const int h = l->bounds.bottom - l->bounds.top, w = l->bounds.right - l->bounds.left;
  if (h < 1 || w < 1 || !l->pd.ref || !doc->pd.ref) return;
  const int from_y = l->bounds.top - l->origin_v, from_x = l->bounds.left - l->origin_h;
  const int to_y = top + (cell.height - h) / 2, to_x = left + (cell.width - w) / 2;
  for (int y = 0; y < h; ++y) {
    l->pd->pb_get(static_cast<short>(from_y + y), static_cast<short>(from_x), static_cast<short>(w), row.data());
    doc->pd->pb_put(static_cast<short>(to_y + y), static_cast<short>(to_x), static_cast<short>(w), row.data());
  }
}

}  // namespace

void group_to_structured_clone(cruiser_group* group) {
  if (!group) return;
  const std::vector<cruiser*> items = hose_group_items(group);
  if (std::any_of(items.begin(), items.end(), [](const cruiser* c) { return c->kind == kItemGroup; })) {
    hose_alert(kAlertNozzleNestedGroup);
    return;
  }
  const int n = static_cast<int>(items.size());
  if (n == 0) return;
  const HoseCellSize cell = hose_cell_size(items);
  int rows = 0, columns = 0;
  nozzle_grid_for(n, rows, columns);
  const long doc_rows = long{rows} * cell.height, doc_columns = long{columns} * cell.width;
  if (cell.height < 1 || cell.width < 1 || doc_rows > kMaxDocumentSide || doc_columns > kMaxDocumentSide) return;
  const std::string path = g_nozzle_door.new_nozzle_path ? g_nozzle_door.new_nozzle_path() : std::string();
  canvas* doc = make_picture(static_cast<int16_t>(doc_rows), static_cast<int16_t>(doc_columns), path,
                             kNozzleBackground, false, false);
  if (!doc) return;
  std::vector<unsigned> row(static_cast<size_t>(cell.width));
  int next_cell = 0;
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    auto* l = (*it)->kind == kItemRaster ? dynamic_cast<layer*>(*it) : nullptr;
    if (!l) continue;
    const int at = next_cell++;
    hose_copy_layer(l, doc, at / columns * cell.height, at % columns * cell.width, cell, row);
  }
  doc->paper_colour = static_cast<int32_t>(kWhitePaperColour);
  doc->changed = true;
  char note[96];
  std::snprintf(note, sizeof note, "image hose %d items (height %d, width %d)", n, cell.height, cell.width);
  doc->AddNote(note);
  if (g_nozzle_door.show_new_document) g_nozzle_door.show_new_document(doc);
}

// ---- Scale ----

namespace {

class NozzleScaleListener : public DB::IDataListener {
 public:
  void onSourceChanged(const DB::IDataSource*) override {
    if (g_nozzle_door.reinstall_library_nozzle) g_nozzle_door.reinstall_library_nozzle();
    rec_long_parameter_change(kParamMaxSize, hose_radius_fixed());
  }
};

std::unique_ptr<DB::DataSource<float>> g_nozzle_scale;
std::unique_ptr<NozzleScaleListener> g_nozzle_scale_listener;

}  // namespace

void install_nozzle_scale_source() {
  if (g_nozzle_scale) return;
  g_nozzle_scale = std::make_unique<DB::DataSource<float>>(DB::ByteString("nozzle-scale"), 1.0f);
  g_nozzle_scale_listener = std::make_unique<NozzleScaleListener>();
  g_nozzle_scale->registerForChangeNotifications(g_nozzle_scale_listener.get(), false);
}

void remove_nozzle_scale_source() {
  if (g_nozzle_scale && g_nozzle_scale_listener)
    g_nozzle_scale->unregisterForChangeNotifications(g_nozzle_scale_listener.get());
  g_nozzle_scale_listener.reset();
  g_nozzle_scale.reset();
}

float GetNozzleScale() {
  return g_nozzle_scale ? g_nozzle_scale->getValue() : 1.0f;
}

void SetNozzleScale(float scale) {
  if (g_nozzle_scale) g_nozzle_scale->setValue(scale, nullptr);
  brush_controls::push_fixed(kCategoryNozzleScale, round_fixed(scale), false);
}

double nozzle_current_scale() {
  const int w = structured_clone_item_width, h = structured_clone_item_height;
  if (w == 0 || h == 0) return 1.0;
  return 2.0 * bdef.radius / ((w + h) * 0.5);
}

void nozzle_scale_dialog() {
  const int w = structured_clone_item_width, h = structured_clone_item_height;
  DB::DataSource<float> current(DB::ByteString("nozzle-cur-scale-float"),
                                static_cast<float>(nozzle_current_scale() + kShownScaleNudge));
  DB::DataSource<float> wanted(DB::ByteString("nozzle-new-scale-float"), 1.0f);
  if (hose_run_dialog("Nozzle Scale") != kDialogOk) return;
  const double r = std::clamp((w + h) * 0.25 * wanted.getValue(), kMinScaledRadius, kMaxScaledRadius);
  set_max_radius(round_fixed(r));
  rec_long_parameter_change(kParamMaxSize, hose_radius_fixed());
  standard_build_test(true, false);
}
