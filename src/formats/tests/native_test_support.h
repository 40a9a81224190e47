#pragma once
// Documents for the native file tests: a fresh raster engine per test, helpers that build layers,
// groups, channels and masks on the document model, and row readers that compare them.
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "../../document/tests/document_fixture.h"
#include "core/queue.h"
#include "document/items.h"
#include "document/masks.h"
#include "document/picture_factory.h"
#include "formats/native_document.h"
#include "formats/riff_default_dictionary.h"

// A file's bytes, and a big-endian 32-bit field in them.
using FileBytes = std::basic_string<unsigned char>;

inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline int32_t Get32(const FileBytes& f, size_t at) {
    return static_cast<int32_t>(uint32_t(f[at]) << 24 | uint32_t(f[at + 1]) << 16 | uint32_t(f[at + 2]) << 8 | f[at + 3]);
}

class NativeFileTest : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        setenv("TESSARY_RESOURCE_DIR", TESSARY_RESOURCE_DIR, 1);
        riff_reset_default_dictionary();
        alerts.clear();
        settings.clear();
        NativeFileHost host;
        host.stop_alert = [](short id) { alerts.push_back(id); };
        host.pack_setting = [](canvas*, uint32_t type, NativeBytes& out) {
            auto it = settings.find(type);
            if (it == settings.end()) return false;
            out = it->second;
            return true;
        };
        host.unpack_setting = [](canvas*, uint32_t type, const NativeBytes& record) {
            if (!record.empty()) restored[type] = record;
        };
        SetNativeFileHost(host);
        restored.clear();
    }
    void TearDown() override {
        for (canvas* d : owned) Dispose(d);
        owned.clear();
        SetNativeFileHost(NativeFileHost{});
        DocumentTest::TearDown();
    }

    static void Dispose(canvas* d) { dispose_read_document(d); }
    canvas* Keep(canvas* d) {
        if (d) owned.push_back(d);
        return d;
    }

    static std::vector<cruiser*> Children(cruiser_group* g) {
        std::vector<cruiser*> out;
        if (g->children.next)
            for (queue* q = g->children.next; q != &g->children; q = q->next)
                out.push_back(static_cast<cruiser*>(base_cruiser::FromQueue(q)));
        return out;
    }
    static std::vector<user_mask*> Channels(picture* p) {
        std::vector<user_mask*> out;
        if (p->channels.next)
            for (queue* q = p->channels.next; q != &p->channels; q = q->next) out.push_back(static_cast<user_mask*>(q));
        return out;
    }

    // Every pixel of a picture's bounds, row by row.
    static std::vector<uint32_t> Pixels(picture* p) {
        const int h = p->bounds.bottom - p->bounds.top, w = p->bounds.right - p->bounds.left;
        std::vector<uint32_t> out(size_t(h) * size_t(w));
        for (int y = 0; y < h; ++y)
            p->pd->pb_get(static_cast<short>(p->bounds.top + y - p->origin_v), static_cast<short>(p->bounds.left - p->origin_h),
                          static_cast<short>(w), &out[size_t(y) * size_t(w)]);
        return out;
    }
    static std::vector<unsigned char> MaskBytes(user_mask* m, int w, int h) {
        std::vector<unsigned char> out(size_t(w) * size_t(h));
        for (int y = 0; y < h; ++y) m->db->pb_get_mask_packed(static_cast<short>(y), 0, static_cast<short>(w), &out[size_t(y) * size_t(w)], false);
        return out;
    }
    static void FillMask(user_mask* m, picture* owner, int w, int h, uint32_t seed) {
        picture_database::new_database(m->db, owner, static_cast<short>((w + 3) / 4), static_cast<short>(h), 0,
                                       tile_data_pixels, true, 0.0, 0.0);
        std::vector<unsigned char> row(static_cast<size_t>(w));
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) row[size_t(x)] = static_cast<unsigned char>((x * 3 + y * seed) / 7 % 256);
            m->db->pb_put_mask_packed(static_cast<short>(y), 0, static_cast<short>(w), row.data());
        }
    }
    // Smooth gradients with a grain of plus or minus 2.
    static uint32_t Gradient(int x, int y, uint32_t seed) {
        uint32_t s = (uint32_t(x) * 73856093u) ^ (uint32_t(y) * 19349663u) ^ seed;
        s = s * 1664525u + 1013904223u;
        const int g = int(s >> 29) % 5 - 2;
        auto c = [&](int v) { return uint32_t(std::clamp(v + g, 0, 255)); };
        return c(x / 4 % 256) << 16 | c(y / 3 % 256) << 8 | c((x + y) / 5 % 256);
    }
    static void FillGradient(picture* p, uint32_t seed, uint32_t topByte) {
        const int h = p->bounds.bottom - p->bounds.top, w = p->bounds.right - p->bounds.left;
        std::vector<uint32_t> row(static_cast<size_t>(w));
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) row[size_t(x)] = Gradient(x, y, seed) | ((x + y) % 97 == 0 ? topByte : 0);
            p->pd->pb_put(static_cast<short>(p->bounds.top + y - p->origin_v), static_cast<short>(p->bounds.left - p->origin_h),
                          static_cast<short>(w), row.data());
        }
    }
    layer* AddLayer(canvas* doc, cruiser_group* parent, Rect r, const std::string& name, uint32_t seed) {
        layer* l = make_floating_picture(doc, r, 0xFF000000u, true, 0, 0, false);
        EXPECT_NE(l, nullptr);
        l->origin_h = r.left;
        l->origin_v = r.top;
        l->bounds = r;
        l->name = name;
        FillGradient(l, seed, 0x7F000000u);
        insqueue(parent->children.prev, l);
        return l;
    }

    static inline std::vector<short> alerts;
    static inline std::map<uint32_t, NativeBytes> settings;
    static inline std::map<uint32_t, NativeBytes> restored;
    std::vector<canvas*> owned;
};
