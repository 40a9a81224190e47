#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/endian_flipper.h"
#include "host/resource.h"
#include "platform/record_byte_order.h"
#include "platform/units.h"

namespace U = Vimbo::Tessary::Utility;

namespace {

std::vector<short> gAlerts;
char gPoint = '.';

}  // namespace

// Every test starts with the alerts recorded and the separator under the test's control.
class NumberText : public ::testing::Test {
protected:
    void SetUp() override {
        gAlerts.clear();
        gPoint = '.';
        U::NumericTextHost host;
        host.stop_alert = [](short n) { gAlerts.push_back(n); };
        host.decimal_point = [] { return gPoint; };
        U::SetNumericTextHost(host);
    }
    void TearDown() override { U::SetNumericTextHost({}); }

    // Reads `text` as the dialogs hand it over: a length-prefixed string in a 256-byte field.
    static bool Read(const std::string& text, double* out, double min, double max, bool report,
                     std::string* after = nullptr) {
        unsigned char field[256] = {};
        field[0] = static_cast<unsigned char>(text.size());
        std::memcpy(field + 1, text.data(), text.size());
        const bool ok = GetDoubleFromString(field, out, min, max, report);
        if (after) *after = reinterpret_cast<const char*>(field);
        return ok;
    }
};

TEST(Units, ThreeHundredPixelsAtThreeHundredPerInchInEveryUnit) {
    struct Case {
        short unit;
        double units;
    } const cases[] = {
        {U::kUnitPixels, 300},     {U::kUnitInches, 1},     {U::kUnitCentimetres, 2.54}, {U::kUnitPoints, 72.27},
        {U::kUnitPicas, 6.0225},   {U::kUnitColumns, 0.5},  {0, 300},                    {99, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        EXPECT_NEAR(pixels2units(300, c.unit, 300, 0), c.units, 1e-12);
        EXPECT_NEAR(units2pixels(c.units, c.unit, 300, 0), 300, 1e-12);
    }
    // Percent is of the whole, not of the resolution.
    EXPECT_DOUBLE_EQ(pixels2units(50, U::kUnitPercent, 300, 200), 25);
    EXPECT_DOUBLE_EQ(units2pixels(25, U::kUnitPercent, 300, 200), 50);
}

TEST_F(NumberText, AcceptedTextsAndWhatTheyRead) {
    struct Case {
        const char* text;
        double value;
    } const cases[] = {
        {"3.5", 3.5}, {"   42", 42}, {"12%", 12}, {"1e2", 100}, {"1E2", 100}, {"-7.25", -7.25},
        {"+3", 3},    {"", 0},       {"    ", 0}, {"%", 0},     {"-", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        double v = -1;
        EXPECT_TRUE(Read(c.text, &v, 1, 0, true));  // no range
        EXPECT_DOUBLE_EQ(v, c.value);
    }
    EXPECT_TRUE(gAlerts.empty());
}

TEST_F(NumberText, CommaSeparatorReadsLikeThePointAndIsRewritten) {
    gPoint = ',';
    for (const char* text : {"3,5", "3.5"}) {
        double v = 0;
        std::string after;
        EXPECT_TRUE(Read(text, &v, 0, 10, true, &after)) << text;
        EXPECT_DOUBLE_EQ(v, 3.5);
        // The field now holds zero-terminated text with the separator as ".".
        EXPECT_EQ(after, "3.5");
    }
}

TEST_F(NumberText, RejectionsRangesAndAlerts) {
    struct Case {
        const char* text;
        double min, max;
        bool report;
        bool accepted;
        std::vector<short> alerts;
    } const cases[] = {
        {"12 ", 0, 100, true, false, {U::kAlertBadNumber}},  // a trailing space is not accepted
        {"12px", 0, 100, true, false, {U::kAlertBadNumber}},
        {"3,5", 0, 100, true, false, {U::kAlertBadNumber}},  // not the locale's separator here
        {"12px", 0, 100, false, false, {}},
        {"12px", 1, 0, true, false, {}},  // no range: rejected silently
        {"0", 1, 100, true, false, {U::kAlertNumberOutOfRange}},
        {"101", 1, 100, true, false, {U::kAlertNumberOutOfRange}},
        {"101", 1, 100, false, false, {}},
        {"1", 1, 100, true, true, {}},
        {"100", 1, 100, true, true, {}},
        {"", 1, 100, true, false, {U::kAlertNumberOutOfRange}},  // empty reads 0, then the range
        {"  ", 0, 100, true, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        gAlerts.clear();
        double v = -12345;
        EXPECT_EQ(Read(c.text, &v, c.min, c.max, c.report), c.accepted);
        EXPECT_EQ(gAlerts, c.alerts);
        if (!c.accepted) {
            EXPECT_EQ(v, -12345);  // the output is left alone
        }
    }
}

TEST(Units, WindowSizesFromTheRectangleList) {
    char name[] = "/tmp/tessary-nrct-XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    // Two rectangles, big-endian: (10, 20, 110, 320) and (0, 0, 50, 60).
    ResourceRecord rec;
    rec.type = 0x6E726374;
    rec.id = 128;
    rec.data = {0, 2, 0, 10, 0, 20, 0, 110, 1, 64, 0, 0, 0, 0, 0, 50, 0, 60};
    ASSERT_EQ(WriteResourceFile(name, {rec}), 0);

    // The same answers whether the reader converts the record or hands it out as stored.
    for (const bool converted : {false, true}) {
        SCOPED_TRACE(converted);
        CoreEndianRemoveAllFlippers();
        if (converted) InstallFlippers();
        const ResFileRef ref = OpenResourceFileAtPath(name, fsRdPerm);
        ASSERT_GT(ref, 0);
        struct Case {
            short id, index, width, height;
        } const cases[] = {{128, 0, 300, 100}, {128, 1, 60, 50}, {128, 2, 100, 100}, {129, 0, 100, 100}};
        for (const Case& c : cases) {
            short w = 0, h = 0;
            get_window_size(c.id, c.index, &w, &h);
            EXPECT_EQ(w, c.width) << c.id << " " << c.index;
            EXPECT_EQ(h, c.height) << c.id << " " << c.index;
        }
        CloseResFile(ref);
    }
    CoreEndianRemoveAllFlippers();
    std::remove(name);
}
