#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fake_handlers.h"
#include "platform/date_time.h"
#include "platform/kv_string.h"
#include "scripting/playback.h"
#include "scripting/recording.h"
#include "scripting/text_reader.h"
#include "scripting/text_tokenizer.h"
#include "scripting/text_writer.h"
#include "scripting_fixture.h"

namespace {

using Bytes = std::vector<unsigned char>;

TEST(TextTokenizer, Readers) {
    {
        char text[] = "\t \nx";
        char* p = text;
        skwhit(&p);
        EXPECT_EQ(*p, 'x');
        char cr[] = "  \r ";
        p = cr;
        skwhit(&p);
        EXPECT_EQ(*p, '\r');
    }
    {
        char text[] = "size_slider rest";
        char* p = text;
        char id[kIdentifierBuffer];
        EXPECT_TRUE(getid(&p, id, false));
        EXPECT_STREQ(id, "size_slider");
        EXPECT_EQ(*p, ' ');
        std::string longer(70, 'a');
        p = longer.data();
        EXPECT_TRUE(getid(&p, id, true));
        EXPECT_EQ(std::strlen(id), 62u);
        EXPECT_EQ(id[0], 'A');
        EXPECT_EQ(p, longer.data() + 70);
        char digit[] = "9a";
        p = digit;
        EXPECT_FALSE(getid(&p, id, false));
    }
    const struct {
        const char* text;
        bool ok;
        int value;
        int consumed;
    } ints[] = {{"0x1F", true, 31, 4}, {"017", true, 15, 3}, {"08", true, 0, 1}, {"-12", true, -12, 3},
                {"+1", false, 0, 0},   {"0x", true, 0, 2},   {"x", false, 0, 0}};
    for (const auto& c : ints) {
        std::string t = c.text;
        char* p = t.data();
        int v = 0;
        EXPECT_EQ(getint(&p, &v), c.ok) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
        EXPECT_EQ(p - t.data(), c.consumed) << c.text;
    }
    {
        char t1[] = "40000";
        char* p = t1;
        short s;
        EXPECT_TRUE(getshort(&p, &s));
        EXPECT_EQ(s, -25536);
        char t2[] = "-a";
        p = t2;
        EXPECT_FALSE(getshort(&p, &s));
        EXPECT_EQ(p, t2);
        unsigned char b;
        char h[] = "7fA0G0";
        p = h;
        EXPECT_TRUE(gethexbyte(&p, &b));
        EXPECT_EQ(b, 127);
        EXPECT_TRUE(gethexbyte(&p, &b));
        EXPECT_EQ(b, 160);
        EXPECT_FALSE(gethexbyte(&p, &b));
    }
    const struct {
        const char* text;
        int value;
        int consumed;
    } fixes[] = {{"1.5", 0x18000, 3}, {"-0.25", -16384, 5}, {"0.123456", 8087, 8}};
    for (const auto& c : fixes) {
        std::string t = c.text;
        char* p = t.data();
        int v = 0;
        EXPECT_TRUE(getfixpoint(&p, &v)) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
        EXPECT_EQ(p - t.data(), c.consumed) << c.text;
    }
    {
        char t[] = "  -1.25e2";
        char* p = t;
        double d;
        EXPECT_TRUE(getdouble(&p, &d));
        EXPECT_EQ(d, -125.0);
        EXPECT_EQ(p - t, 9);
        char dot[] = ".";
        p = dot;
        EXPECT_TRUE(getdouble(&p, &d));
        EXPECT_EQ(d, 0.0);
        char letter[] = "q";
        p = letter;
        d = 5;
        EXPECT_FALSE(getdouble(&p, &d));
        EXPECT_EQ(d, 0.0);
        float f = 5;
        EXPECT_FALSE(getfloat(&p, &f));
        EXPECT_EQ(f, 5.0f);
        char q[] = "\"abc\" more";
        p = q;
        TKVStringUTF8 s;
        EXPECT_TRUE(getqstring(&p, s));
        EXPECT_STREQ(s.GetUTF8(), "abc");
        EXPECT_EQ(*p, ' ');
        char open[] = "\"abc\r";
        p = open;
        EXPECT_FALSE(getqstring(&p, s));
    }
}

class TextTest : public ScriptingTest {
protected:
    void SetUp() override {
        ScriptingTest::SetUp();
        install_fake_handlers();
        session_storage_type = kChannelMemory;
        ch_ = token_start(kChannelMemory, 0);
    }
    void TearDown() override {
        remove_fake_handlers();
        session_storage_type = 0;
        ScriptingTest::TearDown();
    }
    bool import(const std::string& text) { return text_to_session(ch_, text); }
    Bytes bytes() { return written(ch_); }
    session_channel* ch_ = nullptr;
};

TEST_F(TextTest, BadLinesGiveTheirCodeAndLine) {
    const struct {
        const char* text;
        int16_t code;  // err_code as the reader leaves it (handler errors are reset to 0)
        int32_t line;
        bool alert;
    } cases[] = {
        {"fake_move x 1 y 2\n9 lives\n", 1, 2, true},
        {"\"quoted\"\n", 1, 1, true},
        {"\n\nfake_mvoe x 1 y 2\n", 2, 3, true},
        {"fake_move x 1 y 2 z\n", 0, 1, false},
        {"fake_move y 1\n", 0, 1, false},
        {"fake_note abc\n", 0, 1, false},
    };
    for (const auto& c : cases) {
        fake().alerts.clear();
        EXPECT_FALSE(import(c.text)) << c.text;
        EXPECT_EQ(err_code, c.code) << c.text;
        EXPECT_EQ(lnumber, c.line) << c.text;
        EXPECT_EQ(!fake().alerts.empty(), c.alert) << c.text;
    }
}

TEST_F(TextTest, FixedValuesReadToTheNearestStepOnBothSidesOfZero) {
    const struct {
        const char* rest;
        int value;
    } cases[] = {{" x -3\r", -3 * 65536}, {" x -2.000\r", -2 * 65536}, {" x 1.5\r", 98304},
                 {" x -0.5\r", -32768}, {" x 0.00001\r", 1}, {" x -0.00001\r", -1}};
    for (const auto& c : cases) {
        std::string t = c.rest;
        char* p = t.data();
        int v = 0;
        ASSERT_TRUE(kw_fixed(&p, "x", &v, 1, 0)) << c.rest;
        EXPECT_EQ(v, c.value) << c.rest;
    }
    std::string clamped = " x -9\r";
    char* p = clamped.data();
    int v = 0;
    ASSERT_TRUE(kw_fixed(&p, "x", &v, -4, 4));
    EXPECT_EQ(v, -4 * 65536);
    // Out of range is refused whether or not the caller clamps, and the value is left alone.
    for (const char* rest : {" x 1e30\r", " x -40000\r"}) {
        for (const double max : {0.0, 4.0}) {
            std::string t = rest;
            p = t.data();
            err_code = 0;
            v = 7;
            EXPECT_FALSE(kw_fixed(&p, "x", &v, 1, max)) << rest;
            EXPECT_EQ(err_code, kErrNumberOutOfRange) << rest;
            EXPECT_EQ(v, 7);
        }
    }
}

TEST_F(TextTest, ToolkitErrorCodes) {
    const struct {
        const char* rest;
        int16_t code;
        short value;
    } cases[] = {{" size 150\r", 0, 100}, {" width 5\r", 18, 0}, {"\r", 17, 0}, {" size\r", 6, 0}, {" size x\r", 7, 0}};
    for (const auto& c : cases) {
        std::string t = c.rest;
        char* p = t.data();
        err_code = 0;
        err_abort = false;
        short v = 0;
        EXPECT_EQ(kw_short(&p, "size", &v, 0, 100), c.code == 0) << c.rest;
        EXPECT_EQ(err_code, c.code) << c.rest;
        if (!c.code) {
            EXPECT_EQ(v, c.value);
        }
    }
    std::string unclamped = " size 150\r";
    char* p = unclamped.data();
    short v;
    EXPECT_TRUE(kw_short(&p, "size", &v, 10, 0));
    EXPECT_EQ(v, 150);
    std::string none = " none\r";
    p = none.data();
    err_code = 0;
    EXPECT_FALSE(kw_optional(&p, "all"));
    EXPECT_EQ(err_code, 0);
    EXPECT_EQ(*p, 'n');
    std::string digit = " 5\r";
    p = digit.data();
    EXPECT_FALSE(kw_optional(&p, "all"));
    EXPECT_EQ(err_code, 17);
}

TEST_F(TextTest, ParameterReadersWriteTheirTokens) {
    const struct {
        const char* rest;
        SliderParameterType type;
        int16_t code;
        int value;
    } cases[] = {{" 50 percent\r", kSliderPercent, 0, 32768}, {" 50\r", kSliderPercent, 17, 0},
                 {" -5 percent\r", kSliderPercent, 13, 0},    {" 90 degrees\r", kSliderDegrees, 0, 102944},
                 {" 1.5\r", kSliderDecimal, 0, 98304},         {" 3\r", kSliderInteger, 0, 196608},
                 {" 3 x\r", kSliderInteger, 12, 0},
                 // What 16.16 cannot hold is refused, never wrapped to the most negative value.
                 {" 1e30\r", kSliderDecimal, 24, 0},          {" 32768\r", kSliderDecimal, 24, 0},
                 {" -32768\r", kSliderDecimal, 0, INT32_MIN}, {" 40000\r", kSliderInteger, 24, 0}};
    for (const auto& c : cases) {
        session_channel* ch = token_start(kChannelMemory, 0);
        std::string t = c.rest;
        err_code = 0;
        err_abort = false;
        input_long_parameter(ch, t.data(), 30, c.type);
        EXPECT_EQ(err_code, c.code) << c.rest;
        const Bytes b = written(ch);
        if (c.code == 0) {
            ASSERT_EQ(b.size(), 12u) << c.rest;
            const int v = (b[8] << 24) | (b[9] << 16) | (b[10] << 8) | b[11];
            EXPECT_EQ(v, c.value) << c.rest;
        } else {
            EXPECT_TRUE(b.empty()) << c.rest;
        }
    }
    const struct {
        const char* rest;
        int16_t code;
        int value;
    } boxes[] = {{" checked\r", 0, 1}, {" unchecked\r", 0, 0}, {" Checked\r", 14, 0}};
    for (const auto& c : boxes) {
        session_channel* ch = token_start(kChannelMemory, 0);
        std::string t = c.rest;
        err_code = 0;
        input_checkbox(ch, t.data(), 31);
        EXPECT_EQ(err_code, c.code) << c.rest;
        if (c.code == 0) {
            EXPECT_EQ(written(ch), (Bytes{0, 6, 0, 31, 0, 0, 0, 10, 0, static_cast<unsigned char>(c.value)}));
        }
    }
}

TEST_F(TextTest, LineEndsAndLongLines) {
    EXPECT_TRUE(import("fake_move x 1 y 1\rfake_move x 2 y 2\nfake_move x 3 y 3\r\nfake_move x 4 y 4"));
    EXPECT_EQ(lnumber, 4);
    EXPECT_EQ(bytes().size(), 48u);
    // A line of 255 characters fits the line buffer; one of 256 splits into two lines.
    std::string note255 = "fake_note \"" + std::string(255 - 12, 'n') + "\"";
    ASSERT_EQ(note255.size(), 255u);
    session_channel* fresh = token_start(kChannelMemory, 0);
    EXPECT_TRUE(text_to_session(fresh, note255 + "\n"));
    EXPECT_EQ(written(fresh).size(), 8u + 244u);
    std::string note256 = "fake_note \"" + std::string(256 - 12, 'n') + "\"";
    session_channel* other = token_start(kChannelMemory, 0);
    EXPECT_FALSE(text_to_session(other, note256 + "\n"));
    EXPECT_TRUE(text_to_session(other, "\n  \n\t\n"));
    EXPECT_TRUE(text_to_session(other, ""));
}

TEST_F(TextTest, DatesReadBackWhatTheWriterWrites) {
    std::string line = " date Tuesday, December 16, 2014 time 9:05 PM\r";
    char* p = line.data();
    DateTimeRec r;
    ASSERT_TRUE(string2DTR(&p, &r));
    EXPECT_EQ(r.year, 2014);
    EXPECT_EQ(r.month, 12);
    EXPECT_EQ(r.day, 16);
    EXPECT_EQ(r.hour, 21);
    EXPECT_EQ(r.minute, 5);
    EXPECT_EQ(r.dayOfWeek, 3);
    unsigned char text[256];
    DTR2string(&r, text);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "date Tuesday, December 16, 2014 time 9:05 PM");
    std::string no_time = " date Tuesday, December 16, 2014\r";
    p = no_time.data();
    ASSERT_TRUE(string2DTR(&p, &r));
    EXPECT_EQ(r.hour, 0);
    EXPECT_EQ(err_code, 0);
    std::string junk = " date whenever\r";
    p = junk.data();
    EXPECT_TRUE(string2DTR(&p, &r));  // the current date, and success
    EXPECT_EQ(*p, '\r');
}

TEST(TextWriter, SliderLines) {
    char* buffer = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&buffer, &size);
    ochan = out;
    output_slider_change("opacity", 32768, kSliderPercent);
    output_slider_change("opacity", 32768, kSliderDecimal);
    output_slider_change("opacity", 32768, kSliderInteger);
    output_slider_change("angle", 102944, kSliderDegrees);
    output_slider_change("opacity", -32768, kSliderPercent);
    output_slider_change("opacity", -32768, kSliderInteger);
    output_check_box("box", 5);
    output_check_box("box", 0);
    output_popup("menu", -3);
    std::fclose(out);
    ochan = nullptr;
    EXPECT_EQ(std::string(buffer, size),
              "opacity 50 percent\nopacity    0.50000\nopacity 1\nangle 90 degrees\nopacity -50 percent\nopacity 0\n"
              "box checked\nbox unchecked\nmenu -3\n");
    std::free(buffer);
}

}  // namespace
