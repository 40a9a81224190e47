#include "platform/category_name.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "platform/string_substitution.h"

CCategoryNameLookupTable* CCategoryNameLookupTable::mypInstance = nullptr;

namespace {

std::string p2string(const unsigned char* text) {
    if (!text) return {};
    return TKVStringUTF8(text).GetUTF8();
}

void putP(unsigned char* out, const std::string& bytes) {
    const size_t len = std::min<size_t>(bytes.size(), 255);
    out[0] = static_cast<unsigned char>(len);
    std::memcpy(out + 1, bytes.data(), len);
}

short to16(long v) { return static_cast<short>(static_cast<uint16_t>(static_cast<unsigned long>(v))); }

}  // namespace

CCategoryNameLookupTable* CCategoryNameLookupTable::getInstance() {
    if (!mypInstance) mypInstance = new CCategoryNameLookupTable();
    return mypInstance;
}

void CCategoryNameLookupTable::clear() { mNames.clear(); }

void CCategoryNameLookupTable::add(short list, short index, const char* name) {
    const std::string key = name ? name : "";
    std::string display;
    if (!CStringSubstitution::getInstance()->getDisplayString(list, index, key, display)) display = key;
    mNames[key] = display;
}

void CCategoryNameLookupTable::load(const TKVStringUTF8& basePath) {
    std::string path = basePath.GetUTF8();
    mNames.clear();
    if (!path.empty() && path.back() == '/') path.pop_back();
    path += ".xml";
    std::ifstream in(path, std::ios::binary);
    if (!in || in.peek() == std::char_traits<char>::eof()) return;
    // Lines are read in pieces of at most 511 bytes, as the format was always read.
    auto readLine = [&in](std::string& line) {
        line.clear();
        char buf[512];
        in.getline(buf, sizeof buf);
        line = buf;
        if (in.fail() && !in.eof()) in.clear();  // an over-long line goes on as the next piece
        return !line.empty() || !in.eof();
    };
    std::string line;
    readLine(line);
    if (line.find("<brush-category-lookup>") == std::string::npos) return;
    while (!in.eof() && readLine(line)) {
        std::vector<std::string> pieces;
        size_t start = 0;
        for (;;) {
            const size_t q = line.find('"', start);
            const std::string piece = line.substr(start, q == std::string::npos ? std::string::npos : q - start);
            if (!piece.empty()) pieces.push_back(piece);
            if (q == std::string::npos) break;
            start = q + 1;
        }
        if (pieces.size() < 6) break;
        const short list = to16(std::strtol(pieces[1].c_str(), nullptr, 10));
        const short index = to16(std::strtol(pieces[3].c_str(), nullptr, 10));
        const std::string name = pieces[5].substr(0, 255);
        if (list <= 0 || index <= 0 || name.empty()) break;
        add(list, index, name.c_str());
    }
}

void CCategoryNameLookupTable::setName(const unsigned char* key, const unsigned char* name) {
    mOverrides[p2string(key)] = p2string(name);
}

bool CCategoryNameLookupTable::getName(const unsigned char* key, unsigned char* name) {
    const std::string k = p2string(key);
    auto o = mOverrides.find(k);
    if (o != mOverrides.end()) {
        putP(name, o->second);
        return true;
    }
    auto n = mNames.find(k);
    if (n != mNames.end()) {
        putP(name, n->second);
        return true;
    }
    unsigned char copy[256] = {};
    if (key) std::memcpy(copy, key, static_cast<size_t>(key[0]) + 1);
    std::memcpy(name, copy, static_cast<size_t>(copy[0]) + 1);
    return false;
}

bool CCategoryNameLookupTable::getKey(const unsigned char* name, unsigned char* key) {
    const std::string wanted = p2string(name);  // copied before the output is written
    for (const auto& [k, display] : mNames) {
        if (display == wanted) {
            putP(key, k);
            return true;
        }
    }
    key[0] = 0;
    return false;
}

bool CCategoryNameLookupTable::isOverrideKey(const std::string& key) const { return mOverrides.count(key) != 0; }

void CCategoryNameLookupTable::clearOverrides() { mOverrides.clear(); }
