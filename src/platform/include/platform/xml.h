#pragma once
// A small XML document model: a tree of elements with UTF-8 names, attributes and text, read
// through expat and written back in the program's own layout (declaration line, one element per
// line, one tab per level, attributes sorted by name, " />" for empty elements).
#include <cstddef>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

#include "platform/kv_string.h"
#include "platform/zelq_pref.h"

struct XML_ParserStruct; // expat's parser

namespace Vimbo::Tessary::Utility::XML {

// Handler types of expat (user data, element name, attribute array / text and length).
using StartElementHandler = void (*)(void* userData, char const* name, char const** atts);
using EndElementHandler = void (*)(void* userData, char const* name);
using CharacterDataHandler = void (*)(void* userData, char const* text, int length);

// Whether a file exists at a path, as the application's file services answer it. The default
// accepts only regular files; the application may install its own (null restores the default).
using FileExistsProc = bool (*)(TKVStringUTF8 const& path);
void SetFileExistsProc(FileExistsProc proc);
bool FileExists(TKVStringUTF8 const& path);

class Node;

// Attributes of one element, ordered byte-wise by name; a missing attribute reads as "".
class NodeAttributes : public std::map<std::string, std::string> {
public:
    std::string const& operator[](std::string const& name) const;
    void set(std::string const& name, std::string const& value);
    void write(std::ostream& out) const;

    // Copy an expat attribute array (name, value, ..., null) into a map; the first of two equal
    // names wins and pairs with a null value are skipped. Returns the number of pairs with a value.
    static std::size_t getAttributes(char const** atts, std::map<std::string, std::string>* out);
    static std::size_t getAttributes(char const** atts, std::map<std::wstring, std::wstring>* out);
};

// The children of one element, in document order, with one shared iteration cursor.
class NodeChildren {
public:
    explicit NodeChildren(Node* owner);
    ~NodeChildren();
    NodeChildren(NodeChildren const&) = delete;
    NodeChildren& operator=(NodeChildren const&) = delete;

    std::size_t count(std::string const& name) const;
    std::size_t size() const { return mChildren.size(); }
    Node* at(std::size_t index) const { return mChildren.at(index); }

    Node* first();
    Node* next();
    Node* firstOf(std::string const& name);
    Node* nextOf(std::string const& name);
    Node* getNth(std::string const& name, unsigned long n);

    Node* create(std::string const& name);
    void insert(Node* node);
    Node* get(std::string const& name, std::string const& attribute, std::string const& value,
              bool createMissing);
    bool remove(std::string const& name, std::string const& attribute, std::string const& value);

    std::vector<DataBinding::WString> getAll(std::string const& name, std::string const& attribute) const;
    std::vector<std::string> getAll_string(std::string const& name, std::string const& attribute) const;
    std::map<std::string, std::string> getAll() const;

    // Typed values of every child with that tag, in order.
    template <class T> std::vector<T> getAll(std::string const& name) const;
    // Replaces every child (whatever its tag) by one child per value.
    template <class T> void setAll(std::string const& name, std::vector<T> const& values);

    void cleanup();
    void write(std::ostream& out, unsigned long depth) const;

private:
    static constexpr std::size_t kAtEnd = static_cast<std::size_t>(-1);
    Node* find(std::string const& name, std::string const& attribute, std::string const& value,
               std::size_t* index) const;

    Node* mOwner;
    std::vector<Node*> mChildren;
    std::size_t mCursor = kAtEnd;
};

class Node {
public:
    explicit Node(std::string const& name);
    ~Node() = default;
    Node(Node const&) = delete;
    Node& operator=(Node const&) = delete;

    void write(std::ostream& out, unsigned long depth) const;
    // Escapes (encode) or unescapes the five predefined entities in place, "&" first.
    static void processXMLString(std::string& text, bool encode);

    // The text read or written as a typed value (raises ZelqPref::Detail::BadConversion).
    template <class T> T getValue() const { return DataBinding::ZelqPref::FromString<T>(utf8_to_w(text)); }
    template <class T> void setValue(T const& value) {
        text = w_to_utf8(DataBinding::ZelqPref::ToString<T>(value));
    }

    std::string name; // tag name
    std::string text; // character data, newlines and tabs removed on load
    NodeAttributes attributes;
    NodeChildren children;
    Node* parent = nullptr; // null for the root
};

class Document {
public:
    Document() = default;
    ~Document();
    Document(Document const&) = delete;
    Document& operator=(Document const&) = delete;

    bool load(TKVStringUTF8 const& path);
    bool loadFromMemory(std::string const& text);
    void save(TKVStringUTF8 const& path);
    void saveToMemory(std::string& out);
    void create(std::string const& rootName);

    static void XMLTagStart(void* userData, char const* name, char const** atts);
    static void XMLTagEnd(void* userData, char const* name);
    static void XMLText(void* userData, char const* text, int length);

    // The root element, or null for an empty document. While parsing, the element being read.
    Node* root = nullptr;

private:
    void clear();
    bool parse(XML_ParserStruct* parser, bool fromFile, TKVStringUTF8 const* path, std::string const* text);
    void finishParse();

    // Parse guard: hostile nesting is refused before it can exhaust the stack when the tree is
    // written or destroyed.
    XML_ParserStruct* mParser = nullptr;
    unsigned long mDepth = 0;
    bool mOutOfMemory = false;
};

bool parseXML(XML_ParserStruct* parser, std::string const& text, StartElementHandler start,
              EndElementHandler end, CharacterDataHandler characters, void* userData);
bool parseXML(XML_ParserStruct* parser, TKVStringUTF8 const& path, StartElementHandler start,
              EndElementHandler end, CharacterDataHandler characters, void* userData);

// A stream fed to the parser in the same 1,024-byte pieces as a file, read straight into the
// parser's own buffer; the piece that meets the stream's end is flagged final. False on a parse
// error or a stream that fails other than by ending.
bool parseXML(XML_ParserStruct* parser, std::istream& in, StartElementHandler start,
              EndElementHandler end, CharacterDataHandler characters, void* userData);
// A parser that reads every document in `encoding` whatever it declares (null: as declared).
XML_ParserStruct* createParser(char const* encoding);
void freeParser(XML_ParserStruct* parser);
// Where and why the parser stopped, for messages.
unsigned long parserErrorLine(XML_ParserStruct* parser);
std::string parserErrorText(XML_ParserStruct* parser);

std::string toSafeXML(std::string const& text);
std::string fromSafeXML(std::string const& text);

// Deepest element nesting a document accepts when loading.
constexpr unsigned long kMaxDepth = 1024;

// Whether an element or attribute name read by expat (UTF-8) can be written back: expat takes
// U+00AA, U+00B5 and U+00BA as name characters in ISO-8859-1 documents only, and documents are
// written in UTF-8, so a name holding one would make the written file unreadable. Loaders refuse
// such names.
bool IsWritableName(char const* name);

template <class T> std::vector<T> NodeChildren::getAll(std::string const& name) const {
    std::vector<T> out;
    for (Node* child : mChildren)
        if (child->name == name) out.push_back(child->template getValue<T>());
    return out;
}

template <class T> void NodeChildren::setAll(std::string const& name, std::vector<T> const& values) {
    cleanup();
    for (T const& value : values)
        create(name)->setValue(value);
}

} // namespace Vimbo::Tessary::Utility::XML
