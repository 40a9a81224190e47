// The file services installed at start-up: guides and rulers kept by the native file, and a
// reverted document taking the place of one that has no window.
#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <fstream>
#include <string>
#include <vector>

#include "../../document/tests/document_fixture.h"
#include "app/edition_features.h"
#include "app/file_doors.h"
#include "app/layer_commands.h"
#include "edit/wet_layer_dialogs.h"
#include "app/features.h"
#include "document/layer_duplicate.h"
#include "document/picture_factory.h"
#include "engine/liquid_ink.h"
#include "edit/clone_sources.h"
#include "formats/native_document.h"
#include "formats/native_file_types.h"
#include "formats/native_host.h"
#include "formats/native_save_targets.h"
#include "formats/read_file.h"
#include "formats/save_flow.h"
#include "platform/native_picture.h"
#include "view/rulers.h"

namespace {

class FileDoors : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        // The installed doors ask the edition's features, as the running program sets them.
        Vimbo::Tessary::FeatureSet features;
        staticFeaturesInitialize(features);
        fileTypeFeaturesInitialize(features);
        Vimbo::Tessary::setFeaturesEnabled(features);
        ASSERT_TRUE(native_file_startup());
        InstallRulersAndGuides();
        install_clone_sources();  // documents free their clone-source images
        install_file_doors();
        open_documents().clear();
    }
    void TearDown() override {
        for (canvas* doc : open_documents()) dispose_read_document(doc);
        open_documents().clear();
        DocumentTest::TearDown();
    }
    canvas* Make(const std::string& name) {
        canvas* doc = make_picture(30, 40, folder + "/" + name, 0xFFFFFFFFu, false, false);
        EXPECT_NE(doc, nullptr);
        return doc;
    }
};

std::vector<int32_t> Positions(const canvas* doc, bool vertical) {
    std::vector<int32_t> out;
    for (const one_guide_rec* g : guides_in_order(doc, vertical)) out.push_back(g->position);
    return out;
}

}  // namespace

// Guides (with a fractional position) and the ruler settings come back from a saved native
// file; a document without guides writes none and reads back without any.
TEST_F(FileDoors, GuidesAndRulersSurviveTheNativeFile) {
    canvas* doc = Make("guides.rif");
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(guide_settings_of(doc), nullptr);
    ASSERT_NE(ruler_settings_of(doc), nullptr);
    add_guide_direct(doc, 10 << 16 | 0x8000, true);
    add_guide_direct(doc, 3 << 16, true);
    add_guide_direct(doc, 25 << 16, false);
    guide_settings_of(doc)->guidesShown = true;
    ruler_settings_of(doc)->shown = true;
    ruler_settings_of(doc)->originX = 7 << 16;
    ASSERT_EQ(write_out_file(doc, 0, true, false, false), kSaveOk);

    canvas* plain = Make("plain.rif");
    ASSERT_NE(plain, nullptr);
    ASSERT_EQ(write_out_file(plain, 0, true, false, false), kSaveOk);

    for (canvas* written : {doc, plain}) {
        const bool withGuides = written == doc;
        canvas* back = nullptr;
        int16_t type = 0;
        ASSERT_TRUE(open_and_read_buffer(TKVStringUTF8(written->getFullPathPOSIX()), false, true, &back, &type, false,
                                         false, false, false, false, false));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(Positions(back, true), withGuides ? std::vector<int32_t>({3 << 16, 10 << 16 | 0x8000})
                                                     : std::vector<int32_t>());
        EXPECT_EQ(Positions(back, false), withGuides ? std::vector<int32_t>({25 << 16}) : std::vector<int32_t>());
        ASSERT_NE(guide_settings_of(back), nullptr);
        EXPECT_EQ(guide_settings_of(back)->guidesShown, withGuides);
        ASSERT_NE(ruler_settings_of(back), nullptr);
        EXPECT_EQ(ruler_settings_of(back)->shown, withGuides);
        EXPECT_EQ(ruler_settings_of(back)->originX, withGuides ? 7 << 16 : 0);
        dispose_read_document(back);
    }
    dispose_read_document(doc);
    dispose_read_document(plain);
}

// Without a window the reverted document takes the old one's place in the list and as the main
// document, and the old one is freed (the sanitizer build sees a leak or a double free).
TEST_F(FileDoors, ARevertedDocumentWithoutAWindowTakesThePlace) {
    canvas* first = Make("first.rif");
    canvas* old = Make("old.rif");
    canvas* last = Make("last.rif");
    canvas* fresh = Make("fresh.rif");
    ASSERT_TRUE(first && old && last && fresh);
    for (canvas* doc : {first, old, last}) add_open_document(doc);
    canvas::main_buffer = old;
    GetReadFileHost().replace_document(old, fresh);
    EXPECT_EQ(open_documents(), (std::vector<canvas*>{first, fresh, last}));
    EXPECT_EQ(canvas::main_buffer, fresh);
}

// The preview a native file carries: the merged picture scaled to 512 on its longer side, each
// preview pixel the average of the pixels it covers (left half black, right half white gives
// black and white halves with one grey column at most where the halves meet).
TEST_F(FileDoors, ThePreviewIsTheMergedPictureScaledDown) {
    canvas* doc = make_picture(300, 1024, folder + "/wide.rif", 0xFFFFFFFFu, false, false);
    ASSERT_NE(doc, nullptr);
    std::vector<uint32_t> row(1024);
    for (int x = 0; x < 1024; ++x) row[size_t(x)] = x < 512 ? 0xFF000000u : 0xFFFFFFFFu;
    for (int y = 0; y < 300; ++y) doc->pd->pb_put(static_cast<short>(y), 0, 1024, row.data());
    std::vector<unsigned char> jpeg;
    short w = 0, h = 0;
    ASSERT_TRUE(createJPEGPreview(doc, jpeg, &w, &h));
    EXPECT_EQ(w, 512);
    EXPECT_EQ(h, 150);
    CGImage* image = Vimbo::Tessary::Utility::DecodeJPEG(jpeg.data(), jpeg.size());
    ASSERT_NE(image, nullptr);
    const auto red = [&](int x, int y) { return int(image->rgba[4 * (size_t(y) * 512 + size_t(x))]); };
    EXPECT_LT(red(10, 75), 40);
    EXPECT_GT(red(500, 75), 215);
    EXPECT_LT(red(250, 149), 40);
    CGImageRelease(image);
    // libjpeg's own decoder reads it too, at the same size.
    if (std::system("command -v djpeg >/dev/null 2>&1") == 0) {
        const std::string path = folder + "/preview.jpg";
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));
        EXPECT_EQ(std::system(("djpeg -pnm '" + path + "' > '" + path + ".pnm'").c_str()), 0);
        std::ifstream pnm(path + ".pnm");
        std::string magic;
        int pw = 0, ph = 0;
        pnm >> magic >> pw >> ph;
        EXPECT_EQ(magic, "P6");
        EXPECT_EQ(pw, 512);
        EXPECT_EQ(ph, 150);
    }
    dispose_read_document(doc);
}

// Embedded clone-source images come back from the native file by name and pixel: the file keeps
// each at the document's size, centred on the paper colour.
TEST_F(FileDoors, CloneSourceImagesSurviveTheNativeFile) {
    canvas* doc = Make("cloned.rif");
    ASSERT_NE(doc, nullptr);
    struct Source {
        const char* name;
        int16_t rows, columns;
        uint32_t seed;
    } sources[] = {{"Portrait.jpg", 7, 5, 3}, {"Street", 12, 20, 11}};
    for (const Source& s : sources) {
        auto* image = new CloneSourceImage(doc, s.rows, s.columns, TKVStringUTF8(s.name));
        ASSERT_TRUE(image->pixels.valid());
        for (int y = 0; y < s.rows; ++y) {
            std::vector<uint32_t> row(size_t(s.columns));
            for (int x = 0; x < s.columns; ++x) row[size_t(x)] = 0xFF000000u | (uint32_t(x * 31 + y * 7) * s.seed & 0xFFFFFF);
            image->pixels->pb_put(static_cast<short>(y), 0, s.columns, row.data());
        }
        doc->source_images.push_back(image);
    }
    const std::vector<NativeCloneSource> before = GetNativeFileHost().clone_sources(doc);
    ASSERT_EQ(before.size(), 2u);
    ASSERT_EQ(write_out_file(doc, 0, true, false, false), kSaveOk);
    canvas* back = nullptr;
    int16_t type = 0;
    ASSERT_TRUE(open_and_read_buffer(TKVStringUTF8(doc->getFullPathPOSIX()), false, true, &back, &type, false, false,
                                     false, false, false, false));
    ASSERT_NE(back, nullptr);
    const std::vector<NativeCloneSource> after = GetNativeFileHost().clone_sources(back);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].name, before[i].name);
        ASSERT_EQ(after[i].rows, doc->height);
        ASSERT_EQ(after[i].columns, doc->width);
        const int top = (doc->height - before[i].rows) / 2, left = (doc->width - before[i].columns) / 2;
        for (int y = 0; y < doc->height; ++y) {
            for (int x = 0; x < doc->width; ++x) {
                const int sy = y - top, sx = x - left;
                const bool inside = sy >= 0 && sy < before[i].rows && sx >= 0 && sx < before[i].columns;
                const uint32_t want = inside ? before[i].pixels[size_t(sy) * size_t(before[i].columns) + size_t(sx)]
                                             : doc->background_color;
                ASSERT_EQ(after[i].pixels[size_t(y) * size_t(doc->width) + size_t(x)], want)
                    << after[i].name << " at " << x << "," << y;
            }
        }
    }
    dispose_read_document(back);
    dispose_read_document(doc);
}

// The installed doors ask the edition's features: every file type the program reads and writes
// is on, the ones it has no reader or writer for are off, and so is an edition-only switch.
TEST_F(FileDoors, TheFileTypesOfThisBuildAreOn) {
    const struct {
        const char* name;
        bool on;
    } cases[] = {{"ft_RIFF", true},  {"ft_TIFF", true},  {"ft_PNG", true},  {"ft_PhotoShop", true},
                 {"ft_BMP", true},   {"ft_PCX", true},   {"ft_Targa", true}, {"ft_GIF", true},
                 {"ft_JPEG", true},  {"ft_Movies", true}, {"ft_EPS", false}, {"ft_SKTP", false},
                 {"SDIApplication", false}, {"NoLayers", false}};
    for (const auto& c : cases) EXPECT_EQ(native_host::feature(c.name), c.on) << c.name;
    // Turned off through a feature file, a type is off for the file doors too.
    const std::string path = folder + "/features.xml";
    std::ofstream(path) << "<features><feature key=\"ft_Targa\" enabled=\"false\"/></features>";
    ASSERT_TRUE(Vimbo::Tessary::Feature::Instance()->LoadSet(TKVStringUTF8(path)));
    EXPECT_FALSE(native_host::feature("ft_Targa"));
    EXPECT_TRUE(native_host::feature("ft_PCX"));
}

// A liquid-ink layer's threshold, amount, shading record and stored flag come back from the
// native file; in the file each field is big-endian, the pad bytes as they were.
TEST_F(FileDoors, LiquidInkParametersSurviveTheNativeFile) {
    LayerCopyHost makers = GetLayerCopyHost();
    const LayerCopyHost saved = makers;
    makers.create_liquid_ink_layer = [](canvas*, Rect area) -> layer* {
        auto* l = new liquid_ink_layer();
        if (!make_picture_scrap(l, int16_t(area.bottom - area.top), int16_t(area.right - area.left), 0xFF000000u, true) ||
            !l->CreateInkDatabases()) {
            l->Dispose();
            return nullptr;
        }
        return l;
    };
    SetLayerCopyHost(makers);
    canvas* doc = Make("ink.rif");
    ASSERT_NE(doc, nullptr);
    auto* ink = static_cast<liquid_ink_layer*>(makers.create_liquid_ink_layer(doc, Rect{0, 0, 10, 12}));
    ASSERT_NE(ink, nullptr);
    insqueue(doc->children.prev, ink);
    // A new layer starts from the shading defaults.
    EXPECT_FLOAT_EQ(ink->parameters.shading_params.values[0], 0.3f);
    EXPECT_EQ(ink->parameters.shading_params.shade[1], 2867);
    liquid_ink_parameters& p = ink->parameters;
    p.threshold = -0.375f;
    p.amount = 7.5f;
    p.shading_params.values[5] = 1.5f;
    p.shading_params.shade[2] = -77;
    p.shading_params.pad1[0] = 0xA5;
    p.shading_params.light_color = 0x00123456;
    p.shading_params.unit[2] = 0x1000;
    p.stored_flag = 1;
    ASSERT_EQ(write_out_file(doc, 0, true, false, false), kSaveOk);

    std::ifstream in(doc->getFullPathPOSIX(), std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t at = file.find("LIPR");
    ASSERT_NE(at, std::string::npos);
    // The record's header: type at 4, data length at 12 (big-endian), the name field at 16.
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(file.at(i)); };
    const size_t header = at - 4, data = header + 18;
    ASSERT_EQ((byte(header + 12) << 24 | byte(header + 13) << 16 | byte(header + 14) << 8 | byte(header + 15)), 54);
    const auto big32 = [&](size_t i) { return uint32_t(byte(data + i)) << 24 | uint32_t(byte(data + i + 1)) << 16 | uint32_t(byte(data + i + 2)) << 8 | byte(data + i + 3); };
    EXPECT_EQ(big32(0), std::bit_cast<uint32_t>(-0.375f));
    EXPECT_EQ(big32(4), std::bit_cast<uint32_t>(7.5f));
    EXPECT_EQ(big32(28), std::bit_cast<uint32_t>(1.5f));                  // the sixth shading float
    EXPECT_EQ((byte(data + 36) << 8 | byte(data + 37)), 0xFFB3);           // shade -77
    EXPECT_EQ(byte(data + 38), 0xA5);                                      // a pad byte, as it was
    EXPECT_EQ(big32(40), 0x00123456u);
    EXPECT_EQ((byte(data + 48) << 8 | byte(data + 49)), 0x1000);
    EXPECT_EQ(byte(data + 52), 1);
    EXPECT_EQ(byte(data + 53), 0);

    canvas* back = nullptr;
    int16_t type = 0;
    ASSERT_TRUE(open_and_read_buffer(TKVStringUTF8(doc->getFullPathPOSIX()), false, true, &back, &type, false, false,
                                     false, false, false, false));
    ASSERT_NE(back, nullptr);
    auto* got = dynamic_cast<liquid_ink_layer*>(static_cast<cruiser*>(base_cruiser::FromQueue(back->children.next)));
    ASSERT_NE(got, nullptr) << "not a liquid-ink layer";
    EXPECT_EQ(got->parameters.threshold, p.threshold);
    EXPECT_EQ(got->parameters.amount, p.amount);
    EXPECT_EQ(std::memcmp(&got->parameters.shading_params, &p.shading_params, sizeof p.shading_params), 0);
    EXPECT_EQ(got->parameters.stored_flag, 1);
    dispose_read_document(back);
    dispose_read_document(doc);
    SetLayerCopyHost(saved);
}

// The layer commands' doors keep the liquid-ink options on the layer, and a copy of the layer
// carries them; other layers answer nothing and take nothing.
TEST_F(FileDoors, LiquidInkOptionsLiveOnTheLayerAndTravelWithACopy) {
    const WetLayerDialogHost savedDialogs = GetWetLayerDialogHost();
    const LayerCopyHost savedCopies = GetLayerCopyHost();
    install_layer_commands();
    liquid_ink_layer ink, copy;
    const WetLayerDialogHost& dialogs = GetWetLayerDialogHost();
    dialogs.set_liquid_ink_parameters(&ink, 1.5f, 9.25f);
    float threshold = 0, amount = 0;
    dialogs.liquid_ink_parameters(&ink, &threshold, &amount);
    EXPECT_EQ(threshold, 1.5f);
    EXPECT_EQ(amount, 9.25f);
    ink.parameters.stored_flag = 1;
    ink.parameters.shading_params.light_color = 0x00ABCDEF;
    GetLayerCopyHost().copy_wet_fields(&ink, &copy);
    EXPECT_EQ(copy.parameters.threshold, 1.5f);
    EXPECT_EQ(copy.parameters.amount, 9.25f);
    EXPECT_EQ(copy.parameters.stored_flag, 1);
    EXPECT_EQ(copy.parameters.shading_params.light_color, 0x00ABCDEFu);
    layer plain;
    dialogs.set_liquid_ink_parameters(&plain, 2, 3);
    dialogs.liquid_ink_parameters(&plain, &threshold, &amount);
    EXPECT_EQ(threshold, 0);
    EXPECT_EQ(amount, 0);
    SetWetLayerDialogHost(savedDialogs);
    SetLayerCopyHost(savedCopies);
}
