#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "native_test_support.h"

namespace {

using File = std::basic_string<unsigned char>;

void Put16(File& f, size_t at, int v) {
    f[at] = static_cast<unsigned char>(v >> 8);
    f[at + 1] = static_cast<unsigned char>(v);
}
void Put32(File& f, size_t at, int64_t v) {
    for (int i = 0; i < 4; ++i) f[at + size_t(i)] = static_cast<unsigned char>(v >> (24 - 8 * i));
}

std::vector<size_t> Bases(const File& f) {
    std::vector<size_t> out{0};
    for (;;) {
        const int32_t next = Get32(f, out.back() + 56);
        if (next == 0) break;
        out.push_back(out.back() + size_t(next));
    }
    return out;
}

}  // namespace

class NativeHostile : public NativeFileTest {
protected:
    // A document with a channel, a layer with a layer mask and a group.
    File Sample(bool uncompressed) {
        canvas* doc = Keep(make_picture(50, 60, "", 0xFFFFFFFFu, false, false));
        FillGradient(doc, 1, 0);
        auto* c = new user_mask();
        FillMask(c, doc, 60, 50, 2);
        insqueue(doc->channels.prev, c);
        layer* l = AddLayer(doc, doc, Rect{5, 5, 40, 45}, "L", 2);
        l->layer_mask = new ::layer_mask();
        l->layer_mask->bounds = Rect{5, 5, 30, 30};
        FillMask(l->layer_mask, l, 25, 25, 3);
        auto* g = new cruiser_group();
        g->kind = kItemGroup;
        insqueue(doc->children.prev, g);
        native_host::set_save_uncompressed(doc, uncompressed);
        CMemoryDataStream out;
        EXPECT_EQ(write_RIFF(&out, doc, true, false), 0);
        return out.bytes();
    }

    // Opens the bytes; answers the alerts shown. A document is never expected.
    std::vector<short> Refused(const File& f, const std::string& what) {
        alerts.clear();
        CMemoryDataStream in(f.data(), f.size());
        canvas* doc = open_RIFF(&in, "", OpenRiffOptions{});
        EXPECT_EQ(doc, nullptr) << what;
        if (doc) Dispose(doc);
        EXPECT_FALSE(alerts.empty()) << what;
        return alerts;
    }
};

TEST_F(NativeHostile, DamagedFilesGiveAnAlertAndNoDocument) {
    const File good = Sample(false);
    {
        CMemoryDataStream in(good.data(), good.size());
        canvas* doc = Keep(open_RIFF(&in, "", OpenRiffOptions{}));
        ASSERT_NE(doc, nullptr) << (alerts.empty() ? 0 : alerts[0]);
    }
    const std::vector<size_t> bases = Bases(good);
    ASSERT_EQ(bases.size(), 4u);  // document, layer, mask, group
    struct Case {
        const char* what;
        std::function<void(File&)> damage;
        std::vector<short> allowed;
    };
    const std::vector<Case> cases = {
        {"empty file", [](File& f) { f.clear(); }, {kAlertDamagedFile}},
        {"cut inside the first header", [](File& f) { f.resize(40); }, {kAlertDamagedFile}},
        {"chunk 0 past the end", [](File& f) { Put32(f, 14, int64_t(f.size()) + 10); }, {kAlertDamagedFile}},
        {"resources past the end", [](File& f) { Put32(f, 52, int64_t(f.size())); }, {kAlertDamagedFile}},
        {"dictionary of 512 entries", [](File& f) { Put16(f, 34, 512); }, {kAlertDamagedFile}},
        {"level map above 256", [](File& f) { Put16(f, 12, 257); }, {kAlertDamagedFile}},
        {"rows 0", [](File& f) { Put16(f, 4, 0); }, {kAlertCannotMakeDocument, kAlertDamagedFile}},
        {"columns negative", [](File& f) { Put16(f, 6, -5); }, {kAlertDamagedFile}},
        {"65535 x 65535 over a few bytes",
         [](File& f) {
             f.resize(80);
             Put16(f, 4, 0xFFFF);
             Put16(f, 6, 0xFFFF);
             Put32(f, 14, 64);
             Put32(f, 52, 0);
             Put16(f, 34, 0);
         },
         {kAlertDamagedFile}},
        {"16382 x 16382 over a few bytes",
         [](File& f) {
             f.resize(400);
             Put16(f, 4, 16382);
             Put16(f, 6, 16382);
             Put16(f, 8, 3);
             Put32(f, 14, 330);
             Put32(f, 52, 0);
             Put32(f, 56, 0);
         },
         {kAlertDamagedFile}},
        {"next block points into its own header", [&](File& f) { Put32(f, bases[1] + 56, 2); }, {kAlertDamagedFile}},
        {"next block offset zero-length", [&](File& f) { Put32(f, bases[1] + 56, 1); }, {kAlertDamagedFile}},
        {"next block points backwards", [&](File& f) { Put32(f, bases[3] + 56, -int64_t(bases[3])); }, {kAlertDamagedFile}},
        {"run past the line end",
         [&](File& f) {
             // The mask block's first line as a run of 255 bytes over a 25-pixel line.
             const size_t chunk = bases[2] + size_t(Get32(f, bases[2] + 14));
             f[chunk] = 2;
             Put16(f, chunk + 2, 8);
             f[chunk + 4] = 1;
             f[chunk + 5] = 0xFE;
         },
         {kAlertDamagedFile}},
        {"Huffman bits run out",
         [&](File& f) {
             const size_t chunk = bases[1] + size_t(Get32(f, bases[1] + 14));
             f[chunk] = 0;
             Put16(f, chunk + 2, 4);
         },
         {kAlertDamagedFile}},
        {"unknown line form",
         [&](File& f) { f[size_t(Get32(f, 14))] = 7; },
         {kAlertDamagedFile}},
        {"record longer than the line allows",
         [&](File& f) { Put16(f, size_t(Get32(f, 14)) + 2, 0xFFFE); },
         {kAlertDamagedFile}},
        {"record shorter than its head",
         [&](File& f) { Put16(f, size_t(Get32(f, 14)) + 2, 2); },
         {kAlertDamagedFile}},
        {"rowless item block with negative columns",
         [&](File& f) {
             Put16(f, bases[3] + 8, 0x4110);
             Put16(f, bases[3] + 6, -5);
         },
         {kAlertDamagedFile}},
        {"format neither 0 nor 7", [](File& f) { Put16(f, 10, 5); }, {kAlertBadFormat}},
    };
    for (const Case& c : cases) {
        File f = good;
        c.damage(f);
        const std::vector<short> got = Refused(f, c.what);
        if (!got.empty()) {
            EXPECT_NE(std::find(c.allowed.begin(), c.allowed.end(), got[0]), c.allowed.end()) << c.what << ": alert " << got[0];
        }
    }
    // Cut at every block boundary and inside the chunks of every block with rows.
    for (size_t k = 1; k < bases.size(); ++k) {
        Refused(File(good.begin(), good.begin() + long(bases[k])), "cut at block " + std::to_string(k));
        Refused(File(good.begin(), good.begin() + long(bases[k] + 30)), "cut in header " + std::to_string(k));
    }
    for (size_t k : {size_t(0), size_t(1), size_t(2)}) {
        const size_t chunk = bases[k] + size_t(Get32(good, bases[k] + 14));
        Refused(File(good.begin(), good.begin() + long(chunk + 7)), "cut in chunk of block " + std::to_string(k));
    }
    // A layer-mask block with no item before it.
    File orphan = good;
    Put32(orphan, 56, int64_t(bases[2]));
    Refused(orphan, "mask without item");
}

TEST_F(NativeHostile, UncompressedCutsAreRefusedToo) {
    const File good = Sample(true);
    const std::vector<size_t> bases = Bases(good);
    for (size_t k = 0; k < 3; ++k) {
        const size_t chunk = bases[k] + size_t(Get32(good, bases[k] + 14));
        Refused(File(good.begin(), good.begin() + long(chunk + 5)), "uncompressed cut " + std::to_string(k));
    }
}
