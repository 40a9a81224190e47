#include "platform/file_type.h"

#include "platform/file_types.h"
#include "platform/kv_file.h"

TKVFileTypeList* TKVFileType::fgAllFileTypeList = nullptr;
TKVArray<TKVFileTypeFamily>* TKVFileType::fgFileFamilies = nullptr;

namespace {
constexpr uint32_t kPlatformTypeFlags =
    TKVArray<unsigned>::kProportional | TKVArray<unsigned>::kZeroFill | TKVArray<unsigned>::kOwned | 32768u;
constexpr uint32_t kFamilyFlags = TKVArray<unsigned>::kProportional | TKVArray<unsigned>::kOwned | 3276u;
constexpr uint32_t kTypeListFlags = TKVArray<unsigned>::kProportional | TKVArray<unsigned>::kOwned | 1820u;

// The program's one extension table; the name form of the overloaded lookup.
constexpr TKVFileTypeTable::Lookup kProgramTable = &GetFileTypeFromExt;
TKVFileTypeTable::Lookup g_extensionLookup = kProgramTable;
}  // namespace

TKVFileType::TKVFileType() : fPlatformTypes(kPlatformTypeFlags) {}

void TKVFileType::AddPlatformType(unsigned const& type) {
    if (!ContainsPlatformType(type)) fPlatformTypes.Append(type);
}

bool TKVFileType::ContainsPlatformType(unsigned const& type) const {
    for (unsigned i = 0; i < fPlatformTypes.GetElemCount(); ++i)
        if (fPlatformTypes[i] == type) return true;
    return false;
}

unsigned TKVFileType::GetPlatformTypeByIndex(unsigned short index) const {
    return index < fPlatformTypes.GetElemCount() ? fPlatformTypes[index] : 0;
}

void TKVFileType::RegisterFileFamily(int id, TKVStringUTF8 const& name) {
    if (!fgFileFamilies) fgFileFamilies = new TKVArray<TKVFileTypeFamily>(kFamilyFlags);
    TKVFileTypeFamily family;
    family.fID = id;
    family.fName = name;
    fgFileFamilies->Append(family);
}

bool TKVFileType::IsFileFamily(int id) {
    if (!fgFileFamilies) return false;
    for (unsigned i = 0; i < fgFileFamilies->GetElemCount(); ++i)
        if ((*fgFileFamilies)[i].fID == id) return true;
    return false;
}

void TKVFileType::ShutDown() {
    delete fgAllFileTypeList;
    fgAllFileTypeList = nullptr;
    delete fgFileFamilies;
    fgFileFamilies = nullptr;
}

TKVFileTypeList::TKVFileTypeList() : TKVClassArray<TKVFileType>(kTypeListFlags) {}

TKVFileType* TKVFileTypeList::FindKVFileTypeByID(unsigned id) {
    for (unsigned i = 0; i < GetElemCount(); ++i)
        if ((*this)[i].GetID() == id) return &(*this)[i];
    return nullptr;
}

TKVFileType* TKVFileTypeList::FindKVFileTypeThatContainsPlatformType(unsigned const& type) {
    for (unsigned i = 0; i < GetElemCount(); ++i)
        if ((*this)[i].ContainsPlatformType(type)) return &(*this)[i];
    return nullptr;
}

TKVFileType* TKVFileTypeList::FindKVFileType(TKVFile const& file) {
    unsigned type = 0;
    if (file.GetPlatformFileType(type) != 0) return nullptr;
    return FindKVFileTypeThatContainsPlatformType(type);
}

unsigned TKVFileTypeList::FindKVFileTypeID(TKVFile const& file) {
    TKVFileType* t = FindKVFileType(file);
    return t ? t->GetID() : 0;
}

bool TKVFileTypeList::IsSingleFileFamily() const {
    for (unsigned i = 1; i < GetElemCount(); ++i)
        if ((*this)[i].GetFamily() != (*this)[0].GetFamily()) return false;
    return true;
}

void TKVFileTypeTable::SetExtensionLookup(Lookup lookup) { g_extensionLookup = lookup ? lookup : kProgramTable; }

bool TKVFileTypeTable::TypeFromExtension(TKVStringUTF8 const& name, unsigned& type) {
    unsigned found = 0;  // the lookup keeps a type it already knows, so start from none
    if (!g_extensionLookup(name, found)) return false;
    type = found;
    return true;
}
