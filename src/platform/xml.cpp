#include "platform/xml.h"

#include <expat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <new>
#include <istream>
#include <ostream>
#include <sstream>
#include <sys/stat.h>
#include <type_traits>
#include <unistd.h>

namespace Vimbo::Tessary::Utility::XML {

static_assert(std::is_same_v<StartElementHandler, XML_StartElementHandler>);
static_assert(std::is_same_v<EndElementHandler, XML_EndElementHandler>);
static_assert(std::is_same_v<CharacterDataHandler, XML_CharacterDataHandler>);

namespace {

std::string const& kEmptyString() {
    static const std::string empty;
    return empty;
}

struct Entity {
    char const* entity;
    char character;
};
// Order matters: "&" first, so entities made by later pairs are not escaped again.
constexpr Entity kEscapes[] = {
    {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&apos;", '\''}, {"&quot;", '"'}};

bool DefaultFileExists(TKVStringUTF8 const& path) {
    struct stat info {};
    return ::stat(path.GetUTF8(), &info) == 0 && S_ISREG(info.st_mode);
}

FileExistsProc gFileExists = &DefaultFileExists;

constexpr int kPieceSize = 1024;

// Feeds a file to a prepared parser in 1,024-byte pieces, the last one flagged final.
bool ParseFile(XML_Parser parser, TKVStringUTF8 const& path) {
    if (!FileExists(path)) return false;
    std::FILE* file = std::fopen(path.GetUTF8(), "rb");
    long long size = 0;
    if (file) {
        const long start = std::ftell(file);
        if (std::fseek(file, 0, SEEK_END) == 0) {
            const long end = std::ftell(file);
            if (start >= 0 && end >= start) size = end - start;
        }
        std::fseek(file, 0, SEEK_SET);
    }
    long long done = 0;
    bool ok = true;
    for (;;) {
        void* buffer = XML_GetBuffer(parser, kPieceSize);
        if (!buffer) {
            ok = false;
            break;
        }
        int count = 0;
        if (done < size) {
            const long long want = std::min<long long>(kPieceSize, size - done);
            const std::size_t got = std::fread(buffer, 1, static_cast<std::size_t>(want), file);
            // A file that shrinks or fails under us is an error, not a shorter document.
            if (got != static_cast<std::size_t>(want)) {
                ok = false;
                break;
            }
            count = static_cast<int>(got);
            done += count;
        }
        const bool final = done >= size;
        if (XML_ParseBuffer(parser, count, final) == XML_STATUS_ERROR) {
            ok = false;
            break;
        }
        if (final) break;
    }
    if (file) std::fclose(file);
    return ok;
}

// Feeds a stream to a prepared parser in pieces; the piece that reaches the end is final.
bool ParseStream(XML_Parser parser, std::istream& in) {
    for (;;) {
        void* buffer = XML_GetBuffer(parser, kPieceSize);
        if (!buffer) return false;
        in.read(static_cast<char*>(buffer), kPieceSize);
        const int count = static_cast<int>(in.gcount());
        if (in.bad()) return false;
        const bool final = !in.good();
        if (XML_ParseBuffer(parser, count, final) == XML_STATUS_ERROR) return false;
        if (final) return true;
    }
}

// Hands a whole text to the parser in one buffer without the final flag.
// `complete` tells the parser that the text ends here, so a text cut off inside an element is
// an error; a caller feeding a text in pieces leaves it clear.
bool ParseText(XML_Parser parser, std::string const& text, bool complete) {
    if (text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return false;
    const int size = static_cast<int>(text.size());
    void* buffer = XML_GetBuffer(parser, size);
    if (!buffer && size > 0) return false;
    if (size > 0) std::copy(text.begin(), text.end(), static_cast<char*>(buffer));
    return XML_ParseBuffer(parser, size, complete ? XML_TRUE : XML_FALSE) != XML_STATUS_ERROR;
}

void WriteIndent(std::ostream& out, unsigned long depth) {
    for (unsigned long i = 0; i < depth; ++i)
        out.put('\t');
}

// Reads the UTF-8 sequence at text[i]: `length` is the number of bytes it takes (1 for a byte
// that starts no complete sequence), and the result tells whether it is a character XML 1.0 can
// hold (no overlong forms, surrogates, values past U+10FFFF, nor U+FFFE and U+FFFF).
bool ReadXmlChar(std::string const& text, std::size_t i, std::size_t& length) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    length = 1;
    uint32_t code;
    std::size_t need;
    if (lead < 0x80) return true;
    if (lead >= 0xC0 && lead <= 0xDF) {
        need = 2;
        code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 3;
        code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF7) {
        need = 4;
        code = lead & 0x07u;
    } else {
        return false;
    }
    if (text.size() - i < need) return false;
    for (std::size_t k = 1; k < need; ++k) {
        if ((byte(i + k) & 0xC0u) != 0x80u) return false;
        code = (code << 6) | (byte(i + k) & 0x3Fu);
    }
    length = need;
    if ((need == 2 && code < 0x80) || (need == 3 && code < 0x800) || (need == 4 && code < 0x10000)) return false;
    if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) || code == 0xFFFE || code == 0xFFFF) return false;
    return true;
}

// The writer's form of a value or text: the five entities, then whatever else XML needs so that
// the file reads back as written. Tabs, newlines and returns in attribute values become character
// references (a reader turns literal ones into spaces), and so do returns in text (a reader turns
// them into newlines). Other control characters, which no XML 1.0 file can hold, are left out;
// bytes that are not UTF-8, and U+FFFE/U+FFFF, become U+FFFD (one for each complete but invalid
// sequence, else one per byte). Either would make the file unreadable.
std::string EscapeForWriting(std::string const& value, bool attribute) {
    std::string text = value;
    Node::processXMLString(text, true);
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20) {
            if (c == '\t' || c == '\n' || c == '\r') {
                // In text a literal return would read back as a newline (which the loader then
                // removes), so it is written as a reference too.
                if (!attribute && c != '\r')
                    out.push_back(static_cast<char>(c));
                else
                    out += c == '\t' ? "&#9;" : c == '\n' ? "&#10;" : "&#13;";
            }
            ++i;
            continue;
        }
        std::size_t length = 1;
        if (ReadXmlChar(text, i, length))
            out.append(text, i, length);
        else
            out += "\xEF\xBF\xBD";
        i += length;
    }
    return out;
}

} // namespace

bool IsWritableName(char const* name) {
    if (!name) return false;
    // In UTF-8 the three characters are C2 AA, C2 B5 and C2 BA.
    for (char const* p = name; *p; ++p) {
        if (static_cast<unsigned char>(p[0]) != 0xC2) continue;
        const unsigned char next = static_cast<unsigned char>(p[1]);
        if (next == 0xAA || next == 0xB5 || next == 0xBA) return false;
    }
    return true;
}

void SetFileExistsProc(FileExistsProc proc) {
    gFileExists = proc ? proc : &DefaultFileExists;
}

bool FileExists(TKVStringUTF8 const& path) {
    return gFileExists(path);
}

// ---- NodeAttributes ----

std::string const& NodeAttributes::operator[](std::string const& name) const {
    auto it = find(name);
    return it == end() ? kEmptyString() : it->second;
}

void NodeAttributes::set(std::string const& name, std::string const& value) {
    insert_or_assign(name, value);
}

void NodeAttributes::write(std::ostream& out) const {
    for (auto const& [name, value] : *this)
        out << ' ' << name << "=\"" << EscapeForWriting(value, true) << '"';
}

std::size_t NodeAttributes::getAttributes(char const** atts, std::map<std::string, std::string>* out) {
    std::size_t count = 0;
    if (!atts) return 0;
    for (char const** p = atts; p[0]; p += 2) {
        if (!p[1]) continue;
        ++count;
        if (out) out->emplace(p[0], p[1]);
    }
    return count;
}

std::size_t NodeAttributes::getAttributes(char const** atts, std::map<std::wstring, std::wstring>* out) {
    std::size_t count = 0;
    if (!atts) return 0;
    for (char const** p = atts; p[0]; p += 2) {
        if (!p[1]) continue;
        ++count;
        if (out) out->emplace(utf8_to_w(p[0]), utf8_to_w(p[1]));
    }
    return count;
}

// ---- NodeChildren ----

NodeChildren::NodeChildren(Node* owner) : mOwner(owner) {}

NodeChildren::~NodeChildren() {
    cleanup();
}

std::size_t NodeChildren::count(std::string const& name) const {
    return static_cast<std::size_t>(
        std::count_if(mChildren.begin(), mChildren.end(), [&](Node* n) { return n->name == name; }));
}

Node* NodeChildren::first() {
    if (mChildren.empty()) {
        mCursor = kAtEnd;
        return nullptr;
    }
    mCursor = 0;
    return mChildren[0];
}

Node* NodeChildren::next() {
    if (mCursor == kAtEnd) return first();
    ++mCursor;
    if (mCursor >= mChildren.size()) {
        mCursor = kAtEnd;
        return nullptr;
    }
    return mChildren[mCursor];
}

Node* NodeChildren::firstOf(std::string const& name) {
    for (std::size_t i = 0; i < mChildren.size(); ++i) {
        if (mChildren[i]->name == name) {
            mCursor = i;
            return mChildren[i];
        }
    }
    mCursor = kAtEnd;
    return nullptr;
}

Node* NodeChildren::nextOf(std::string const& name) {
    if (mCursor == kAtEnd) return firstOf(name);
    for (std::size_t i = mCursor + 1; i < mChildren.size(); ++i) {
        if (mChildren[i]->name == name) {
            mCursor = i;
            return mChildren[i];
        }
    }
    mCursor = kAtEnd;
    return nullptr;
}

Node* NodeChildren::getNth(std::string const& name, unsigned long n) {
    unsigned long seen = 0;
    for (std::size_t i = 0; i < mChildren.size(); ++i) {
        if (mChildren[i]->name != name) continue;
        if (seen++ == n) {
            mCursor = i;
            return mChildren[i];
        }
    }
    return nullptr;
}

Node* NodeChildren::create(std::string const& name) {
    Node* node = new Node(name);
    insert(node);
    return node;
}

void NodeChildren::insert(Node* node) {
    if (!node) return;
    mChildren.reserve(mChildren.size() + 1); // so a failed growth cannot leak the node's ownership
    node->parent = mOwner;
    mChildren.push_back(node);
}

Node* NodeChildren::find(std::string const& name, std::string const& attribute, std::string const& value,
                         std::size_t* index) const {
    for (std::size_t i = 0; i < mChildren.size(); ++i) {
        Node* child = mChildren[i];
        if (child->name == name && child->attributes[attribute] == value) {
            if (index) *index = i;
            return child;
        }
    }
    return nullptr;
}

Node* NodeChildren::get(std::string const& name, std::string const& attribute, std::string const& value,
                        bool createMissing) {
    if (Node* found = find(name, attribute, value, nullptr)) return found;
    if (!createMissing) return nullptr;
    Node* node = create(name);
    node->attributes.set(attribute, value);
    return node;
}

bool NodeChildren::remove(std::string const& name, std::string const& attribute, std::string const& value) {
    std::size_t index = 0;
    Node* found = find(name, attribute, value, &index);
    if (!found) return false;
    mChildren.erase(mChildren.begin() + static_cast<std::ptrdiff_t>(index));
    // Keep an iteration under way pointing at the same child.
    if (mCursor != kAtEnd) {
        if (mCursor == index)
            mCursor = index == 0 ? kAtEnd : index - 1;
        else if (mCursor > index)
            --mCursor;
    }
    delete found;
    return true;
}

std::vector<DataBinding::WString> NodeChildren::getAll(std::string const& name,
                                                       std::string const& attribute) const {
    std::vector<DataBinding::WString> out;
    for (Node* child : mChildren)
        if (child->name == name) out.emplace_back(utf8_to_w(child->attributes[attribute]));
    return out;
}

std::vector<std::string> NodeChildren::getAll_string(std::string const& name,
                                                     std::string const& attribute) const {
    std::vector<std::string> out;
    for (Node* child : mChildren)
        if (child->name == name) out.push_back(child->attributes[attribute]);
    return out;
}

std::map<std::string, std::string> NodeChildren::getAll() const {
    std::map<std::string, std::string> out;
    for (Node* child : mChildren)
        out[child->name] = child->text;
    return out;
}

void NodeChildren::cleanup() {
    std::vector<Node*> children;
    children.swap(mChildren);
    mCursor = kAtEnd;
    for (Node* child : children)
        delete child;
}

void NodeChildren::write(std::ostream& out, unsigned long depth) const {
    for (Node* child : mChildren)
        child->write(out, depth);
}

// ---- Node ----

Node::Node(std::string const& tagName) : name(tagName), children(this) {}

void Node::write(std::ostream& out, unsigned long depth) const {
    out.put('\n');
    WriteIndent(out, depth);
    out << '<' << name;
    attributes.write(out);
    if (children.size() == 0 && text.empty()) {
        out << " />";
        return;
    }
    out << '>' << EscapeForWriting(text, false);
    if (children.size() == 0) {
        out << "</" << name << '>';
        return;
    }
    children.write(out, depth + 1);
    out.put('\n');
    WriteIndent(out, depth);
    out << "</" << name << '>';
}

void Node::processXMLString(std::string& text, bool encode) {
    for (Entity const& e : kEscapes) {
        const std::string entity = e.entity;
        if (encode) {
            std::string::size_type pos = 0;
            while ((pos = text.find(e.character, pos)) != std::string::npos) {
                text.replace(pos, 1, entity);
                pos += entity.size();
            }
        } else {
            std::string::size_type pos = 0;
            while ((pos = text.find(entity, pos)) != std::string::npos) {
                text.replace(pos, entity.size(), 1, e.character);
                pos += 1;
            }
        }
    }
}

// ---- Document ----

Document::~Document() {
    clear();
}

void Document::clear() {
    delete root;
    root = nullptr;
}

void Document::create(std::string const& rootName) {
    clear();
    root = new Node(rootName);
}

void Document::XMLTagStart(void* userData, char const* name, char const** atts) {
    auto* doc = static_cast<Document*>(userData);
    if (doc->mParser && doc->mDepth >= kMaxDepth) {
        XML_StopParser(doc->mParser, XML_FALSE);
        return;
    }
    bool writable = IsWritableName(name);
    for (char const** p = atts; writable && p && p[0]; p += 2)
        writable = IsWritableName(p[0]);
    if (!writable) {
        if (doc->mParser) XML_StopParser(doc->mParser, XML_FALSE);
        return;
    }
    // Exceptions must not unwind through the parser's C frames: stop it and rethrow afterwards.
    try {
        auto node = std::make_unique<Node>(name);
        if (atts) {
            for (char const** p = atts; p[0]; p += 2) {
                if (!p[1]) continue;
                node->attributes.emplace(p[0], p[1]); // the first of two equal names stays
            }
        }
        if (doc->root) doc->root->children.insert(node.get());
        doc->root = node.release();
        ++doc->mDepth;
    } catch (std::bad_alloc const&) {
        doc->mOutOfMemory = true;
        if (doc->mParser) XML_StopParser(doc->mParser, XML_FALSE);
    }
}

void Document::XMLTagEnd(void* userData, char const* /*name*/) {
    auto* doc = static_cast<Document*>(userData);
    Node* node = doc->root;
    if (!node) return;
    if (doc->mDepth > 0) --doc->mDepth;
    if (!node->text.empty()) {
        std::string& t = node->text;
        t.erase(std::remove_if(t.begin(), t.end(), [](char c) { return c == '\n' || c == '\t'; }), t.end());
    }
    if (node->parent) doc->root = node->parent;
}

void Document::XMLText(void* userData, char const* text, int length) {
    auto* doc = static_cast<Document*>(userData);
    if (!doc->root || length <= 0) return;
    try {
        doc->root->text.append(text, static_cast<std::size_t>(length));
    } catch (std::bad_alloc const&) {
        doc->mOutOfMemory = true;
        if (doc->mParser) XML_StopParser(doc->mParser, XML_FALSE);
    }
}

// After a parse that stopped inside open elements the pointer is on the innermost one; move it
// back to the top so the document owns (and later frees) the whole tree.
void Document::finishParse() {
    while (root && root->parent)
        root = root->parent;
    mParser = nullptr;
    mDepth = 0;
}

bool Document::parse(XML_ParserStruct* parser, bool fromFile, TKVStringUTF8 const* path,
                     std::string const* text) {
    XML_SetElementHandler(parser, &Document::XMLTagStart, &Document::XMLTagEnd);
    XML_SetCharacterDataHandler(parser, &Document::XMLText);
    XML_SetUserData(parser, this);
    mParser = parser;
    mDepth = 0;
    mOutOfMemory = false;
    const bool ok = fromFile ? ParseFile(parser, *path) : ParseText(parser, *text, true);
    const bool outOfMemory = mOutOfMemory;
    finishParse();
    if (outOfMemory) throw std::bad_alloc();
    return ok;
}

bool Document::load(TKVStringUTF8 const& path) {
    clear();
    XML_Parser parser = XML_ParserCreate(nullptr);
    if (!parser) return false;
    bool ok = false;
    try {
        ok = parse(parser, true, &path, nullptr);
    } catch (...) {
        XML_ParserFree(parser);
        throw;
    }
    XML_ParserFree(parser);
    return ok;
}

bool Document::loadFromMemory(std::string const& text) {
    clear();
    XML_Parser parser = XML_ParserCreate(nullptr);
    if (!parser) return false;
    bool ok = false;
    try {
        ok = parse(parser, false, nullptr, &text);
    } catch (...) {
        XML_ParserFree(parser);
        throw;
    }
    XML_ParserFree(parser);
    return ok && root != nullptr;
}

void Document::saveToMemory(std::string& out) {
    if (!root) return;
    std::ostringstream stream;
    stream << "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
    root->write(stream, 0);
    out = stream.str();
}

void Document::save(TKVStringUTF8 const& path) {
    if (!root) return;
    std::string text;
    saveToMemory(text);
    // Write beside the target and rename over it, so a failed write never leaves a cut-off file
    // in place of the previous one.
    std::string target = path.GetUTF8();
    if (target.empty()) return;
    // A link is written through, as opening the path for writing would: the renamed file takes
    // the place of the file it points to, and the link stays.
    struct stat link {};
    if (::lstat(target.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        if (char* real = ::realpath(target.c_str(), nullptr)) {
            target = real;
            std::free(real);
        }
    }
    static unsigned long counter = 0;
    const std::string temporary =
        target + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return;
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
        (void)::fchmod(fd, existing.st_mode & 07777);
    std::size_t written = 0;
    bool ok = true;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        written += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0) ok = false;
    if (!ok || ::rename(temporary.c_str(), target.c_str()) != 0) ::unlink(temporary.c_str());
}

// ---- free functions ----

namespace {

struct ParserGuard {
    XML_Parser parser;
    bool owned;
    ~ParserGuard() {
        if (owned && parser) XML_ParserFree(parser);
    }
};

} // namespace

namespace {

// The caller's parser, or a new one owned by the guard, with the handlers and user data set.
bool PrepareParser(ParserGuard& guard, StartElementHandler start, EndElementHandler end,
                   CharacterDataHandler characters, void* userData) {
    if (!guard.parser) {
        guard.parser = XML_ParserCreate(nullptr);
        guard.owned = true;
        if (!guard.parser) return false;
    }
    XML_SetElementHandler(guard.parser, start, end);
    XML_SetCharacterDataHandler(guard.parser, characters);
    XML_SetUserData(guard.parser, userData);
    return true;
}

} // namespace

bool parseXML(XML_ParserStruct* parser, std::string const& text, StartElementHandler start,
              EndElementHandler end, CharacterDataHandler characters, void* userData) {
    ParserGuard guard{parser, false};
    if (!PrepareParser(guard, start, end, characters, userData)) return true;
    return ParseText(guard.parser, text, false);
}

bool parseXML(XML_ParserStruct* parser, TKVStringUTF8 const& path, StartElementHandler start,
              EndElementHandler end, CharacterDataHandler characters, void* userData) {
    ParserGuard guard{parser, false};
    if (!PrepareParser(guard, start, end, characters, userData)) return true;
    return ParseFile(guard.parser, path);
}

bool parseXML(XML_ParserStruct* parser, std::istream& in, StartElementHandler start,
              EndElementHandler end, CharacterDataHandler characters, void* userData) {
    ParserGuard guard{parser, false};
    if (!PrepareParser(guard, start, end, characters, userData)) return true;
    return ParseStream(guard.parser, in);
}

XML_ParserStruct* createParser(char const* encoding) {
    return XML_ParserCreate(encoding);
}

void freeParser(XML_ParserStruct* parser) {
    if (parser) XML_ParserFree(parser);
}

unsigned long parserErrorLine(XML_ParserStruct* parser) {
    return parser ? static_cast<unsigned long>(XML_GetCurrentLineNumber(parser)) : 0;
}

std::string parserErrorText(XML_ParserStruct* parser) {
    if (!parser) return {};
    const XML_LChar* text = XML_ErrorString(XML_GetErrorCode(parser));
    return text ? text : "";
}

std::string toSafeXML(std::string const& text) {
    std::string out = text;
    Node::processXMLString(out, true);
    return out;
}

std::string fromSafeXML(std::string const& text) {
    std::string out = text;
    Node::processXMLString(out, false);
    return out;
}

} // namespace Vimbo::Tessary::Utility::XML
