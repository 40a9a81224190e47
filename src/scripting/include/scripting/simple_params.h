#pragma once
// Simple parameters: brush and panel settings that travel in the parameter-change tokens (5, 6
// and 349) without a hand-written handler. Each is a small object that knows its number, its
// keyword, its range and the function that sets the value; the objects are looked up by number
// when a token is dispatched and by keyword when a script line is read.
//
// The owners of the settings come later in the build, so the application hands the table of
// rows in (InstallSimpleParams); initialize_scripts then creates one object per row and
// terminate_scripts deletes them.
#include <cstddef>
#include <string>

struct session_channel;
struct token_header;

class SimpleParam {
public:
    SimpleParam(int number, const char* keyword) : number(number), keyword(keyword) {}
    virtual ~SimpleParam() = default;
    SimpleParam(const SimpleParam&) = delete;
    SimpleParam& operator=(const SimpleParam&) = delete;

    // The handler modes: parse text (the cursor just after the keyword), print, play, list.
    virtual void Parse(session_channel* channel, char** text) = 0;
    virtual bool Generate(session_channel* channel, token_header* header) = 0;
    virtual bool Playback(session_channel* channel, char** text, token_header* header) = 0;
    virtual bool ListGenerate(session_channel* channel, token_header* header) = 0;

    const int number;
    const std::string keyword;
};

// A setter left null marks a setting whose owner is not built: playing it back tells the user
// and stops the script rather than skipping the value without a word.
class SimpleFloatParam : public SimpleParam {
public:
    using Setter = void (*)(float);
    SimpleFloatParam(int number, const char* keyword, float min, float max, Setter setter)
        : SimpleParam(number, keyword), min(min), max(max), setter(setter) {}
    void Parse(session_channel* channel, char** text) override;
    bool Generate(session_channel* channel, token_header* header) override;
    bool Playback(session_channel* channel, char** text, token_header* header) override;
    bool ListGenerate(session_channel* channel, token_header* header) override;
    const float min, max;
    const Setter setter;
};

class SimpleShortParam : public SimpleParam {
public:
    using Setter = void (*)(short);
    SimpleShortParam(int number, const char* keyword, short min, short max, Setter setter)
        : SimpleParam(number, keyword), min(min), max(max), setter(setter) {}
    void Parse(session_channel* channel, char** text) override;
    bool Generate(session_channel* channel, token_header* header) override;
    bool Playback(session_channel* channel, char** text, token_header* header) override;
    bool ListGenerate(session_channel* channel, token_header* header) override;
    const short min, max;
    const Setter setter;
};

class SimpleBoolParam : public SimpleParam {
public:
    using Setter = void (*)(bool);
    SimpleBoolParam(int number, const char* keyword, Setter setter) : SimpleParam(number, keyword), setter(setter) {}
    void Parse(session_channel* channel, char** text) override;
    bool Generate(session_channel* channel, token_header* header) override;
    bool Playback(session_channel* channel, char** text, token_header* header) override;
    bool ListGenerate(session_channel* channel, token_header* header) override;
    const Setter setter;
};

// Stores the object under its number and its number under its keyword (replacing either).
void RegisterSimpleParam(SimpleParam* param);
SimpleParam* GetSimpleParam(int number);
bool IsSimpleParamByKeyword(const char* keyword);
SimpleParam* GetSimpleParamByKeyword(const char* keyword);
// Deletes every object; keyword entries stay but find nothing until registered again.
void TerminateSimpleParams();

// One row of the application's table.
enum class SimpleParamKind { Float, Short, Bool };
struct SimpleParamRow {
    short number;
    const char* keyword;
    SimpleParamKind kind;
    float min, max;  // the range of a float or short row (list rows only)
    SimpleFloatParam::Setter set_float;
    SimpleShortParam::Setter set_short;
    SimpleBoolParam::Setter set_bool;
};

// Installs the simple parameters through the script registry's door: `rows` (kept by the
// caller, static) are created at every initialize_scripts.
void InstallSimpleParams(const SimpleParamRow* rows, std::size_t count);
