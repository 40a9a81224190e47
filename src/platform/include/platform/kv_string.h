#pragma once
// TKVStringUTF8: the application's one string type, and the free converters between
// wide (UTF-32), UTF-8 and system-encoded text.
//
// The text is a sequence of UTF-16 code units; every length, position and count
// counts those units (a character outside the basic plane counts 2). On Linux the
// "system encoding" is UTF-8, and the file-system form of a path is its UTF-8 form.
// Searches that find nothing return TKVStringUTF8::kNotFound (0xFFFFFFFF).
#include <cstdint>
#include <memory>
#include <string>

struct HFSUniStr255;  // host/file_types.h
struct AEDesc;        // host/apple_event.h

class TKVStringUTF8 {
public:
    // The value every search returns when it finds nothing: the 32-bit all-ones
    // value, kept even though positions are 64-bit, because callers compare with it.
    static constexpr unsigned long kNotFound = 0xFFFFFFFFul;

    TKVStringUTF8();
    explicit TKVStringUTF8(char ch);            // one character, system encoding
    TKVStringUTF8(char const* text);            // NOLINT: system encoding; null gives empty
    TKVStringUTF8(std::string const& text);     // NOLINT: system encoding
    TKVStringUTF8(std::wstring const& text);    // NOLINT: UTF-32; invalid gives empty
    explicit TKVStringUTF8(unsigned char const* pstr);  // length-prefixed, system encoding
    TKVStringUTF8(TKVStringUTF8 const& other);
    TKVStringUTF8(TKVStringUTF8&& other) noexcept;
    virtual ~TKVStringUTF8();

    virtual TKVStringUTF8& operator=(TKVStringUTF8 const& other);
    virtual TKVStringUTF8& operator=(std::string const& text);
    virtual TKVStringUTF8& operator=(std::wstring const& text);
    TKVStringUTF8& operator=(TKVStringUTF8&& other) noexcept;
    TKVStringUTF8& operator=(char const* text) { return operator=(TKVStringUTF8(text)); }
    virtual TKVStringUTF8& operator+=(char ch);
    virtual TKVStringUTF8& operator+=(unsigned short unit);
    virtual TKVStringUTF8& operator+=(TKVStringUTF8 const& other);
    virtual bool operator==(TKVStringUTF8 const& other) const;  // canonical equivalence
    virtual bool operator!=(TKVStringUTF8 const& other) const;
    virtual void InsertStr(TKVStringUTF8 const& other, unsigned long position);

    // --- getters (the UTF-8 pointers stay valid until the next UTF-8 getter call) ---
    char const* StrGet() const;
    char const* GetUTF8() const;
    wchar_t const* GetWide() const;
    // Shared process-wide buffer of 2,048 bytes; valid until the next call on any string.
    char const* GetFileSystemUTF8() const;
    void ToCPtr(char* buffer, unsigned long size) const;
    void ToFileSystemUTF8(char* buffer, unsigned long size) const;
    void ToUTF8(char* buffer, unsigned long size) const;
    bool ToPPtr(unsigned char* buffer) const;   // 256-byte buffer
    bool ToFSSpec(unsigned char* buffer) const; // 256-byte buffer
    bool ToUnicode(HFSUniStr255* record) const;
    bool ToAEDesc(AEDesc* desc) const;
    operator std::string() const;   // system encoding; empty when it does not convert
    operator std::wstring() const;  // UTF-32
    unsigned long Length() const;
    bool IsEmpty() const { return Length() == 0; }
    unsigned short GetChar(unsigned long position) const;
    TKVStringUTF8 SubString(unsigned long start, unsigned long count) const;

    // --- setting the whole text ---
    void FromCPtr(char const* utf8);
    void FromUTF8(char const* utf8);
    void FromPPtr(unsigned char const* pstr);   // unchanged when it does not convert
    void FromFSSpec(unsigned char const* pstr);
    bool FromUnicode(HFSUniStr255 const* record);
    void Initialize(char const* text, bool isUTF8);
    void FromInt(int value);
    void FromInt(long long value);
    void FromFourCharT(unsigned int code, bool asCharacters);
    void FromBinary(unsigned char* bytes, unsigned long count);
    void Purge();

    // --- editing in place ---
    void Empty();
    bool EraseStr(unsigned long position, unsigned long count);
    void SetLength(unsigned long length);
    void Replace(TKVStringUTF8 const& from, TKVStringUTF8 const& to, unsigned long start = 0);
    void Replace(unsigned short from, unsigned short to, unsigned long start = 0);
    void ToUpper();
    void ToLower();

    // --- comparison and search ---
    bool IsEqualNotCaseSensitive(TKVStringUTF8 const& other) const;
    unsigned long Find(TKVStringUTF8 const& what, unsigned long start = 0) const;
    unsigned long SearchStr(TKVStringUTF8 const& what, unsigned long start = 0) const;
    unsigned long FindPosFromRight(TKVStringUTF8 const& what) const;
    unsigned long FindPosFromRight(TKVStringUTF8 const& what, unsigned long last) const;
    unsigned long FindFirstOf(char const* set) const;
    unsigned long FindFirstNot(char ch) const;
    bool IsCharAt(unsigned long position, TKVStringUTF8 const& other) const;
    int32_t ToInt32() const;

    // --- paths and folder names ("/" is the only separator) ---
    bool IsDirectory() const;
    bool IsValidDirectory() const;
    void EnsureDirEndsWithSeparator();
    void TrimSeparators();
    TKVStringUTF8 GetFileNameFromPathName() const;
    TKVStringUTF8 GetPathFromPathName() const;
    TKVStringUTF8 GetExtension() const;
    void RemoveExtension();
    bool IsFolderNameCompliant() const;
    void MakeFolderNameCompliant();
    static bool KVIsJapanSystem();
    static TKVStringUTF8 GetSeparator();

    // Direct view of the UTF-16 units (empty for a released string).
    std::u16string const& Units() const { return m_text; }
    static TKVStringUTF8 FromUnits(std::u16string units);

private:
    void ReplaceStorage(std::u16string units);
    char* RefreshUTF8() const;

    mutable std::unique_ptr<char[]> m_utf8;  // last UTF-8 result, or null
    mutable std::wstring m_wide;             // last GetWide result
    std::u16string m_text;                   // the text itself
    bool m_released = false;                 // after Purge, until the storage is replaced
};

TKVStringUTF8 operator+(TKVStringUTF8 const& a, TKVStringUTF8 const& b);
// Byte order of the UTF-8 forms (code point order), the key order of maps and sets.
bool operator<(TKVStringUTF8 const& a, TKVStringUTF8 const& b);

// Free converters. Each returns an empty result when the input does not convert.
std::string w_to_utf8(std::wstring const& text);
std::string w_to_mb(std::wstring const& text);
std::wstring utf8_to_w(std::string const& text);  // up to the first zero byte
std::wstring mb_to_w(std::string const& text);    // up to the first zero byte
