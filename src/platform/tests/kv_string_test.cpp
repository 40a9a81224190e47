#include "platform/kv_string.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <unistd.h>

#include <unicode/locid.h>

#include "host/apple_event.h"
#include "host/file_types.h"
#include "platform_test_support.h"

namespace {
using platform_test::U;

using platform_test::Utf8;

constexpr unsigned long kNF = TKVStringUTF8::kNotFound;



TEST(KVStringTest, EmptyStringAnswersAsEmpty) {
    TKVStringUTF8 s;
    EXPECT_EQ(s.Length(), 0u);
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_STREQ(s.GetUTF8(), "");
    EXPECT_EQ(TKVStringUTF8(static_cast<char const*>(nullptr)).Length(), 0u);
    s.Purge();
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_STREQ(s.GetUTF8(), "");
    s += TKVStringUTF8("a");  // appending revives a released string
    EXPECT_EQ(Utf8(s), "a");
}

struct RoundTripCase {
    char const* name;
    std::string utf8;
    unsigned long utf16Length;
};

TEST(KVStringTest, RoundTripsBetweenUtf8WideAndLengthPrefixed) {
    const RoundTripCase cases[] = {
        {"ascii", "hello world", 11},
        {"accents", "caf\xC3\xA9 na\xC3\xAFve", 10},
        {"cjk", "\xE7\x94\xBB\xE5\xAE\xB6", 2},
        {"emoji above the basic plane", "a\xF0\x9F\x8E\xA8z", 4},
        {"255 bytes", std::string(255, 'x'), 255},
        {"256 bytes", std::string(256, 'y'), 256},
        {"85 three-byte chars (255 bytes)", [] {
             std::string s;
             for (int i = 0; i < 85; ++i) s += "\xE2\x82\xAC";
             return s;
         }(), 85},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        TKVStringUTF8 s = U(c.utf8.c_str());
        EXPECT_EQ(s.Length(), c.utf16Length);
        EXPECT_EQ(Utf8(s), c.utf8);
        EXPECT_EQ(static_cast<std::string>(s), c.utf8);

        std::wstring wide = utf8_to_w(c.utf8);
        EXPECT_EQ(w_to_utf8(wide), c.utf8);
        EXPECT_EQ(mb_to_w(c.utf8), wide);
        EXPECT_EQ(w_to_mb(wide), c.utf8);
        EXPECT_EQ(std::wstring(s.GetWide()), wide);
        EXPECT_EQ(TKVStringUTF8(wide), s);

        unsigned char p[256];
        bool fits = c.utf8.size() <= 255;
        EXPECT_EQ(s.ToPPtr(p), fits);
        if (fits) {
            EXPECT_EQ(p[0], c.utf8.size());
            EXPECT_EQ(TKVStringUTF8(p), s);
            TKVStringUTF8 t("old");
            t.FromPPtr(p);
            EXPECT_EQ(t, s);
        }
    }
}

TEST(KVStringTest, InvalidInputGivesEmptyResults) {
    const std::string bad[] = {
        "\xC3",              // truncated sequence
        "\xC0\xAF",          // overlong "/"
        "\xED\xA0\x80",      // encoded surrogate
        "\xF4\x90\x80\x80",  // above U+10FFFF
        "ok\xFF",            // byte that never starts a character
    };
    for (auto const& b : bad) {
        SCOPED_TRACE(testing::PrintToString(b));
        EXPECT_TRUE(utf8_to_w(b).empty());
        EXPECT_TRUE(mb_to_w(b).empty());
        EXPECT_TRUE(TKVStringUTF8(b).IsEmpty());
        EXPECT_TRUE(U(b.c_str()).IsEmpty());
        unsigned char p[256];
        p[0] = static_cast<unsigned char>(b.size());
        std::memcpy(p + 1, b.data(), b.size());
        EXPECT_TRUE(TKVStringUTF8(p).IsEmpty());
        TKVStringUTF8 kept("kept");
        kept.FromPPtr(p);
        EXPECT_EQ(Utf8(kept), "kept");
    }
    // Wide values that are no Unicode scalar values.
    for (wchar_t w : {static_cast<wchar_t>(0xD800), static_cast<wchar_t>(0x110000)}) {
        std::wstring ws = L"a";
        ws.push_back(w);
        EXPECT_TRUE(w_to_utf8(ws).empty());
        EXPECT_TRUE(w_to_mb(ws).empty());
        EXPECT_TRUE(TKVStringUTF8(ws).IsEmpty());
    }
    // UTF-8 is read up to the first zero byte.
    EXPECT_EQ(utf8_to_w(std::string("ab\0cd", 5)), L"ab");
}

TEST(KVStringTest, LoneSurrogateHasNoSystemEncodedForm) {
    TKVStringUTF8 s("a");
    s += static_cast<unsigned short>(0xD83D);
    EXPECT_EQ(s.Length(), 2u);
    EXPECT_EQ(static_cast<std::string>(s), "");
    unsigned char p[256];
    EXPECT_FALSE(s.ToPPtr(p));
    EXPECT_EQ(std::wstring(s.GetWide()), L"a?");
}

TEST(KVStringTest, CanonicalEquivalenceAndCase) {
    TKVStringUTF8 composed = U("\xC3\xA9");     // é
    TKVStringUTF8 decomposed = U("e\xCC\x81");  // e + combining acute
    EXPECT_EQ(composed.Length(), 1u);
    EXPECT_EQ(decomposed.Length(), 2u);
    EXPECT_TRUE(composed == decomposed);
    EXPECT_FALSE(composed != decomposed);
    EXPECT_TRUE(TKVStringUTF8("abc") != TKVStringUTF8("ABC"));
    EXPECT_TRUE(TKVStringUTF8("abc").IsEqualNotCaseSensitive(TKVStringUTF8("ABC")));
    EXPECT_TRUE(U("\xC3\x89t\xC3\xA9").IsEqualNotCaseSensitive(U("E\xCC\x81TE\xCC\x81")));
    EXPECT_TRUE(U("Stra\xC3\x9F" "e").IsEqualNotCaseSensitive(TKVStringUTF8("STRASSE")));
    EXPECT_FALSE(TKVStringUTF8("abc").IsEqualNotCaseSensitive(TKVStringUTF8("abd")));
    // Combining marks in a different but canonically equal order.
    EXPECT_TRUE(U("a\xCC\x81\xCC\xA3") == U("a\xCC\xA3\xCC\x81"));
    // Hangul syllable against its jamo.
    EXPECT_TRUE(U("\xEA\xB0\x80") == U("\xE1\x84\x80\xE1\x85\xA1"));

    TKVStringUTF8 up = U("stra\xC3\x9F" "e \xC3\xA9");
    up.ToUpper();
    EXPECT_EQ(Utf8(up), "STRASSE \xC3\x89");
    up.ToLower();
    EXPECT_EQ(Utf8(up), "strasse \xC3\xA9");
}

TEST(KVStringTest, CaseMappingFollowsTheUsersLocale) {
    icu::Locale saved = icu::Locale::getDefault();
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("tr", "TR"), status);
    ASSERT_TRUE(U_SUCCESS(status));
    TKVStringUTF8 up("istanbul"), down("I");
    up.ToUpper();
    down.ToLower();
    icu::Locale::setDefault(saved, status);
    EXPECT_EQ(Utf8(up), "\xC4\xB0STANBUL");  // dotted capital I
    EXPECT_EQ(Utf8(down), "\xC4\xB1");       // dotless small i
    icu::Locale::setDefault(icu::Locale("en", "US"), status);
    TKVStringUTF8 plain("i");
    plain.ToUpper();
    icu::Locale::setDefault(saved, status);
    EXPECT_EQ(Utf8(plain), "I");
}

TEST(KVStringTest, OrderIsByteOrderOfUtf8) {
    EXPECT_TRUE(TKVStringUTF8("Z") < TKVStringUTF8("a"));
    TKVStringUTF8 s("same");
    EXPECT_FALSE(s < s);
    // Above the basic plane sorts after U+FFFD in UTF-8 even though its UTF-16 units are lower.
    EXPECT_TRUE(U("\xEF\xBF\xBD") < U("\xF0\x9F\x8E\xA8"));
    std::map<TKVStringUTF8, int> m{{TKVStringUTF8("b"), 2}, {TKVStringUTF8("a"), 1}};
    EXPECT_EQ(m.begin()->second, 1);
}

TEST(KVStringTest, SearchesAndNotFound) {
    TKVStringUTF8 abcb("abcb");
    EXPECT_EQ(TKVStringUTF8("abc").Find(TKVStringUTF8("z"), 0), 4294967295ul);
    EXPECT_EQ(abcb.Find(TKVStringUTF8("b"), 2), 3u);
    EXPECT_EQ(abcb.SearchStr(TKVStringUTF8("b"), 0), 1u);
    EXPECT_EQ(abcb.Find(TKVStringUTF8("b"), 99), kNF);
    EXPECT_EQ(abcb.Find(TKVStringUTF8(""), 0), kNF);
    EXPECT_EQ(abcb.FindPosFromRight(TKVStringUTF8("b")), 3u);
    EXPECT_EQ(abcb.FindPosFromRight(TKVStringUTF8("b"), 2), 1u);
    EXPECT_EQ(abcb.FindPosFromRight(TKVStringUTF8("cb"), 2), kNF);
    EXPECT_EQ(TKVStringUTF8().FindPosFromRight(TKVStringUTF8("b")), kNF);
    EXPECT_EQ(TKVStringUTF8("x?y:z").FindFirstOf(":?"), 1u);
    EXPECT_EQ(TKVStringUTF8("xyz").FindFirstOf(""), kNF);
    EXPECT_EQ(TKVStringUTF8("   ").FindFirstNot(' '), kNF);
    EXPECT_EQ(TKVStringUTF8("").FindFirstNot(' '), kNF);
    EXPECT_EQ(TKVStringUTF8("  x").FindFirstNot(' '), 2u);
    EXPECT_TRUE(abcb.IsCharAt(1, TKVStringUTF8("bz")));
    EXPECT_FALSE(abcb.IsCharAt(4, TKVStringUTF8("b")));
    EXPECT_FALSE(abcb.IsCharAt(0, TKVStringUTF8()));
    EXPECT_EQ(abcb.GetChar(0), 'a');
    EXPECT_EQ(abcb.GetChar(4), 0);
}

TEST(KVStringTest, EditingIsClippedToTheText) {
    TKVStringUTF8 s("abcd");
    s.EraseStr(2, 100);
    EXPECT_EQ(Utf8(s), "ab");
    s.EraseStr(10, 1);
    EXPECT_EQ(Utf8(s), "ab");
    s.SetLength(10);
    EXPECT_EQ(Utf8(s), "ab");
    s.InsertStr(TKVStringUTF8("x"), 99);
    EXPECT_EQ(Utf8(s), "abx");
    s.InsertStr(s, 1);  // inserting a string into itself
    EXPECT_EQ(Utf8(s), "aabxbx");
    EXPECT_EQ(Utf8(s.SubString(4, 100)), "bx");
    EXPECT_EQ(Utf8(s.SubString(100, 1)), "");
    s += s;
    EXPECT_EQ(Utf8(s), "aabxbxaabxbx");

    TKVStringUTF8 r("aXa");
    r.Replace(TKVStringUTF8("a"), TKVStringUTF8("aa"), 0);
    EXPECT_EQ(Utf8(r), "aaXaa");
    r.Replace(TKVStringUTF8("a"), TKVStringUTF8(""), 3);
    EXPECT_EQ(Utf8(r), "aaX");
    TKVStringUTF8 cr("a\rb\rc");
    cr.Replace(static_cast<unsigned short>(13), static_cast<unsigned short>(32), 0);
    EXPECT_EQ(Utf8(cr), "a b c");
    TKVStringUTF8 e("x\xC3\xA9y");
    e.Replace(static_cast<unsigned short>(0xC3A9), static_cast<unsigned short>('e'), 0);
    EXPECT_EQ(Utf8(e), "xey");
}

TEST(KVStringTest, NumbersCodesAndHex) {
    TKVStringUTF8 s;
    s.FromInt(-5);
    EXPECT_EQ(Utf8(s), "-5");
    s.FromInt(1LL << 40);
    EXPECT_EQ(Utf8(s), "1099511627776");
    EXPECT_EQ(TKVStringUTF8("abc").ToInt32(), 0);
    EXPECT_EQ(TKVStringUTF8("  42").ToInt32(), 42);
    EXPECT_EQ(TKVStringUTF8("-17x").ToInt32(), -17);
    EXPECT_EQ(TKVStringUTF8("99999999999").ToInt32(), 2147483647);
    s.FromFourCharT(0x54455854, false);
    EXPECT_EQ(Utf8(s), "TEXT");
    s.FromFourCharT(7, false);
    EXPECT_EQ(Utf8(s), "7");
    unsigned char bytes[] = {0x00, 0x0f, 0xa0, 0xff};
    s.FromBinary(bytes, 4);
    EXPECT_EQ(Utf8(s), "000fa0ff");
}

TEST(KVStringTest, BufferForms) {
    TKVStringUTF8 s = U("a\xC3\xA9z");
    char buf[8];
    std::memset(buf, 'X', sizeof buf);
    s.ToUTF8(buf, sizeof buf);
    EXPECT_STREQ(buf, "a\xC3\xA9z");
    EXPECT_EQ(buf[7], 0);
    s.ToUTF8(buf, 3);  // would cut é in half: cut before it
    EXPECT_STREQ(buf, "a");

    HFSUniStr255 rec;
    EXPECT_TRUE(TKVStringUTF8(std::string(254, 'q')).ToUnicode(&rec));
    EXPECT_EQ(rec.length, 254);
    EXPECT_FALSE(TKVStringUTF8(std::string(255, 'q')).ToUnicode(&rec));
    EXPECT_EQ(rec.length, 254);
    TKVStringUTF8 back;
    EXPECT_TRUE(back.FromUnicode(&rec));
    EXPECT_EQ(back.Length(), 254u);

    AEDesc d;
    EXPECT_TRUE(s.ToAEDesc(&d));
    EXPECT_EQ(d.descriptorType, typeUnicodeText);
    EXPECT_EQ(d.data.size(), 6u);
    TKVStringUTF8 released("x");
    released.Purge();
    EXPECT_FALSE(released.ToAEDesc(&d));
}

TEST(KVStringTest, UTF8PointersFromOtherStringsStayValid) {
    TKVStringUTF8 a("first"), b("second");
    char const* pa = a.GetUTF8();
    b.GetUTF8();
    b.GetUTF8();
    EXPECT_STREQ(pa, "first");
}

TEST(KVStringPathTest, PathPieces) {
    struct Case {
        char const* in;
        char const* ext;
        char const* removed;
        char const* path;
        char const* file;
    };
    const Case cases[] = {
        {"a.b/c", "b/c", "a.b/c", "a.b/", "c"},
        {"dir/file.txt", "txt", "dir/file", "dir/", "file.txt"},
        {".profile", "profile", "", ".profile", ".profile"},
        {"dir/.profile", "profile", "dir/", "dir/", ".profile"},
        {"/x/y/z.png", "png", "/x/y/z", "/x/y/", "z.png"},
        {"/x/y/", "", "/x/y/", "/x/y/", ""},
        {"noext", "", "noext", "noext", "noext"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.in);
        TKVStringUTF8 s(c.in);
        EXPECT_EQ(Utf8(s.GetExtension()), c.ext);
        TKVStringUTF8 r = s;
        r.RemoveExtension();
        EXPECT_EQ(Utf8(r), c.removed);
        EXPECT_EQ(Utf8(s.GetPathFromPathName()), c.path);
        EXPECT_EQ(Utf8(s.GetFileNameFromPathName()), c.file);
    }
    TKVStringUTF8 t("/a/b//");
    t.TrimSeparators();
    EXPECT_EQ(Utf8(t), "/a/b");
    t = "/";
    t.TrimSeparators();
    EXPECT_EQ(Utf8(t), "");
    EXPECT_EQ(Utf8(TKVStringUTF8::GetSeparator()), "/");
}

TEST(KVStringPathTest, FolderNameRules) {
    const std::pair<char const*, char const*> make[] = {
        {"  My:Folder?. ", "My_Folder_"}, {" . . ", "autogenerated"}, {"a/b", "a_b"},
        {"", "autogenerated"}, {"..", "autogenerated"}, {"ok", "ok"},
        {"a\\b*c\"d<e>f|g\rh\ni", "a_b_c_d_e_f_g_h_i"},
    };
    for (auto const& [in, out] : make) {
        SCOPED_TRACE(in);
        TKVStringUTF8 s(in);
        s.MakeFolderNameCompliant();
        EXPECT_EQ(Utf8(s), out);
        EXPECT_TRUE(s.IsFolderNameCompliant());
    }
    for (char const* bad : {"x.", " x", "x ", "...", "", "a|b", "   "})
        EXPECT_FALSE(TKVStringUTF8(bad).IsFolderNameCompliant()) << bad;
    EXPECT_TRUE(TKVStringUTF8("x.y").IsFolderNameCompliant());
}

TEST(KVStringPathTest, DirectoryQueries) {
    namespace fs = std::filesystem;
    fs::path root = fs::temp_directory_path() / ("kvstring_dirs_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / ".svn");
    { std::FILE* f = std::fopen((root / "file").c_str(), "w"); std::fclose(f); }

    TKVStringUTF8 dir(root.string());
    EXPECT_TRUE(dir.IsDirectory());
    EXPECT_TRUE(dir.IsValidDirectory());
    EXPECT_FALSE(TKVStringUTF8((root / ".svn").string()).IsValidDirectory());
    EXPECT_TRUE(TKVStringUTF8((root / ".svn").string()).IsDirectory());
    EXPECT_FALSE(TKVStringUTF8((root / "file").string()).IsDirectory());
    EXPECT_FALSE(TKVStringUTF8((root / "file").string()).IsValidDirectory());
    dir.EnsureDirEndsWithSeparator();
    EXPECT_EQ(Utf8(dir), root.string() + "/");
    dir.EnsureDirEndsWithSeparator();
    EXPECT_EQ(Utf8(dir), root.string() + "/");
    TKVStringUTF8 missing((root / "missing").string());
    missing.EnsureDirEndsWithSeparator();
    EXPECT_EQ(Utf8(missing), (root / "missing").string());
    fs::remove_all(root);
}

TEST(KVStringPathTest, FileSystemForms) {
    TKVStringUTF8 s = U("/tmp/\xC3\xA9");
    EXPECT_STREQ(s.GetFileSystemUTF8(), "/tmp/\xC3\xA9");
    char small[4];
    s.ToCPtr(small, sizeof small);
    EXPECT_STREQ(small, "");
    TKVStringUTF8 huge(std::string(3000, 'a'));
    EXPECT_STREQ(huge.GetFileSystemUTF8(), "");
    // A NUL would make the system open "a.png" for a name the program saw as a .txt file.
    TKVStringUTF8 nul = TKVStringUTF8::FromUnits(std::u16string(u"/tmp/a.png\0.txt", 15));
    EXPECT_STREQ(nul.GetFileSystemUTF8(), "");
    char buf[64];
    std::memset(buf, 'X', sizeof buf);
    nul.ToFileSystemUTF8(buf, sizeof buf);
    EXPECT_STREQ(buf, "");
    bool first = TKVStringUTF8::KVIsJapanSystem();
    EXPECT_EQ(TKVStringUTF8::KVIsJapanSystem(), first);
}

}  // namespace
