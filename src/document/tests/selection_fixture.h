#pragma once
// A document with its selection entry, recorded tokens and alerts, for the selection, channel
// and mask tests.
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "document/channels.h"
#include "document/document_host.h"
#include "document/items.h"
#include "document/layer_host.h"
#include "document/load_selection.h"
#include "document/picture_factory.h"
#include "document/selection.h"
#include "document/selection_host.h"
#include "document/undo.h"
#include "document_fixture.h"

// One in 16.16 fixed point.
inline constexpr int32_t kOne = 0x10000;

// A rectangle's four edges (top, left, bottom, right), for comparisons in tests.
inline std::array<int, 4> R(const Rect& r) { return {r.top, r.left, r.bottom, r.right}; }

struct SelectionLog {
    // Each recorded token: its number and its payload bytes (big-endian values as recorded).
    std::vector<std::pair<int, std::vector<int16_t>>> tokens;
    std::vector<std::string> raw;
    std::vector<int> alerts;
};
inline SelectionLog g_selection_log;

class SelectionTest : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        g_selection_log = {};
        LayerHost h;
        h.index_string = [](short list, short index, std::string& out) {
            if (list != kChannelNameList) return false;
            if (index == kDocumentChannelName) out = "Alpha";
            else if (index == kLayerChannelSuffix) out = " Channel";
            else if (index == kLayerMaskSuffix) out = " Mask";
            else if (index == kSelectionEntryName) out = "Selection";
            else return false;
            return true;
        };
        h.token_put = [](const void* data, short length, short type) {
            auto* p = static_cast<const unsigned char*>(data);
            if (type == 6) {
                int16_t token;
                std::memcpy(&token, p, 2);
                g_selection_log.tokens.push_back({token, {}});
            } else if (type == 1 && !g_selection_log.tokens.empty()) {
                int16_t v;
                std::memcpy(&v, p, 2);
                g_selection_log.tokens.back().second.push_back(v);
            } else if (type == 0) {
                g_selection_log.raw.emplace_back(reinterpret_cast<const char*>(p), static_cast<size_t>(length));
            }
        };
        SetLayerHost(h);
        DocumentHost d;
        d.stop_alert = [](short id) { g_selection_log.alerts.push_back(id); };
        SetDocumentHost(d);
        SelectionHost s;
        s.note_alert = [](short, short index) { g_selection_log.alerts.push_back(index); };
        SetSelectionHost(s);
        Open(300, 400);
        update_undo_levels(32);
    }
    void TearDown() override {
        Close();
        SetLayerHost(LayerHost{});
        SetDocumentHost(DocumentHost{});
        SetSelectionHost(SelectionHost{});
        DocumentTest::TearDown();
    }
    void Open(int16_t h, int16_t w) {
        doc = make_picture(h, w, "d", 0xFFFFFFFF, false, false);
        ASSERT_NE(doc, nullptr);
        canvas::main_buffer = doc;
    }
    void Close() {
        canvas::main_buffer = nullptr;
        if (doc) dispose_picture(doc);
        doc = nullptr;
    }
    // The selection byte at (row, column), and setting it keeping the colour.
    unsigned Sel(int row, int column) { return doc->pd->GetPixel(static_cast<short>(row), static_cast<short>(column)) >> 24; }
    void SetSel(int row, int column, unsigned m) {
        unsigned v = (doc->pd->GetPixel(static_cast<short>(row), static_cast<short>(column)) & 0x00FFFFFFu) | (m << 24);
        doc->pd->pb_put(static_cast<short>(row), static_cast<short>(column), 1, &v);
    }
    static unsigned Value(user_mask* m, int row, int column) {
        return m->db->GetMaskPixel(static_cast<short>(row), static_cast<short>(column)) >> 24;
    }
    static void SetValue(user_mask* m, int row, int column, unsigned v) {
        unsigned w = v;
        put_mask_span(m, static_cast<short>(row), static_cast<short>(column), 1, &w, 0);
    }
    // A new document channel listed in the mask list.
    mask_entry* NewChannel(const std::string& name = "") {
        user_mask* m = new_user_mask(doc, doc, name);
        if (!m) return nullptr;
        std::string n = m->name;
        return new_mask(doc, doc, kMaskEntryChannel, n, m);
    }

    canvas* doc = nullptr;
};
