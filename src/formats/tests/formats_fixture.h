#pragma once
// A fresh raster engine per test (the document tests' fixture), a record of the alerts and
// messages the formats report, documents of known pixels, and the independent tools the round
// trips compare against.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../../document/tests/document_fixture.h"
#include "document/items.h"
#include "document/picture_factory.h"
#include "formats/foreign_contract.h"
#include "raster/picture_database.h"

class FormatsTest : public DocumentTest {
protected:
    static inline std::vector<int> alerts;
    static inline std::vector<std::string> messages;

    void SetUp() override {
        DocumentTest::SetUp();
        alerts.clear();
        messages.clear();
        ForeignHost host;
        host.stop_alert = [](short n) { alerts.push_back(n); };
        host.message = [](const char*, const char* key, const std::string&) { messages.push_back(key); };
        SetForeignHost(host);
    }
    void TearDown() override {
        for (canvas* d : made) dispose_picture(d);
        made.clear();
        SetForeignHost(ForeignHost{});
        DocumentTest::TearDown();
    }

    // Disposed at the end of the test.
    canvas* Keep(canvas* d) {
        if (d) made.push_back(d);
        return d;
    }

    // A document at `path` whose pixels follow a pattern with the given top byte.
    canvas* Document(int w, int h, const std::string& name, uint32_t top = 0xFF000000u, uint32_t seed = 7) {
        canvas* d = Keep(make_picture(int16_t(h), int16_t(w), folder + "/" + name, 0, false, false));
        EXPECT_NE(d, nullptr);
        auto px = Pattern(w, h, seed);
        for (auto& p : px) p = (p & 0x00FFFFFFu) | top;
        Write(d->pd.get(), w, h, px);
        return d;
    }
    static std::vector<uint32_t> Pixels(canvas* d) { return Read(d->pd.get(), d->width, d->height); }
    static std::vector<uint32_t> Rgb(std::vector<uint32_t> v) {
        for (auto& p : v) p &= 0x00FFFFFFu;
        return v;
    }

    std::string Path(const std::string& name) const { return folder + "/" + name; }
    static std::string Slurp(const std::string& path) {
        std::ifstream f(path, std::ios::binary);
        std::ostringstream s;
        s << f.rdbuf();
        return s.str();
    }
    static void Spit(const std::string& path, const std::string& bytes) {
        std::ofstream f(path, std::ios::binary);
        f << bytes;
    }

    // Reads a file through a reader of the table.
    canvas* Open(int16_t code, const std::string& path, ForeignReadFlags flags = {}) {
        std::ifstream in(path, std::ios::binary);
        return Keep(foreign_reader(code)(in, path, flags));
    }
    canvas* OpenBytes(int16_t code, const std::string& bytes, ForeignReadFlags flags = {}) {
        std::istringstream in(bytes);
        return Keep(foreign_reader(code)(in, Path("memory"), flags));
    }

    // The independent tools: the system Python with Pillow, and command-line programs.
    static bool HaveCommand(const std::string& probe) { return std::system((probe + " >/dev/null 2>&1").c_str()) == 0; }
    static bool HavePillow() { return HaveCommand("/usr/bin/python3 -c 'import PIL'"); }
    static int Run(const std::string& command) { return std::system(command.c_str()); }
    // Runs a Python script with `dir` as its argument; 0 on success.
    int Python(const std::string& script) {
        Spit(Path("script.py"), script);
        return Run("/usr/bin/python3 " + Path("script.py") + " " + folder);
    }
    // Pillow's decode of a file as RGB bytes, one pixel after another, as 0x00RRGGBB words.
    std::vector<uint32_t> PillowRgb(const std::string& file) {
        const std::string out = Path("decoded.rgb");
        const std::string script =
            "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[2]).convert('RGB')\n"
            "open(sys.argv[3], 'wb').write(im.tobytes())\n";
        Spit(Path("decode.py"), script);
        if (Run("/usr/bin/python3 " + Path("decode.py") + " " + folder + " " + file + " " + out) != 0) return {};
        const std::string b = Slurp(out);
        std::vector<uint32_t> v(b.size() / 3);
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = uint32_t(uint8_t(b[3 * i])) << 16 | uint32_t(uint8_t(b[3 * i + 1])) << 8 | uint8_t(b[3 * i + 2]);
        return v;
    }
    // A netpbm P6 file as 0x00RRGGBB words (empty when it is not one).
    static std::vector<uint32_t> PpmRgb(const std::string& bytes, int& w, int& h) {
        std::istringstream s(bytes);
        std::string magic;
        int maxval = 0;
        s >> magic >> w >> h >> maxval;
        s.get();
        if (magic != "P6" || maxval != 255) return {};
        std::vector<uint32_t> v(size_t(w) * size_t(h));
        for (auto& p : v) {
            unsigned char c[3];
            s.read(reinterpret_cast<char*>(c), 3);
            p = uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2];
        }
        return v;
    }

    std::vector<canvas*> made;
};
