#pragma once
// The store behind persisted data sources: one object per preference file, holding the
// parsed document in memory; reads and writes of single named values work on it and
// the file is written only when the store is flushed or destroyed.
//
// File format: an XML document whose root (named "preferences" when we create it) has
// one child <datasource name="..."> per value, the value's text form as element text.
// A value belongs to the first such child of its name; other children are kept.
//
// Main thread only; nothing is locked.
#include <map>
#include <memory>
#include <vector>

#include "binding/types.h"
#include "binding/value_text.h"

namespace Vimbo::Tessary::DataBinding {

class DataSourceSerializer {
public:
    // The store of a file name (empty: the user preferences file), created and loaded
    // on first request. Never null.
    static DataSourceSerializer* Instance(WideString name);
    // The store of exactly this path text (empty: as Instance with an empty name).
    static DataSourceSerializer* InstanceWinFullPath(WideString path);
    static void FlushAll();
    // Destroys every store (each writes its file); the next request loads afresh.
    static void FinalizeInstances();
    // Whether the user preferences can be used; a true answer is kept for the run.
    static bool Validate();
    // Forgets a true answer of Validate, so the next call asks again (the user folder
    // changed, or a test starts afresh).
    static void _ResetValidation() { m_valid = false; }
    static void _InitFileName(WideString& name);

    virtual ~DataSourceSerializer();

    // Reads the value stored under name; false (value unchanged) when there is none.
    // A text the value type rejects raises ZelqPref::Detail::BadConversion.
    template <class T>
    bool Read(const wchar_t* name, T& value) {
        WideString text;
        if (!ReadText(w_to_utf8(name ? name : L""), text)) return false;
        value = ValueText<T>::fromText(text);
        return true;
    }
    // Stores value under name in memory; the file is written at the next flush.
    template <class T>
    void Write(const wchar_t* name, const T& value) {
        WriteText(w_to_utf8(name ? name : L""), ValueText<T>::toText(value));
    }

    bool ReadText(const ByteString& utf8Name, WideString& text);
    void WriteText(const ByteString& utf8Name, const WideString& text);

    // Writes the document to its file: to a temporary name in the same folder, then
    // renamed over the old file, so a failed write leaves the old file whole. Returns
    // false (and reports) when the file could not be written.
    bool Flush();

    const WideString& getFileName() const { return fileName; }

private:
    explicit DataSourceSerializer(const WideString& name);
    DataSourceSerializer(const DataSourceSerializer&) = delete;
    DataSourceSerializer& operator=(const DataSourceSerializer&) = delete;

    struct DocumentHolder;
    std::unique_ptr<DocumentHolder> document;
    WideString fileName;
    // The file existed but could not be read: it is kept aside before the first write.
    bool keepDamagedFile = false;

    static std::map<WideString, DataSourceSerializer*>& instances();
    static bool m_valid;
};

// Start-up initialisers registered during static initialisation and run once, late in
// start-up.
class GeneralInitializer {
public:
    virtual ~GeneralInitializer() = default;
    virtual void OnInitialize() const = 0;

    static std::vector<const GeneralInitializer*>& getList();
    static void Activate();
};

// Constructs one T and destroys it again, so whatever T's constructor and destructor do
// happens once at that point of start-up.
template <class T>
class FireUpOnes : public GeneralInitializer {
public:
    void OnInitialize() const override { T once; (void)once; }
};

}  // namespace Vimbo::Tessary::DataBinding
