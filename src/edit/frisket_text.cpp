#include "edit/frisket_text.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "core/queue.h"
#include "document/frisket.h"
#include "document/frisket_list.h"
#include "document/frisket_pack.h"
#include "platform/kv_string.h"
#include "scripting/text_reader.h"
#include "scripting/text_tokenizer.h"
#include "scripting/text_writer.h"

namespace {

constexpr int kMaxStoredPoints = 32768;  // a path holds at most this many points with the repeat
constexpr int kMaxControlPoints = 32767;
constexpr int kMaxHoles = 32767;
constexpr int kMaxGroupLevel = 100;
constexpr int kMaxOpacityText = 65536;
constexpr int kFullOpacity = 65535;
constexpr int kMaxFeather = 2147483647;
constexpr double kFixedOne = 65536.0;
constexpr int kPrintLine = 512;

// The flags the text form carries, in the order the head line lists them.
#define FRISKET_TEXT_FLAGS(X)                                                              \
    X("inverted", kFrisketInverted, nullptr) X("open", 0, &frisket::is_open)               \
    X("group", 0, &frisket::is_group) X("bezier_closed", kFrisketBezierClosed, nullptr)    \
    X("control_points", kFrisketControlPoints, nullptr) X("winding", kFrisketWinding, nullptr)

struct TextFlag {
    const char* word;
    uint16_t flag;                 // a bit of frisket::flags, or 0 for a switch field
    uint8_t frisket::*member;      // the switch field
};
constexpr TextFlag kTextFlags[] = {
#define X(word, flag, member) {word, flag, member},
    FRISKET_TEXT_FLAGS(X)
#undef X
};

bool has_flag(const frisket* f, const TextFlag& t) { return t.member ? f->*t.member != 0 : (f->flags & t.flag) != 0; }
void set_flag(frisket* f, const TextFlag& t) {
    if (t.member) f->*t.member = 1;
    else f->flags |= t.flag;
}

// A number after a keyword (none: a bare number) within [low, high]; out of range is an error.
bool ft_number(char** q, const char* name, int* out, int low, int high) {
    return kw_int(q, name, out, 1, 0) && *out >= low && *out <= high;
}

bool ft_optional_number(char** q, const char* name, int* out, int low, int high) {
    return !kw_optional(q, name) || ft_number(q, "", out, low, high);
}

bool ft_starts_with_word(char* q, const char* word) {
    skwhit(&q);
    const size_t n = std::strlen(word);
    return std::strncmp(q, word, n) == 0 && (q[n] == 0 || q[n] == ' ' || q[n] == '\t' || q[n] == '\r' || q[n] == '\n');
}

struct HeadLine {
    bool control_form = false;
    int count = 0;
    int holes = 0;
};

bool parse_head(char** q, HeadLine* head, frisket* f) {
    head->control_form = ft_starts_with_word(*q, "cpoints");
    const char* kind = head->control_form ? "cpoints" : "points";
    if (!ft_number(q, kind, &head->count, 0, head->control_form ? kMaxControlPoints : kMaxStoredPoints)) return false;
    if (!ft_number(q, "holes", &head->holes, 0, kMaxHoles)) return false;
    int level = 0, opacity = kFullOpacity, feather = 0;
    if (!ft_optional_number(q, "grouplevel", &level, 0, kMaxGroupLevel) ||
        !ft_optional_number(q, "opacity", &opacity, 0, kMaxOpacityText) ||
        !ft_optional_number(q, "feather_radius", &feather, 0, kMaxFeather))
        return false;
    f->group_level = static_cast<int16_t>(level);
    f->opacity = static_cast<uint16_t>(opacity > kFullOpacity ? kFullOpacity : opacity);
    f->feather = feather;
    if (kw_optional(q, "name")) {
        TKVStringUTF8 name;
        if (!input_qstring(q, name)) return false;
        f->name = std::string(name.GetUTF8()).substr(0, 255);
    }
    for (const TextFlag& t : kTextFlags)
        if (kw_optional(q, t.word)) set_flag(f, t);
    return assure_eol(q);
}

bool parse_point(char** q, char* buffer, frisket_point* p) {
    return continuation_line(q, buffer, "fpnt") && kw_fixed(q, "x", &p->x, 1, 0) && kw_fixed(q, "y", &p->y, 1, 0) &&
           assure_eol(q);
}

bool parse_control_point(char** q, char* buffer, frisket_control_point* c) {
    return continuation_line(q, buffer, "cpt") && kw_int(q, "fl", &c->kind, 1, 0) &&
           kw_fixed(q, "x", &c->anchor_x, 1, 0) && kw_fixed(q, "y", &c->anchor_y, 1, 0) &&
           kw_fixed(q, "c1x", &c->handle1_x, 1, 0) && kw_fixed(q, "c1y", &c->handle1_y, 1, 0) &&
           kw_fixed(q, "c2x", &c->handle2_x, 1, 0) && kw_fixed(q, "c2y", &c->handle2_y, 1, 0) && assure_eol(q);
}

bool parse_data(char** q, char* buffer, const HeadLine& head, frisket* f) {
    if (!continuation_line(q, buffer, "frisket_start_points") || !assure_eol(q)) return false;
    if (head.control_form) {
        f->control_points.resize(static_cast<size_t>(head.count));
        for (frisket_control_point& c : f->control_points)
            if (!parse_control_point(q, buffer, &c)) return false;
        f->control_point_count = static_cast<int16_t>(head.count);
    } else {
        f->points.resize(static_cast<size_t>(head.count));
        for (frisket_point& p : f->points)
            if (!parse_point(q, buffer, &p)) return false;
        f->point_count = static_cast<int16_t>(head.count > 0 ? head.count - 1 : 0);
    }
    return continuation_line(q, buffer, "frisket_end_points") && assure_eol(q);
}

// "frisket_hole j" or "frisket_end_hole j": a syntax error, a wrong number, or fine.
int parse_hole_line(char** q, char* buffer, const char* word, int j) {
    int n = 0;
    if (!continuation_line(q, buffer, word) || !kw_int(q, "", &n, 1, 0) || !assure_eol(q)) return kFrisketTextSyntax;
    return n == j ? kFrisketTextOk : kFrisketTextWrongHole;
}

}  // namespace

int parse_a_frisket(char** line, char* buffer, frisket* out) {
    HeadLine head;
    if (!parse_head(line, &head, out) || !parse_data(line, buffer, head, out)) return kFrisketTextSyntax;
    for (int j = 0; j < head.holes; ++j) {
        int r = parse_hole_line(line, buffer, "frisket_hole", j);
        if (r != kFrisketTextOk) return r;
        if (!continuation_line(line, buffer, "frisket")) return kFrisketTextSyntax;
        frisket* sub = new (std::nothrow) frisket();
        if (!sub) return kFrisketTextSyntax;
        insqueue(out->sub_paths.prev, sub);
        if ((r = parse_a_frisket(line, buffer, sub)) != kFrisketTextOk) return r;
        if ((r = parse_hole_line(line, buffer, "frisket_end_hole", j)) != kFrisketTextOk) return r;
    }
    if (!continuation_line(line, buffer, "end_frisket") || !assure_eol(line)) return kFrisketTextSyntax;
    frisket_bounds(out);
    return kFrisketTextOk;
}

bool parse_frisket_blocks(char* buffer, int count, queue* paths) {
    for (int i = 0; i < count; ++i) {
        char* line = nullptr;
        if (!continuation_line(&line, buffer, "frisket")) return false;
        frisket* f = new (std::nothrow) frisket();
        if (!f) return false;
        insqueue(paths->prev, f);
        if (parse_a_frisket(&line, buffer, f) != kFrisketTextOk) return false;
    }
    return true;
}

// ---- Printing ----

namespace {

void ft_print(const char* format, auto... values) {
    char text[kPrintLine];
    std::snprintf(text, sizeof text, format, values...);
    script_output(text);
}

void print_head(const frisket* f, int holes) {
    std::string head(kPrintLine, '\0');
    const bool control_form = f->points.empty();
    const int count = control_form ? f->control_point_count : static_cast<int>(f->points.size());
    int n = std::snprintf(head.data(), head.size(), "frisket %s %d holes %d", control_form ? "cpoints" : "points",
                          count, holes);
    head.resize(static_cast<size_t>(n));
    char part[64];
    if (f->group_level != 0) head += (std::snprintf(part, sizeof part, " grouplevel %d", f->group_level), part);
    if (f->opacity != kFullOpacity) head += (std::snprintf(part, sizeof part, " opacity %d", f->opacity), part);
    if (f->feather != 0) head += (std::snprintf(part, sizeof part, " feather_radius %d", f->feather), part);
    if (!f->name.empty()) head += " name \"" + f->name + "\"";
    for (const TextFlag& t : kTextFlags)
        if (has_flag(f, t)) head += std::string(" ") + t.word;
    head += "\n";
    script_output(head.c_str());
}

void print_path(const frisket* f) {
    int holes = 0;
    for (const queue* e = f->sub_paths.next; e != &f->sub_paths; e = e->next) ++holes;
    print_head(f, holes);
    script_output("frisket_start_points\n");
    if (f->points.empty()) {
        for (const frisket_control_point& c : f->control_points)
            ft_print("cpt fl %d x %8.3f y %8.3f c1x %8.3f c1y %8.3f c2x %8.3f c2y %8.3f\n", c.kind,
                     c.anchor_x / kFixedOne, c.anchor_y / kFixedOne, c.handle1_x / kFixedOne, c.handle1_y / kFixedOne,
                     c.handle2_x / kFixedOne, c.handle2_y / kFixedOne);
    } else {
        for (const frisket_point& p : f->points) ft_print("  fpnt x %7.2f y %7.2f\n", p.x / kFixedOne, p.y / kFixedOne);
    }
    script_output("frisket_end_points\n");
    int j = 0;
    for (const queue* e = f->sub_paths.next; e != &f->sub_paths; e = e->next, ++j) {
        ft_print("frisket_hole %d\n", j);
        print_path(static_cast<const frisket*>(e));
        ft_print("frisket_end_hole %d\n", j);
    }
    script_output("end_frisket\n");
}

}  // namespace

bool unpack_frisket_to_text(const unsigned char* block, unsigned long size, int offset) {
    frisket* f = unpack_frisket_as_stored(block, size, offset);
    if (!f) return false;
    print_path(f);
    freefrisket(f);
    return true;
}
