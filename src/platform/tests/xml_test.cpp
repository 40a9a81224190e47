#include "platform/xml.h"

#include <expat.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace Vimbo::Tessary::Utility::XML;
namespace fs = std::filesystem;

namespace {

class XmlScratchDir {
public:
    XmlScratchDir() {
        std::string pattern = (fs::temp_directory_path() / "xml_test_XXXXXX").string();
        char* made = ::mkdtemp(pattern.data());
        if (made) path_ = made;
    }
    ~XmlScratchDir() {
        std::error_code ec;
        if (!path_.empty()) fs::remove_all(path_, ec);
    }
    std::string file(std::string const& name) const { return (fs::path(path_) / name).string(); }
    std::string write(std::string const& name, std::string const& bytes) const {
        const std::string p = file(name);
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }

private:
    std::string path_;
};

std::string readFile(std::string const& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A canonical dump of a tree: name, sorted attributes, text, children, one line per element.
void dump(Node const* node, std::string& out, int depth = 0) {
    out += std::string(static_cast<std::size_t>(depth), ' ') + node->name;
    for (auto const& [k, v] : node->attributes)
        out += " " + k + "=[" + v + "]";
    out += " {" + node->text + "}\n";
    for (std::size_t i = 0; i < node->children.size(); ++i)
        dump(node->children.at(i), out, depth + 1);
}

std::string dump(Document const& doc) {
    std::string out;
    if (doc.root) dump(doc.root, out);
    return out;
}

// A tree with every feature the writer must handle.
void buildSample(Document& doc) {
    doc.create("preferences");
    Node* a = doc.root->children.create("datasource");
    a->attributes.set("name", "a&b <\"quoted\"> 'x'");
    a->text = "x<y & z>w";
    Node* b = doc.root->children.create("list");
    b->attributes.set("zeta", "1");
    b->attributes.set("Alpha", "2");
    b->attributes.set("beta", "3");
    Node* item = b->children.create("item");
    item->text = "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xa8"; // accent, euro sign, emoji
    b->children.create("empty");
    Node* spaced = b->children.create("spaced");
    spaced->text = "  two  spaces  ";
}

} // namespace

TEST(XmlWriter, ExactBytesOfTheFileFormat) {
    Document doc;
    buildSample(doc);
    std::string out;
    doc.saveToMemory(out);
    const std::string expected = "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                                 "\n<preferences>"
                                 "\n\t<datasource name=\"a&amp;b &lt;&quot;quoted&quot;&gt; &apos;x&apos;\">"
                                 "x&lt;y &amp; z&gt;w</datasource>"
                                 "\n\t<list Alpha=\"2\" beta=\"3\" zeta=\"1\">"
                                 "\n\t\t<item>caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xa8</item>"
                                 "\n\t\t<empty />"
                                 "\n\t\t<spaced>  two  spaces  </spaced>"
                                 "\n\t</list>"
                                 "\n</preferences>";
    EXPECT_EQ(out, expected);
}

TEST(XmlWriter, SaveWritesTheSameBytesAsSaveToMemory) {
    XmlScratchDir dir;
    Document doc;
    buildSample(doc);
    std::string memory;
    doc.saveToMemory(memory);
    const std::string path = dir.file("out.xml");
    doc.save(TKVStringUTF8(path));
    EXPECT_EQ(readFile(path), memory);
}

TEST(XmlWriter, SaveReplacesTheFileWholeAndKeepsItsMode) {
    XmlScratchDir dir;
    const std::string path = dir.write("prefs.xml", "old content");
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    Document doc;
    doc.create("preferences");
    doc.save(TKVStringUTF8(path));
    EXPECT_EQ(readFile(path), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<preferences />");
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // Nothing but the file itself is left in the folder.
    std::size_t entries = 0;
    for (auto const& e : fs::directory_iterator(fs::path(path).parent_path()))
        entries += e.exists() ? 1 : 0;
    EXPECT_EQ(entries, 1u);
    // A folder that does not exist gets nothing, and nothing fails loudly.
    doc.save(TKVStringUTF8(dir.file("no/such/folder.xml")));
    EXPECT_FALSE(fs::exists(dir.file("no")));
}

TEST(XmlWriter, EmptyDocumentWritesNothing) {
    XmlScratchDir dir;
    Document doc;
    const std::string path = dir.file("none.xml");
    doc.save(TKVStringUTF8(path));
    EXPECT_FALSE(fs::exists(path));
    std::string out = "untouched";
    doc.saveToMemory(out);
    EXPECT_EQ(out, "untouched");
}

TEST(XmlWriter, SaveThroughALinkReplacesTheFileItPointsTo) {
    XmlScratchDir dir;
    const std::string real = dir.write("real.xml", "old");
    const std::string link = dir.file("link.xml");
    fs::create_symlink(real, link);
    Document doc;
    doc.create("r");
    doc.save(TKVStringUTF8(link));
    EXPECT_TRUE(fs::is_symlink(link)) << "the link must survive the save";
    EXPECT_EQ(readFile(real), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<r />");
}

// Values the five entities cannot make safe: the file must still load, and attribute values
// with tabs, newlines and returns must come back unchanged.
TEST(XmlRoundTrip, ValuesBeyondTheFiveEntitiesStillLoad) {
    struct Case {
        char const* what;
        std::string value;
        std::string attributeBytes; // as written between the quotes
        std::string attributeBack;  // as read back
        std::string textBack;       // element text as read back (newlines and tabs removed)
    };
    const std::vector<Case> cases = {
        // A return in text is written as a reference: a literal one would read back as a newline.
        {"whitespace", "a\tb\nc\rd", "a&#9;b&#10;c&#13;d", "a\tb\nc\rd", "abc\rd"},
        {"control characters", std::string("x\x01y\x1fz\0w", 7), "xyzw", "xyzw", "xyzw"},
        {"not UTF-8", "caf\xe9 \xc3", "caf\xef\xbf\xbd \xef\xbf\xbd", "caf\xef\xbf\xbd \xef\xbf\xbd",
         "caf\xef\xbf\xbd \xef\xbf\xbd"},
        // An encoded surrogate and U+FFFF: one replacement character each.
        {"surrogate and non-character", "<\xed\xa0\x80\xef\xbf\xbf>", "&lt;\xef\xbf\xbd\xef\xbf\xbd&gt;",
         "<\xef\xbf\xbd\xef\xbf\xbd>", "<\xef\xbf\xbd\xef\xbf\xbd>"},
        {"four-byte and DEL", "\xf0\x9f\x8e\xa8\x7f", "\xf0\x9f\x8e\xa8\x7f", "\xf0\x9f\x8e\xa8\x7f",
         "\xf0\x9f\x8e\xa8\x7f"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        Document doc;
        doc.create("r");
        doc.root->attributes.set("v", c.value);
        doc.root->children.create("t")->text = c.value;
        std::string out;
        doc.saveToMemory(out);
        EXPECT_NE(out.find(" v=\"" + c.attributeBytes + "\""), std::string::npos) << out;
        Document back;
        ASSERT_TRUE(back.loadFromMemory(out)) << out;
        EXPECT_EQ(back.root->attributes["v"], c.attributeBack);
        EXPECT_EQ(back.root->children.firstOf("t")->text, c.textBack);
    }
}

TEST(XmlRoundTrip, WrittenFileLoadsBackToTheSameTree) {
    XmlScratchDir dir;
    Document doc;
    buildSample(doc);
    const std::string path = dir.file("round.xml");
    doc.save(TKVStringUTF8(path));

    Document back;
    ASSERT_TRUE(back.load(TKVStringUTF8(path)));
    // Elements with children come back with empty text: the indentation is newlines and tabs.
    EXPECT_EQ(dump(back), dump(doc));
    EXPECT_EQ(back.root->parent, nullptr);
    EXPECT_EQ(back.root->children.at(0)->parent, back.root);

    std::string again;
    back.saveToMemory(again);
    EXPECT_EQ(again, readFile(path));
}

TEST(XmlRoundTrip, IndependentParserReadsWhatWeWrite) {
    if (std::system("python3 -c 'import xml.etree.ElementTree' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3 with xml.etree is not available; second-parser round trip skipped";
    XmlScratchDir dir;
    Document doc;
    buildSample(doc);
    const std::string in = dir.file("ours.xml");
    const std::string out = dir.file("theirs.txt");
    doc.save(TKVStringUTF8(in));
    // The same canonical dump as dump() above, produced by a different parser.
    const std::string script = dir.write("dump.py", R"PY(
import sys, xml.etree.ElementTree as ET
def strip(t):
    return (t or '').replace('\n', '').replace('\t', '')
def text_of(e):
    parts = [e.text or ''] + [c.tail or '' for c in e]
    return strip(''.join(parts))
def dump(e, d, out):
    line = ' ' * d + e.tag
    for k in sorted(e.attrib, key=lambda s: s.encode('utf-8')):
        line += ' ' + k + '=[' + e.attrib[k] + ']'
    out.append(line + ' {' + text_of(e) + '}\n')
    for c in e:
        dump(c, d + 1, out)
out = []
dump(ET.parse(sys.argv[1]).getroot(), 0, out)
open(sys.argv[2], 'w', encoding='utf-8').write(''.join(out))
)PY");
    const std::string command = "python3 '" + script + "' '" + in + "' '" + out + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(readFile(out), dump(doc));
}

TEST(XmlReader, WhitespaceRuleRemovesNewlinesAndTabsOnly) {
    Document doc;
    ASSERT_TRUE(doc.loadFromMemory("<r><a>a\n\tb</a><b>a b</b><c>\n\t\t</c><d>x&#10;y&#9;z</d></r>"));
    EXPECT_EQ(doc.root->children.firstOf("a")->text, "ab");
    EXPECT_EQ(doc.root->children.firstOf("b")->text, "a b");
    EXPECT_EQ(doc.root->children.firstOf("c")->text, "");
    // Character references deliver the same characters, which the rule removes as well.
    EXPECT_EQ(doc.root->children.firstOf("d")->text, "xyz");
}

TEST(XmlReader, TextIsTheConcatenationOfDirectCharacterData) {
    Document doc;
    ASSERT_TRUE(doc.loadFromMemory("<r>one <c/> two &amp; <![CDATA[<three>]]></r>"));
    EXPECT_EQ(doc.root->text, "one  two & <three>");
}

TEST(XmlReader, AttributesDecodedAndMissingOnesReadEmpty) {
    Document doc;
    ASSERT_TRUE(doc.loadFromMemory("<r a=\"&lt;&amp;&quot;\" b='x'/>"));
    EXPECT_EQ(doc.root->attributes["a"], "<&\"");
    EXPECT_EQ(doc.root->attributes["b"], "x");
    EXPECT_EQ(doc.root->attributes["missing"], "");
    EXPECT_EQ(&doc.root->attributes["missing"], &doc.root->attributes["other"]);
}

TEST(XmlReader, LatinOneDeclarationIsConvertedToUtf8) {
    XmlScratchDir dir;
    const std::string path =
        dir.write("latin.xml", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>caf\xe9</r>");
    Document doc;
    ASSERT_TRUE(doc.load(TKVStringUTF8(path)));
    EXPECT_EQ(doc.root->text, "caf\xc3\xa9");
}

// Expat takes U+00AA, U+00B5 and U+00BA as name characters in ISO-8859-1 documents only; the
// writer writes UTF-8, so a document holding such a name would be written unreadable. Such names
// are refused on load; the other Latin-1 name characters load and write back.
TEST(XmlReader, LatinOneNamesThatCannotBeWrittenBackAreRefused) {
    const std::string head = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>";
    for (const char* body : {"<r \xb5=\"1\"/>", "<\xaa/>", "<r><a\xba>t</a\xba></r>", "<r a=\"1\" b\xb5=\"2\"/>"}) {
        SCOPED_TRACE(body);
        Document doc;
        EXPECT_FALSE(doc.loadFromMemory(head + body));
        XmlScratchDir dir;
        EXPECT_FALSE(doc.load(TKVStringUTF8(dir.write("latin.xml", head + body))));
    }
    Document doc;
    ASSERT_TRUE(doc.loadFromMemory(head + "<caf\xe9 n\xe9\xb7=\"\xb5\"/>"));
    std::string written;
    doc.saveToMemory(written);
    Document back;
    ASSERT_TRUE(back.loadFromMemory(written));
    EXPECT_EQ(back.root->name, "caf\xc3\xa9");
    EXPECT_EQ(back.root->attributes["n\xc3\xa9\xc2\xb7"], "\xc2\xb5");
    EXPECT_TRUE(IsWritableName("caf\xc3\xa9"));
    EXPECT_FALSE(IsWritableName("\xc2\xb5m"));
}

TEST(XmlReader, LargeFileAcrossManyPiecesWithSplitCharacters) {
    // Multi-byte characters and entities land on every offset relative to the 1,024-byte pieces.
    Document doc;
    doc.create("big");
    std::string expectedText;
    for (int i = 0; i < 700; ++i) {
        Node* n = doc.root->children.create("e");
        std::string t =
            std::to_string(i) + "\xe2\x82\xac<&>" + std::string(static_cast<std::size_t>(i % 7), 'x');
        n->text = t;
        n->attributes.set("k", t);
    }
    XmlScratchDir dir;
    const std::string path = dir.file("big.xml");
    doc.save(TKVStringUTF8(path));
    ASSERT_GT(fs::file_size(path), 20u * 1024u);
    Document back;
    ASSERT_TRUE(back.load(TKVStringUTF8(path)));
    EXPECT_EQ(dump(back), dump(doc));
}

TEST(XmlReader, FailedLoadDropsTheEarlierTree) {
    XmlScratchDir dir;
    Document doc;
    doc.create("old");
    EXPECT_FALSE(doc.load(TKVStringUTF8(dir.file("missing.xml"))));
    EXPECT_EQ(doc.root, nullptr);

    doc.create("old");
    EXPECT_FALSE(doc.load(TKVStringUTF8(dir.write("empty.xml", ""))));
    EXPECT_EQ(doc.root, nullptr);

    // A folder is not a file, even though it can be opened for reading here.
    EXPECT_FALSE(doc.load(TKVStringUTF8(dir.file(""))));
}

TEST(XmlReader, FailedLoadKeepsPartialTreeOwnedFromItsTop) {
    XmlScratchDir dir;
    Document doc;
    EXPECT_FALSE(doc.load(TKVStringUTF8(dir.write("cut.xml", "<r><a><b>text"))));
    // The tree built before the error is still there, reached from its real root, and freed by
    // the document (the sanitizer build checks there is no leak).
    ASSERT_NE(doc.root, nullptr);
    EXPECT_EQ(doc.root->name, "r");
    EXPECT_EQ(doc.root->parent, nullptr);
}

// Inputs that are not well-formed XML (or not UTF-8): every one is refused by load, without a
// crash or a hang, by load and by loadFromMemory alike (a text held in memory is complete, so
// one that ends inside an element is damaged).
TEST(XmlReader, MalformedInputsAreRefused) {
    struct Case {
        char const* what;
        std::string bytes;
    };
    std::string deep;
    for (unsigned long i = 0; i <= kMaxDepth; ++i)
        deep += "<d>";
    // Each entity references the previous one ten times.
    std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE l [<!ENTITY a \"aaaaaaaaaa\">";
    char prev = 'a';
    for (char c = 'b'; c <= 'k'; ++c, ++prev) {
        laughs += std::string("<!ENTITY ") + c + " \"";
        for (int i = 0; i < 10; ++i)
            laughs += std::string("&") + prev + ";";
        laughs += "\">";
    }
    laughs += "]><l>&k;</l>";

    const std::vector<Case> cases = {
        {"empty", ""},
        {"only whitespace", "  \n\t"},
        {"only a declaration", "<?xml version=\"1.0\"?>"},
        {"unclosed root", "<a>"},
        {"unclosed child", "<a><b></a>"},
        {"mismatched tags", "<a></b>"},
        {"truncated tag", "<a"},
        {"truncated attribute", "<a x=\"1"},
        {"double open", "<<a/>"},
        {"duplicate attribute", "<a x='1' x='2'/>"},
        {"unquoted attribute", "<a x=1/>"},
        {"undefined entity", "<a>&nope;</a>"},
        {"bare ampersand", "<a>fish & chips</a>"},
        {"two roots", "<a/><b/>"},
        {"text before root", "hello<a/>"},
        {"cdata end in text", "<a>]]></a>"},
        {"invalid byte", "<a>\xff</a>"},
        {"truncated sequence", "<a>\xc3</a>"},
        {"overlong encoding", "<a>\xc0\xaf</a>"},
        {"encoded surrogate", "<a>\xed\xa0\x80</a>"},
        {"latin-1 without declaration", "<a>caf\xe9</a>"},
        {"nul byte", std::string("<a>x\0y</a>", 10)},
        {"control character", "<a>\x01</a>"},
        {"unknown encoding", "<?xml version=\"1.0\" encoding=\"bogus-8\"?><a/>"},
        {"declaration not first", " <?xml version=\"1.0\"?><a/>"},
        {"entity expansion bomb", laughs},
        {"nesting too deep", deep},
    };
    XmlScratchDir dir;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        Document doc;
        EXPECT_FALSE(doc.load(TKVStringUTF8(dir.write("bad.xml", c.bytes))));
        Document mem;
        EXPECT_FALSE(mem.loadFromMemory(c.bytes));
    }
}

// Damaged copies of a real file (bytes changed, cut, duplicated) never crash the reader, and a
// load that succeeds always yields a tree that writes out again.
TEST(XmlReader, DamagedFilesNeverCrash) {
    Document sample;
    buildSample(sample);
    std::string good;
    sample.saveToMemory(good);
    XmlScratchDir dir;
    const std::string path = dir.file("damaged.xml");
    uint32_t state = 12345;
    auto next = [&state] { return state = state * 1664525u + 1013904223u; };
    for (int round = 0; round < 400; ++round) {
        std::string bytes = good;
        const int edits = 1 + static_cast<int>(next() % 4);
        for (int e = 0; e < edits && !bytes.empty(); ++e) {
            const std::size_t at = next() % bytes.size();
            switch (next() % 4) {
            case 0:
                bytes[at] = static_cast<char>(next() & 0xff);
                break;
            case 1:
                bytes.resize(at);
                break;
            case 2:
                bytes.insert(at, bytes.substr(at, next() % 64));
                break;
            default:
                bytes.erase(at, 1 + next() % 8);
                break;
            }
        }
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        Document fromFile;
        if (fromFile.load(TKVStringUTF8(path))) {
            ASSERT_NE(fromFile.root, nullptr);
            std::string out;
            fromFile.saveToMemory(out);
            Document again;
            EXPECT_TRUE(again.loadFromMemory(out));
        }
        Document fromMemory;
        if (fromMemory.loadFromMemory(bytes)) {
            ASSERT_NE(fromMemory.root, nullptr);
        }
    }
}

TEST(XmlReader, NestingUpToTheLimitLoads) {
    std::string text;
    for (unsigned long i = 0; i < kMaxDepth; ++i)
        text += "<d>";
    for (unsigned long i = 0; i < kMaxDepth; ++i)
        text += "</d>";
    XmlScratchDir dir;
    Document doc;
    ASSERT_TRUE(doc.load(TKVStringUTF8(dir.write("deep.xml", text))));
    unsigned long depth = 1;
    for (Node* n = doc.root; n->children.size() > 0; n = n->children.at(0))
        ++depth;
    EXPECT_EQ(depth, kMaxDepth);
}

TEST(XmlReader, LoadFromMemoryNeedsACompleteRoot) {
    Document doc;
    EXPECT_FALSE(doc.loadFromMemory(""));
    EXPECT_FALSE(doc.loadFromMemory("<?xml version=\"1.0\"?>"));
    // A text cut off inside its elements is damaged: refused, and the document still answers
    // its real root (what was read before the cut) rather than the innermost open element.
    EXPECT_FALSE(doc.loadFromMemory("<r><a><b>"));
    ASSERT_NE(doc.root, nullptr);
    EXPECT_EQ(doc.root->name, "r");
    EXPECT_EQ(doc.root->children.at(0)->children.at(0)->name, "b");
    // The piecewise text parser is never told the text is complete, so there open elements
    // are no error.
    EXPECT_TRUE(parseXML(nullptr, std::string("<r><a><b>"), nullptr, nullptr, nullptr, nullptr));
}

TEST(XmlEscaping, FiveEntitiesAmpersandFirst) {
    EXPECT_EQ(toSafeXML("a<b&c"), "a&lt;b&amp;c");
    EXPECT_EQ(toSafeXML("&<>'\""), "&amp;&lt;&gt;&apos;&quot;");
    EXPECT_EQ(toSafeXML("&amp;"), "&amp;amp;");
    EXPECT_EQ(fromSafeXML("&amp;lt;"), "<");
    EXPECT_EQ(fromSafeXML("&lt;&gt;&apos;&quot;&amp;"), "<>'\"&");
    EXPECT_EQ(fromSafeXML("&#60; &nbsp; &"), "&#60; &nbsp; &");
    for (std::string s : {"", "plain", "&&<<>>''\"\"", "caf\xc3\xa9 & co"})
        EXPECT_EQ(fromSafeXML(toSafeXML(s)), s);
}

class XmlChildren : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(
            doc.loadFromMemory("<r><item id='1'/><other/><item id='2' flag=''/><item/><item id='4'/></r>"));
        kids = &doc.root->children;
    }
    Document doc;
    NodeChildren* kids = nullptr;
};

TEST_F(XmlChildren, FirstOfNextOfWalksAndStartsOverAfterTheEnd) {
    std::vector<std::string> ids;
    for (Node* n = kids->firstOf("item"); n; n = kids->nextOf("item"))
        ids.push_back(n->attributes["id"]);
    EXPECT_EQ(ids, (std::vector<std::string>{"1", "2", "", "4"}));
    Node* again = kids->nextOf("item");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->attributes["id"], "1");
    EXPECT_EQ(kids->firstOf("nothing"), nullptr);
}

TEST_F(XmlChildren, FirstNextVisitsEveryChild) {
    std::vector<std::string> names;
    for (Node* n = kids->first(); n; n = kids->next())
        names.push_back(n->name);
    EXPECT_EQ(names.size(), 5u);
    EXPECT_EQ(names[1], "other");
    EXPECT_EQ(kids->next(), kids->at(0)); // at the end, next starts over
}

TEST_F(XmlChildren, GetNthCountsAmongEqualTagsAndMovesTheCursor) {
    EXPECT_EQ(kids->count("item"), 4u);
    EXPECT_EQ(kids->getNth("item", 0)->attributes["id"], "1");
    EXPECT_EQ(kids->getNth("item", 3)->attributes["id"], "4");
    EXPECT_EQ(kids->getNth("item", kids->count("item")), nullptr);
    ASSERT_NE(kids->getNth("item", 1), nullptr);
    EXPECT_EQ(kids->nextOf("item"), kids->at(3));
}

TEST_F(XmlChildren, GetFindsCreatesAndRemoves) {
    EXPECT_EQ(kids->get("item", "id", "2", false), kids->at(2));
    // An empty value matches the first child that lacks the attribute.
    EXPECT_EQ(kids->get("item", "id", "", false), kids->at(3));
    EXPECT_EQ(kids->get("item", "id", "9", false), nullptr);

    Node* made = kids->get("item", "id", "9", true);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(kids->size(), 6u);
    EXPECT_EQ(kids->at(5), made);
    EXPECT_EQ(made->parent, doc.root);
    EXPECT_EQ(made->attributes["id"], "9");
    EXPECT_EQ(kids->get("item", "id", "9", true), made);
    EXPECT_EQ(kids->size(), 6u);

    EXPECT_TRUE(kids->remove("item", "id", "2"));
    EXPECT_FALSE(kids->remove("item", "id", "2"));
    EXPECT_EQ(kids->size(), 5u);
    EXPECT_EQ(kids->at(2)->attributes["id"], "");
}

TEST_F(XmlChildren, RemovingTheCurrentChildKeepsTheIterationGoing) {
    std::vector<std::string> seen;
    for (Node* n = kids->firstOf("item"); n; n = kids->nextOf("item")) {
        seen.push_back(n->attributes["id"]);
        if (n->attributes["id"] == "2") kids->remove("item", "id", "2");
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"1", "2", "", "4"}));
}

TEST_F(XmlChildren, GetAllForms) {
    const auto wide = kids->getAll("item", "id");
    ASSERT_EQ(wide.size(), 4u);
    EXPECT_EQ(wide[1], L"2");
    EXPECT_EQ(wide[2], L"");
    EXPECT_EQ(kids->getAll_string("item", "id"), (std::vector<std::string>{"1", "2", "", "4"}));

    Document d;
    ASSERT_TRUE(d.loadFromMemory("<r><a>1</a><b>x</b><a>2</a></r>"));
    const auto texts = d.root->children.getAll();
    EXPECT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts.at("a"), "2"); // the last of equal tags wins
    EXPECT_EQ(texts.at("b"), "x");
}

TEST_F(XmlChildren, TypedSetAllReplacesEveryChild) {
    kids->setAll<int>("n", {3, -7, 2147483647});
    EXPECT_EQ(kids->size(), 3u);
    EXPECT_EQ(kids->count("item"), 0u);
    EXPECT_EQ(kids->at(1)->text, "-7");
    EXPECT_EQ(kids->getAll<int>("n"), (std::vector<int>{3, -7, 2147483647}));

    kids->setAll<bool>("b", {true, false});
    EXPECT_EQ(kids->at(0)->text, "1");
    EXPECT_EQ(kids->getAll<bool>("b"), (std::vector<bool>{true, false}));

    Node* n = kids->create("v");
    n->text = "yes";
    EXPECT_THROW(n->getValue<bool>(), Vimbo::Tessary::DataBinding::ZelqPref::Detail::BadConversion);
    n->setValue<std::string>("caf\xc3\xa9");
    EXPECT_EQ(n->getValue<std::string>(), "caf\xc3\xa9");
}

TEST(XmlAttributes, GetAttributesCountsPairsAndKeepsTheFirst) {
    // The array ends at the first null name; "skip" carries a null value.
    char const* terminated[] = {"b", "1", "a", "2", "b", "3", "skip", nullptr, nullptr};
    std::map<std::string, std::string> narrow;
    EXPECT_EQ(NodeAttributes::getAttributes(terminated, &narrow), 3u);
    EXPECT_EQ(narrow.size(), 2u);
    EXPECT_EQ(narrow["b"], "1");
    EXPECT_EQ(
        NodeAttributes::getAttributes(terminated, static_cast<std::map<std::string, std::string>*>(nullptr)),
        3u);

    char const* wideAtts[] = {"k", "caf\xc3\xa9", nullptr};
    std::map<std::wstring, std::wstring> wide;
    EXPECT_EQ(NodeAttributes::getAttributes(wideAtts, &wide), 1u);
    EXPECT_EQ(wide[L"k"], L"caf\u00e9");
}

namespace {
struct Collected {
    std::vector<std::string> events;
};
void onStart(void* u, char const* name, char const**) {
    static_cast<Collected*>(u)->events.push_back("+" + std::string(name));
}
void onEnd(void* u, char const* name) {
    static_cast<Collected*>(u)->events.push_back("-" + std::string(name));
}
void onText(void* u, char const* t, int n) {
    static_cast<Collected*>(u)->events.push_back("'" + std::string(t, static_cast<std::size_t>(n)));
}
} // namespace

TEST(XmlParse, CallerHandlersOverTextAndFile) {
    Collected c;
    EXPECT_TRUE(parseXML(nullptr, std::string("<a>x<b/></a>"), onStart, onEnd, onText, &c));
    EXPECT_EQ(c.events, (std::vector<std::string>{"+a", "'x", "+b", "-b", "-a"}));

    Collected onlyStarts;
    EXPECT_FALSE(parseXML(nullptr, std::string("<a><b></a>"), onStart, nullptr, nullptr, &onlyStarts));
    EXPECT_EQ(onlyStarts.events, (std::vector<std::string>{"+a", "+b"}));

    XmlScratchDir dir;
    Collected f;
    EXPECT_TRUE(
        parseXML(nullptr, TKVStringUTF8(dir.write("p.xml", "<a><b/></a>")), onStart, onEnd, nullptr, &f));
    EXPECT_EQ(f.events, (std::vector<std::string>{"+a", "+b", "-b", "-a"}));
    Collected g;
    EXPECT_FALSE(parseXML(nullptr, TKVStringUTF8(dir.file("nope.xml")), onStart, onEnd, nullptr, &g));
    EXPECT_FALSE(
        parseXML(nullptr, TKVStringUTF8(dir.write("t.xml", "<a><b/>")), onStart, onEnd, nullptr, &g));
}

TEST(XmlParse, CallerOwnedParserKeepsStateBetweenPieces) {
    XML_Parser parser = XML_ParserCreate(nullptr);
    ASSERT_NE(parser, nullptr);
    Collected c;
    EXPECT_TRUE(parseXML(parser, std::string("<a><b"), onStart, onEnd, nullptr, &c));
    EXPECT_TRUE(parseXML(parser, std::string("/></a>"), onStart, onEnd, nullptr, &c));
    EXPECT_EQ(c.events, (std::vector<std::string>{"+a", "+b", "-b", "-a"}));
    XML_ParserFree(parser);
}

namespace {
bool noFiles(TKVStringUTF8 const&) {
    return false;
}
} // namespace

TEST(XmlParse, FileExistenceGoesThroughTheInstalledService) {
    XmlScratchDir dir;
    const std::string path = dir.write("here.xml", "<a/>");
    SetFileExistsProc(&noFiles);
    Document doc;
    EXPECT_FALSE(doc.load(TKVStringUTF8(path)));
    SetFileExistsProc(nullptr);
    EXPECT_TRUE(doc.load(TKVStringUTF8(path)));
}
