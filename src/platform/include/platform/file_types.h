#pragma once
struct FSRef;
// The one table between four-character file types and file-name extensions, the open and save
// dialogs of the classic core with a remembered folder per dialog, and two process-wide switches:
// the user's cancel request and the suppression of alerts.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "host/memory.h"
#include "platform/kv_string.h"

struct Rect;
struct EventRecord;
struct OpaqueWindowPtr;
struct OpaqueDialogPtr;

// One row of the file-type table: the type (first character in the high byte), the short and the
// long extension (empty when the row has none).
struct WPMacMapRow {
    uint64_t type;
    wchar_t shortExt[9];
    wchar_t longExt[77];
};
// Ends with a row whose type is 0.
extern const WPMacMapRow wp_mac_map[];

// Derives the type from the extension of `name` (a file name or a path) unless `type` already
// holds a type of the table. Extensions compare ignoring case.
bool GetFileTypeFromExt(const TKVStringUTF8& name, unsigned int& type);
// The same, from the last component of the referenced file's path.
bool GetFileTypeFromExt(const FSRef& file, unsigned int& type);
// The long or short extension of the first row of `type`, without a dot; empty when none.
TKVStringUTF8 GetExtFromFileType(const unsigned int& type, bool longForm);

// ---- file dialogs ----

// The remembered folder of one kind of file dialog, kept by the preferences.
class IFileDialogLocations {
public:
    virtual ~IFileDialogLocations() = default;
    virtual std::wstring get() = 0;
    virtual void set(const std::wstring& folder) = 0;
    virtual std::string dataSource() = 0;
};

namespace Vimbo::Tessary::Utility {

// What a file dialog is asked and what it answers. The panel itself belongs to the user-interface
// framework; the classic entry points only fill the request and read the answer.
struct FileDialogRequest {
    bool save = false;
    std::vector<unsigned int> types;  // offered types, no duplicates
    unsigned int defaultType = 0;
    std::wstring title;
    std::wstring fileName;
    std::wstring location;  // folder, ends with "/"
    std::string dataSource;
};

struct FileDialogAnswer {
    bool accepted = false;
    std::wstring location;  // the chosen folder, ends with "/"
    std::wstring fileName;
    unsigned int type = 0;  // open: the chosen file's type (0 when unknown)
};

class IFileDialogRunner {
public:
    virtual ~IFileDialogRunner() = default;
    virtual FileDialogAnswer run(const FileDialogRequest& request) = 0;
};

// The headless runner: answers queued by a test or script, in order; cancels when none is queued.
// Keeps every request it was shown.
class HeadlessFileDialogs : public IFileDialogRunner {
public:
    FileDialogAnswer run(const FileDialogRequest& request) override;
    void queue(const FileDialogAnswer& answer) { mAnswers.push_back(answer); }
    const std::vector<FileDialogRequest>& requests() const { return mRequests; }
    void clear() {
        mAnswers.clear();
        mRequests.clear();
    }

private:
    std::deque<FileDialogAnswer> mAnswers;
    std::vector<FileDialogRequest> mRequests;
};

// Installs the runner (null restores the process's headless runner); returns the previous one.
IFileDialogRunner* SetFileDialogRunner(IFileDialogRunner* runner);
HeadlessFileDialogs& GetHeadlessFileDialogs();

// The two questions the switches ask of higher layers: whether the user's cancel keys are
// waiting, and whether an edition feature is on. Defaults: no, and no.
void SetUserCancelProbe(bool (*probe)());
void SetFeatureProbe(bool (*enabled)(const char* feature));

}  // namespace Vimbo::Tessary::Utility

bool POpenFileDialogEx(TKVStringUTF8& path, unsigned int& type, const TKVStringUTF8& prompt, int count,
                       const unsigned int* types, IFileDialogLocations& locations);
bool PSaveFileDialogEx(TKVStringUTF8& path, const TKVStringUTF8& prompt, const TKVStringUTF8& defaultName,
                       unsigned int type, IFileDialogLocations& locations);

// ---- cancel test and alerts switch ----
extern unsigned char aborted;
extern unsigned char noalerts;
bool test_abort();
bool NoAlerts();
void SetNoAlerts(bool on);

// ---- resource and dialog remnants ----
void DestroyResourceAndHandle(char** handle);
OpaqueDialogPtr* GetCarbonDialog(short id, unsigned char* title, OpaqueWindowPtr* behind);
bool GetModalEvent(unsigned short mask, EventRecord* event, int flags);
void EmbeddedGetDialogItem(OpaqueDialogPtr* dialog, short item, short* kind, char*** handle, Rect* box);
void HiliteDefault(OpaqueDialogPtr* dialog);
