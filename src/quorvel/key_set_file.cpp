#include "key_set_file.h"

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

namespace quorvel {
namespace {

struct Modifier {
    const char* name;
    uint32_t bit;
};
constexpr Modifier kModifiers[] = {
    {"Ctrl+", kWordCtrl}, {"Shift+", kWordShift}, {"Alt+", kWordAlt}, {"Meta+", kWordMeta}};
constexpr uint32_t kModifierBits = kWordCtrl | kWordShift | kWordAlt | kWordMeta;
constexpr unsigned char kFirstPrintable = 33, kLastPrintable = 126;
constexpr size_t kHexDigits = 8;

bool hexWord(const std::string& text, uint32_t& word) {
    if (text.size() != kHexDigits) return false;
    uint32_t value = 0;
    for (char c : text) {
        int digit = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : -1;
        if (digit < 0) return false;
        value = value << 4 | uint32_t(digit);
    }
    word = value;
    return true;
}

} // namespace

std::string ShortcutText(uint32_t code) {
    const uint32_t rest = code & ~kModifierBits;
    if (rest >= kFirstPrintable && rest <= kLastPrintable && !(rest >= 'A' && rest <= 'Z')) {
        std::string text;
        for (const Modifier& m : kModifiers)
            if (code & m.bit) text += m.name;
        return text + static_cast<char>(rest);
    }
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "#%08X", code);
    return buffer;
}

uint32_t ParseShortcut(const std::string& text) {
    if (!text.empty() && text[0] == '#') {
        uint32_t word = 0;
        return hexWord(text.substr(1), word) ? word : 0;
    }
    uint32_t bits = 0;
    size_t at = 0;
    for (bool more = true; more;) {
        more = false;
        for (const Modifier& m : kModifiers) {
            const std::string name = m.name;
            if (text.size() - at > 1 && text.compare(at, name.size(), name) == 0) {
                if (bits & m.bit) return 0;
                bits |= m.bit;
                at += name.size();
                more = true;
            }
        }
    }
    if (text.size() - at != 1) return 0;
    auto c = static_cast<unsigned char>(text[at]);
    if (c < kFirstPrintable || c > kLastPrintable) return 0;
    // The key path names letters by their lower case, whatever the shift key does.
    if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
    return bits | c;
}

bool ParseKeySet(const std::string& text, const std::function<bool(const std::string&)>& known,
                 std::vector<Binding>& bindings, std::string& error) {
    bindings.clear();
    auto fail = [&](size_t line, const std::string& why) {
        error = "line " + std::to_string(line) + ": " + why;
        bindings.clear();
        return false;
    };
    if (text.size() > kMaxKeySetBytes) return fail(0, "the file is too large");
    if (text.find('\0') != std::string::npos) return fail(0, "the file holds a zero byte");
    std::istringstream in(text);
    std::string line;
    size_t number = 0;
    std::set<uint32_t> codes;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (number == 1) {
            if (line != kKeySetHeader) return fail(number, "not a key set");
            continue;
        }
        if (line.empty()) continue;
        const size_t tab = line.find('\t');
        if (tab == std::string::npos) return fail(number, "no tab between shortcut and command");
        const uint32_t code = ParseShortcut(line.substr(0, tab));
        const std::string command = line.substr(tab + 1);
        if (code == 0) return fail(number, "unknown shortcut \"" + line.substr(0, tab) + "\"");
        // Command keys are printable text; a control character (a stray carriage return, a second
        // tab) would not survive being written back.
        for (char c : command)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                return fail(number, "control character in the command");
        if (command.empty() || (known && !known(command)))
            return fail(number, "unknown command \"" + command + "\"");
        if (!codes.insert(code).second) return fail(number, "shortcut bound twice");
        bindings.push_back(Binding{code, command});
    }
    if (number == 0) return fail(1, "empty file");
    error.clear();
    return true;
}

bool ReadKeySetFile(const std::string& path, const std::function<bool(const std::string&)>& known,
                    std::vector<Binding>& bindings, std::string& error) {
    bindings.clear();
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        error = "cannot read " + path;
        return false;
    }
    if (static_cast<unsigned long long>(info.st_size) > kMaxKeySetBytes) {
        error = path + " is too large for a key set";
        return false;
    }
    std::ifstream file(path, std::ios::binary);
    std::string text;
    text.resize(kMaxKeySetBytes + 1);
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(file.gcount()));
    // A file that grew while read is refused too.
    if (text.size() > kMaxKeySetBytes) {
        error = path + " is too large for a key set";
        return false;
    }
    return ParseKeySet(text, known, bindings, error);
}

std::string WriteKeySet(const std::vector<Binding>& bindings) {
    std::string text = std::string(kKeySetHeader) + "\n";
    for (const Binding& b : bindings)
        text += ShortcutText(b.code) + "\t" + b.command + "\n";
    return text;
}

bool WriteKeySetFile(const std::string& path, const std::vector<Binding>& bindings) {
    const std::string temporary = path + ".partial";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out << WriteKeySet(bindings);
        out.flush();
        if (!out) {
            std::remove(temporary.c_str());
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace quorvel
