#include <gtest/gtest.h>

#include <string>

#include "formats/read_file.h"
#include "formats/riff_container.h"
#include "native_test_support.h"

namespace {

class NativeOpenDoors : public NativeFileTest {
protected:
    static inline short answer = 0;
    static inline int asked = 0, converted = 0, removed = 0;
    static inline bool lossless = true;

    NativeBytes SmallFile() {
        canvas* doc = Keep(make_picture(20, 30, "", 0x00FFFFFFu, false, false));
        EXPECT_NE(doc, nullptr);
        FillGradient(doc, 3, 0);
        CMemoryDataStream file;
        EXPECT_EQ(write_RIFF(&file, doc, true, false), 0);
        return NativeBytes(file.bytes().begin(), file.bytes().end());
    }
    canvas* Open(const NativeBytes& bytes, const OpenRiffOptions& o) {
        CMemoryDataStream in(bytes.data(), bytes.size());
        return Keep(open_RIFF(&in, "/some/folder/Picture.tsry", o));
    }
    static void PathDoors(NativeFileHost& h) {
        h.document_has_paths = [](canvas*) { return true; };
        h.ask_convert_paths = [](canvas*) {
            ++asked;
            return answer;
        };
        h.convert_paths_to_shapes = [](canvas*) {
            ++converted;
            return lossless;
        };
        h.remove_paths = [](canvas*) { ++removed; };
    }
};

}  // namespace

// Document-level paths: the conversion question and what each answer does.
TEST_F(NativeOpenDoors, PathConversionQuestionDecidesThePaths) {
    const NativeBytes file = SmallFile();
    NativeFileHost host = GetNativeFileHost();
    PathDoors(host);
    SetNativeFileHost(host);
    struct Case {
        short answer;
        bool reuse;
        short stored_reply;
        bool lossless;
        bool opens;
        int asked, converted, removed;
        bool alert11;
    };
    const Case cases[] = {
        {1, false, 0, true, true, 1, 1, 1, false},   // convert, then remove the paths
        {1, false, 0, false, true, 1, 1, 1, true},   // conversion lost data: alert 11
        {0, false, 0, true, true, 1, 0, 1, false},   // remove the paths
        {2, false, 0, true, false, 1, 0, 1, false},  // remove them and stop opening
        {0, true, 2, true, false, 0, 0, 1, false},   // the stored answer, not asked again
    };
    for (const Case& c : cases) {
        answer = c.answer;
        lossless = c.lossless;
        convert_paths_reply = c.stored_reply;
        asked = converted = removed = 0;
        alerts.clear();
        OpenRiffOptions o;
        o.offer_path_conversion = true;
        o.reuse_path_answer = c.reuse;
        EXPECT_EQ(Open(file, o) != nullptr, c.opens) << c.answer;
        EXPECT_EQ(asked, c.asked) << c.answer;
        EXPECT_EQ(converted, c.converted) << c.answer;
        EXPECT_EQ(removed, c.removed) << c.answer;
        EXPECT_EQ(alerts == std::vector<short>{11}, c.alert11) << c.answer;
        if (!c.reuse) {
            EXPECT_EQ(convert_paths_reply, c.answer);
        }
    }
    // Not offered, or no one to ask: the paths stay.
    asked = removed = 0;
    EXPECT_NE(Open(file, OpenRiffOptions{}), nullptr);
    host.ask_convert_paths = nullptr;
    SetNativeFileHost(host);
    OpenRiffOptions offered;
    offered.offer_path_conversion = true;
    EXPECT_NE(Open(file, offered), nullptr);
    EXPECT_EQ(asked + removed, 0);
}

// The colour-profile loader sees the embedded profile and the file name, may stop the open
// without an alert, and may ask for the conversion into the current document's profile.
TEST_F(NativeOpenDoors, ProfileLoaderMayStopOrConvert) {
    static NativeBytes seen;
    static std::string name;
    static bool go_on = true, convert = false, not_managed = false;
    static canvas* converted_into = nullptr;
    static int conversions = 0;
    settings[RiffType("PRFL")] = NativeBytes{'a', 'c', 's', 'p', 1, 2, 3};
    const NativeBytes file = SmallFile();
    NativeFileHost host = GetNativeFileHost();
    host.load_profile = [](canvas*, canvas*, const NativeBytes* profile, const std::string& file_name, bool, bool,
                           bool* c) {
        seen = profile ? *profile : NativeBytes{};
        name = file_name;
        *c = convert;
        return go_on;
    };
    host.convert_to_profile = [](canvas*, canvas* current) {
        converted_into = current;
        ++conversions;
    };
    host.set_not_color_managed = [](canvas*, bool v) { not_managed = v; };
    SetNativeFileHost(host);
    canvas* current = Keep(make_picture(4, 4, "", 0x00FFFFFFu, false, false));
    canvas* const saved_main = canvas::main_buffer;
    canvas::main_buffer = current;

    OpenRiffOptions o;
    o.into_current = true;
    EXPECT_NE(Open(file, o), nullptr);
    EXPECT_EQ(seen, settings[RiffType("PRFL")]);
    EXPECT_EQ(name, "Picture.tsry");
    EXPECT_EQ(conversions, 0);
    EXPECT_FALSE(not_managed);  // a profile packer ran, so bit 26 is clear

    convert = true;
    EXPECT_NE(Open(file, o), nullptr);
    EXPECT_EQ(conversions, 1);
    EXPECT_EQ(converted_into, current);

    go_on = false;
    alerts.clear();
    EXPECT_EQ(Open(file, o), nullptr);
    EXPECT_TRUE(alerts.empty());
    EXPECT_EQ(conversions, 1);

    // Without the loader the profile goes to its settings door as before.
    host.load_profile = nullptr;
    SetNativeFileHost(host);
    restored.clear();
    EXPECT_NE(Open(file, o), nullptr);
    EXPECT_EQ(restored[RiffType("PRFL")], settings[RiffType("PRFL")]);
    canvas::main_buffer = saved_main;
    go_on = true;
    convert = false;
}
