#pragma once
// The registry that groups four-character platform file types into the program's own
// numbered file types and named families. The program registers none by default, so
// the file object's type queries answer "no such type" until one is made.
//
// Separately, TKVFileTypeTable derives a platform type from a file name's extension,
// through the program's one extension table (GetFileTypeFromExt).
#include <cstdint>
#include <vector>

#include "platform/kv_string.h"

// Growable array with the classic growth policy of its flags word.
template <class T>
class TKVArray {
public:
    static constexpr uint32_t kMaxStepMask = 0x07FFFFFFu;  // largest growth step
    static constexpr uint32_t kFixed = 1u << 27;            // never grows
    static constexpr uint32_t kZeroFill = 1u << 28;         // new slots start zeroed
    static constexpr uint32_t kOwned = 1u << 29;            // storage owned and freed
    static constexpr uint32_t kProportional = 1u << 31;     // grow by 20% + 1, capped by the step

    explicit TKVArray(uint32_t flags) : fFlags(flags) {}

    unsigned GetElemCount() const { return static_cast<unsigned>(fItems.size()); }
    unsigned GetElemSpace() const { return fSpace; }
    T& operator[](unsigned i) { return fItems[i]; }
    T const& operator[](unsigned i) const { return fItems[i]; }

    bool Append(T const& value) {
        if (!Reserve(GetElemCount() + 1)) return false;
        fItems.push_back(value);
        return true;
    }

    // Destroys elements beyond n, grows when needed, makes new elements default.
    bool SetElemCount(unsigned n) {
        if (n > fSpace && !Reserve(n)) return false;
        fItems.resize(n);
        return true;
    }

    // Storage of exactly n elements; a fixed array refuses.
    bool SetElemSpace(unsigned n) {
        if (fFlags & kFixed) return false;
        if (fItems.size() > n) fItems.resize(n);
        fSpace = n;
        fItems.reserve(n);
        return true;
    }

private:
    bool Reserve(unsigned wanted) {
        if (wanted <= fSpace) return true;
        if (fFlags & kFixed) return false;
        unsigned maxStep = fFlags & kMaxStepMask;
        unsigned step = maxStep;
        if (fFlags & kProportional) {
            unsigned proportional = GetElemCount() / 5 + 1;
            step = proportional < maxStep ? proportional : maxStep;
        }
        unsigned space = fSpace + step;
        if (space < wanted) space = wanted;
        fItems.reserve(space);
        fSpace = space;
        return true;
    }

    uint32_t fFlags;
    unsigned fSpace = 0;
    std::vector<T> fItems;
};

template <class T>
using TKVClassArray = TKVArray<T>;

class TKVFileTypeList;

struct TKVFileTypeFamily {
    int32_t fID = 0;
    TKVStringUTF8 fName;
};

class TKVFileType {
public:
    TKVFileType();

    unsigned GetID() const { return fID; }
    void SetID(unsigned id) { fID = id; }
    void AddPlatformType(unsigned const& type);
    bool ContainsPlatformType(unsigned const& type) const;
    unsigned GetPlatformTypeByIndex(unsigned short index) const;
    unsigned GetPlatformTypeCount() const { return fPlatformTypes.GetElemCount(); }
    unsigned GetPlatformTypeSpace() const { return fPlatformTypes.GetElemSpace(); }
    unsigned GetFamily() const { return fFamily; }

    static void RegisterFileFamily(int id, TKVStringUTF8 const& name);
    static bool IsFileFamily(int id);
    static void ShutDown();

    static TKVFileTypeList* fgAllFileTypeList;
    static TKVArray<TKVFileTypeFamily>* fgFileFamilies;

private:
    TKVArray<unsigned int> fPlatformTypes;
    unsigned fID = 0;
    unsigned fFamily = 0;
};

class TKVFile;

class TKVFileTypeList : public TKVClassArray<TKVFileType> {
public:
    TKVFileTypeList();
    TKVFileType* FindKVFileTypeByID(unsigned id);
    TKVFileType* FindKVFileTypeThatContainsPlatformType(unsigned const& type);
    TKVFileType* FindKVFileType(TKVFile const& file);
    unsigned FindKVFileTypeID(TKVFile const& file);
    bool IsSingleFileFamily() const;
};

// The platform type of a file name by its extension.
class TKVFileTypeTable {
public:
    using Lookup = bool (*)(TKVStringUTF8 const& name, unsigned& type);
    // Replaces the extension lookup (tests); null restores the program's table.
    static void SetExtensionLookup(Lookup lookup);
    // False, with `type` unchanged, when the extension is unknown.
    static bool TypeFromExtension(TKVStringUTF8 const& name, unsigned& type);
};
