#include "platform/file_types.h"

#include "host/file_ref.h"

#include <algorithm>

#include "host/resource.h"

unsigned char aborted = 0;
unsigned char noalerts = 0;

namespace {
constexpr uint64_t T(const char (&s)[5]) {
    return (uint64_t(uint8_t(s[0])) << 24) | (uint64_t(uint8_t(s[1])) << 16) | (uint64_t(uint8_t(s[2])) << 8) |
           uint64_t(uint8_t(s[3]));
}
}  // namespace

// The order decides which row a lookup finds first.
const WPMacMapRow wp_mac_map[] = {
    {T("RIFF"), L"RIF", L"RIFF"},        {T("TIFF"), L"TIF", L"TIFF"},      {T("PNGf"), L"PNG", L""},
    {T("PCX "), L"PCX", L""},            {T("BMP "), L"BMP", L""},          {T("TPIC"), L"TGA", L""},
    {T("GIFf"), L"GIF", L""},            {T("FSPB"), L"BRS", L""},          {T("FSPF"), L"FRS", L"selections"},
    {T("FSPP"), L"PAP", L"papers"},      {T("EPSF"), L"EPS", L"EPSF"},      {T("FSSE"), L"SSK", L""},
    {T("LWFN"), L"PFB", L""},            {T("FSST"), L"SET", L""},          {T("FSBL"), L"BLK", L"looks"},
    {T("TEXT"), L"TXT", L""},            {T("EPSI"), L"EPI", L""},          {T("8BAM"), L"8BA", L""},
    {T("8BEM"), L"8BE", L""},            {T("8BFM"), L"8BF", L""},          {T("8BPI"), L"8BP", L""},
    {T("8EFF"), L"EFF", L""},            {T("8BPS"), L"PSD", L""},          {T("PICD"), L"POR", L"portfolio"},
    {T("PCST"), L"PCS", L"colors"},      {T("FSFS"), L"FRM", L""},          {T("FSGZ"), L"GRD", L"gradients"},
    {T("FSWZ"), L"WEV", L"weaves"},      {T("FSLZ"), L"LIT", L""},          {T("FSIZ"), L"IFC", L""},
    {T("AVI "), L"AVI", L""},            {T("JPEG"), L"JPG", L"JPEG"},      {T("T4SD"), L"SSD", L"scripts"},
    {T("PYRA"), L"PYR", L""},            {T("ARTF"), L"ART", L""},          {T("PATL"), L"PTL", L"patterns"},
    {T("NOZL"), L"NZL", L"nozzles"},     {T("rsrc"), L"RSR", L""},          {T("ART5"), L"AI", L""},
    {T("ARPI"), L"ARP", L""},            {T("PALF"), L"PAL", L""},          {T("HTML"), L"HTM", L"HTML"},
    {T("MooV"), L"MOV", L""},            {T("prof"), L"ICC", L""},          {T("prf2"), L"ICP", L""},
    {T("prf3"), L"ICM", L""},            {T("prf4"), L"CC", L""},           {T("MSWT"), L"MSW", L""},
    {T("SCRT"), L"MXS", L""},            {T("PPRE"), L"PRE", L"presets"},   {T("CPKS"), L"PKS", L""},
    {T("PSP "), L"PSPIMAGE", L""},       {T("PWS "), L"PWS", L""},          {T("SKTP"), L"SKTP", L"sketchpad"},
    {T("DBPP"), L"", L"paper"},          {T("LBBR"), L"", L"brushvariant"}, {T("LBBC"), L"", L"brushcategory"},
    {T("LBBL"), L"", L"brushlibrary"},   {T("LBLK"), L"", L"looklibrary"},  {T("LBWV"), L"", L"weavelibrary"},
    {T("LBNZ"), L"", L"nozzlelibrary"},  {T("LBSC"), L"", L"scriptlibrary"}, {T("LBLT"), L"", L"lightinglibrary"},
    {T("LBGT"), L"", L"gradientlibrary"}, {T("LBPT"), L"", L"patternlibrary"},
    {T("LBIP"), L"", L"imageportfoliolibrary"}, {T("LBSP"), L"", L"selectionportfoliolibrary"},
    {T("LBPR"), L"", L"paperlibrary"},   {T("LBFM"), L"", L"flowmaplibrary"}, {0, L"", L""},
};

bool GetFileTypeFromExt(const TKVStringUTF8& name, unsigned int& type) {
    for (const WPMacMapRow* row = wp_mac_map; row->type != 0; ++row)
        if (row->type == type) return false;
    const unsigned long length = name.Length();
    if (length < 3) return false;
    unsigned long dot = 0;
    for (unsigned long i = length - 1; i > 0; --i) {
        if (name.GetChar(i) == u'.') {
            dot = i;
            break;
        }
    }
    if (dot == 0 || dot + 1 >= length) return false;
    const TKVStringUTF8 ext = name.SubString(dot + 1, length - dot - 1);
    for (const WPMacMapRow* row = wp_mac_map; row->type != 0; ++row) {
        if ((row->shortExt[0] && ext.IsEqualNotCaseSensitive(TKVStringUTF8(std::wstring(row->shortExt)))) ||
            (row->longExt[0] && ext.IsEqualNotCaseSensitive(TKVStringUTF8(std::wstring(row->longExt))))) {
            type = static_cast<unsigned int>(row->type);
            return true;
        }
    }
    return false;
}

bool GetFileTypeFromExt(const FSRef& file, unsigned int& type) {
    const std::string& path = file.path;
    const size_t slash = path.rfind('/');
    // The last component with its separator, as the name form expects a name or a path.
    const std::string last = slash == std::string::npos ? path : path.substr(slash);
    TKVStringUTF8 name;
    name.FromUTF8(last.c_str());
    return GetFileTypeFromExt(name, type);
}

TKVStringUTF8 GetExtFromFileType(const unsigned int& type, bool longForm) {
    for (const WPMacMapRow* row = wp_mac_map; row->type != 0; ++row) {
        if (row->type == type) return TKVStringUTF8(std::wstring(longForm ? row->longExt : row->shortExt));
    }
    return TKVStringUTF8();
}

// ---- file dialogs ----

namespace Vimbo::Tessary::Utility {
namespace {
IFileDialogRunner* g_runner = nullptr;
bool noCancel() { return false; }
bool noFeature(const char*) { return false; }
bool (*g_cancelProbe)() = noCancel;
bool (*g_featureProbe)(const char*) = noFeature;
}  // namespace

FileDialogAnswer HeadlessFileDialogs::run(const FileDialogRequest& request) {
    mRequests.push_back(request);
    if (mAnswers.empty()) return {};
    FileDialogAnswer answer = mAnswers.front();
    mAnswers.pop_front();
    return answer;
}

HeadlessFileDialogs& GetHeadlessFileDialogs() {
    static HeadlessFileDialogs headless;
    return headless;
}

IFileDialogRunner* SetFileDialogRunner(IFileDialogRunner* runner) {
    IFileDialogRunner* previous = g_runner ? g_runner : &GetHeadlessFileDialogs();
    g_runner = runner;
    return previous;
}

static IFileDialogRunner& runner() { return g_runner ? *g_runner : GetHeadlessFileDialogs(); }

void SetUserCancelProbe(bool (*probe)()) { g_cancelProbe = probe ? probe : noCancel; }
void SetFeatureProbe(bool (*enabled)(const char*)) { g_featureProbe = enabled ? enabled : noFeature; }

static bool userCancelWaiting() { return g_cancelProbe(); }
static bool featureEnabled(const char* name) { return g_featureProbe(name); }

}  // namespace Vimbo::Tessary::Utility

using namespace Vimbo::Tessary::Utility;

namespace {
void addType(FileDialogRequest& request, unsigned int type) {
    if (std::find(request.types.begin(), request.types.end(), type) == request.types.end()) request.types.push_back(type);
}
}  // namespace

bool POpenFileDialogEx(TKVStringUTF8& path, unsigned int& type, const TKVStringUTF8& prompt, int count,
                       const unsigned int* types, IFileDialogLocations& locations) {
    FileDialogRequest request;
    if (count > 0 && types) {
        for (int i = 0; i < count; ++i) addType(request, types[i]);
        request.defaultType = types[0];
    }
    request.title = static_cast<std::wstring>(prompt);
    request.location = locations.get();
    request.dataSource = locations.dataSource();
    FileDialogAnswer answer = runner().run(request);
    if (!answer.accepted) return false;
    // The dialog reports the chosen file's own type, or derives it from the extension.
    unsigned int chosen = answer.type;
    if (chosen == 0) {
        unsigned int derived = 0;
        chosen = GetFileTypeFromExt(TKVStringUTF8(answer.fileName), derived) ? derived : request.defaultType;
    }
    locations.set(answer.location);
    path = TKVStringUTF8(answer.location + answer.fileName);
    type = chosen;
    return true;
}

bool PSaveFileDialogEx(TKVStringUTF8& path, const TKVStringUTF8& prompt, const TKVStringUTF8& defaultName,
                       unsigned int type, IFileDialogLocations& locations) {
    FileDialogRequest request;
    request.save = true;
    if (type != 0x3F3F3F3Fu) {  // '????' offers any type
        addType(request, type);
        request.defaultType = type;
    }
    request.title = static_cast<std::wstring>(prompt);
    request.fileName = static_cast<std::wstring>(defaultName);
    request.location = locations.get();
    request.dataSource = locations.dataSource();
    FileDialogAnswer answer = runner().run(request);
    if (!answer.accepted) return false;
    locations.set(answer.location);
    path = TKVStringUTF8(answer.location + answer.fileName);
    return true;
}

// ---- cancel test and alerts switch ----

bool test_abort() {
    if (userCancelWaiting()) {
        aborted = 1;
        return true;
    }
    return aborted != 0;
}

bool NoAlerts() { return featureEnabled("Chromeless-Mode") || noalerts != 0; }

void SetNoAlerts(bool on) { noalerts = on ? 1 : 0; }

// ---- remnants ----

void DestroyResourceAndHandle(char** handle) { RemoveResource(handle); }
OpaqueDialogPtr* GetCarbonDialog(short, unsigned char*, OpaqueWindowPtr*) { return nullptr; }
bool GetModalEvent(unsigned short, EventRecord*, int) { return false; }
void EmbeddedGetDialogItem(OpaqueDialogPtr*, short, short*, char***, Rect*) {}
void HiliteDefault(OpaqueDialogPtr*) {}
