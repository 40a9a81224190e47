#include "desktop/file_dialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdlib>
#include <deque>
#include <fstream>
#include <string>

#include "document/items.h"
#include "formats/file_dialog.h"
#include "formats/native_file_types.h"
#include "platform/kv_string.h"
#include "platform/string_table.h"
#include "view/doc_window.h"
#include "view/edit_area.h"

namespace Vimbo::Tessary::Desktop {

namespace {

using Framework::FileOpenDialog;
using Framework::FileSaveDialog;

struct SaveTypeRow {
    int16_t code;
    uint32_t type;
    const char* extension;  // with its dot
    const char* label;
};

constexpr uint32_t fourChars(const char (&s)[5]) {
    return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8 | uint8_t(s[3]);
}

constexpr SaveTypeRow kSaveTypeRows[] = {
#define TESSARY_FILE_DIALOG_ROW(code, type, ext, name) {code, fourChars(type), ext, name + 3},
    TESSARY_SAVE_TYPES(TESSARY_FILE_DIALOG_ROW)
#undef TESSARY_FILE_DIALOG_ROW
};

// By the type itself: the frame-stack movie has a row but no save type of its own.
const SaveTypeRow* rowOfType(uint32_t type) {
    for (const SaveTypeRow& row : kSaveTypeRows)
        if (row.type == type) return &row;
    return nullptr;
}

QString filterOf(const SaveTypeRow& row) {
    return QString::fromUtf8(row.label) + QStringLiteral(" (*") + QString::fromUtf8(row.extension) + QStringLiteral(")");
}

std::string envText(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The dialogs answer from the answer file where nobody could answer a real one.
bool scriptedDialogs() {
    return QGuiApplication::platformName() == QStringLiteral("offscreen") ||
           envText("TESSARY_QUORVEL_BACKEND") == "scripted";
}

void logLine(const std::string& line) {
    const std::string path = envText("TESSARY_QUORVEL_LOG");
    if (path.empty()) return;
    std::ofstream out(path, std::ios::app);
    out << line << '\n';
}

// The scripted answers, read once; an empty answer is a cancel.
bool nextScriptedAnswer(std::string& answer) {
    static std::deque<std::string> answers;
    static bool loaded = false;
    if (!loaded) {
        loaded = true;
        if (std::ifstream in(envText("TESSARY_FILE_DIALOG_ANSWERS")); in)
            for (std::string line; std::getline(in, line);) answers.push_back(line);
    }
    if (answers.empty()) return false;
    answer = answers.front();
    answers.pop_front();
    return !answer.empty();
}

std::wstring wide(const QString& text) { return text.toStdWString(); }

// The type the chosen name's extension stands for among the offered types, else 0.
uint32_t offeredTypeOfName(const FileSaveDialog& dialog, const QString& path) {
    const QString suffix = QStringLiteral(".") + QFileInfo(path).suffix().toLower();
    for (uint32_t type : dialog.getTypes())
        if (const SaveTypeRow* row = rowOfType(type); row && suffix == QLatin1String(row->extension)) return type;
    return 0;
}

void takeSaveAnswer(FileSaveDialog& dialog, const QString& path, uint32_t filterType) {
    const QFileInfo info(path);
    const uint32_t byName = offeredTypeOfName(dialog, path);
    if (byName) dialog.setDefault(byName);
    else if (filterType) dialog.setDefault(filterType);
    dialog.setFileName(wide(info.fileName()));
    dialog.setLocation(wide(info.absolutePath()));
}

// The Open dialog's filters: one for every offered type, all of them together first, then all files.
QString openFilters(const FileOpenDialog& dialog) {
    QStringList filters;
    QStringList patterns;
    for (uint32_t type : dialog.getTypes()) {
        const SaveTypeRow* row = rowOfType(type);
        if (!row) continue;
        filters << filterOf(*row);
        patterns << QStringLiteral("*") + QString::fromUtf8(row->extension);
    }
    patterns.removeDuplicates();
    if (!patterns.isEmpty()) filters.prepend(QStringLiteral("Images (") + patterns.join(QLatin1Char(' ')) + QStringLiteral(")"));
    filters << QStringLiteral("All files (*)");
    return filters.join(QStringLiteral(";;"));
}

bool runOpen(FileOpenDialog& dialog) {
    if (scriptedDialogs()) {
        std::string answer;
        const bool chosen = nextScriptedAnswer(answer);
        // The offered types go to the log too: nobody sees the dialog's list otherwise.
        logLine(std::string("FileOpenDialog ") + TKVStringUTF8(dialog.getTitle()).GetUTF8() + " [" +
                (dialog.isPickFolder() ? std::string() : openFilters(dialog).toStdString()) + "] -> " +
                (chosen ? answer : "cancel"));
        if (!chosen) return false;
        dialog.chosenPathsDirect().push_back(static_cast<std::wstring>(TKVStringUTF8(answer)));
        return true;
    }
    const QString title = QString::fromStdWString(dialog.getTitle());
    const QString folder = QString::fromStdWString(dialog.getLocation());
    if (dialog.isPickFolder()) {
        const QString chosen = QFileDialog::getExistingDirectory(nullptr, title, folder);
        if (chosen.isEmpty()) return false;
        dialog.chosenPathsDirect().push_back(wide(chosen));
        return true;
    }
    const QString filter = openFilters(dialog);
    QStringList chosen;
    if (dialog.getAllowSeveral()) {
        chosen = QFileDialog::getOpenFileNames(nullptr, title, folder, filter);
    } else {
        const QString one = QFileDialog::getOpenFileName(nullptr, title, folder, filter);
        if (!one.isEmpty()) chosen << one;
    }
    for (const QString& path : chosen) dialog.chosenPathsDirect().push_back(wide(path));
    return !chosen.isEmpty();
}

bool runSave(FileSaveDialog& dialog) {
    if (scriptedDialogs()) {
        std::string answer;
        const bool chosen = nextScriptedAnswer(answer);
        logLine(std::string("FileSaveDialog ") + TKVStringUTF8(dialog.getTitle()).GetUTF8() + " -> " + (chosen ? answer : "cancel"));
        if (!chosen) return false;
        takeSaveAnswer(dialog, QString::fromStdString(answer), 0);
        return true;
    }
    QStringList filters;
    std::vector<uint32_t> filterTypes;
    QString selected;
    for (uint32_t type : dialog.getTypes()) {
        const SaveTypeRow* row = rowOfType(type);
        if (!row) continue;
        filters << filterOf(*row);
        filterTypes.push_back(type);
        if (type == dialog.getDefault()) selected = filters.back();
    }
    QString folder = QString::fromStdWString(dialog.getLocation());
    if (!dialog.getFileName().empty()) {
        if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
        folder += QString::fromStdWString(dialog.getFileName());
    }
    const QString path = QFileDialog::getSaveFileName(nullptr, QString::fromStdWString(dialog.getTitle()), folder,
                                                      filters.join(QStringLiteral(";;")), &selected);
    if (path.isEmpty()) return false;
    uint32_t filterType = 0;
    for (qsizetype i = 0; i < filters.size(); ++i)
        if (filters[i] == selected) filterType = filterTypes[static_cast<size_t>(i)];
    takeSaveAnswer(dialog, path, filterType);
    return true;
}

std::wstring titleText(const std::string& key) {
    const std::wstring combined = static_cast<std::wstring>(TKVStringUTF8(key));
    if (key.find('|') == std::string::npos) return combined;
    const std::wstring text = Utility::String::Table::instance()->getString(combined, '|');
    return text.empty() ? combined : text;
}

}  // namespace

void InstallFileDialogs() {
    Framework::FileDialogBackEnd backEnd;
    backEnd.run_open = runOpen;
    backEnd.run_save = runSave;
    backEnd.text = titleText;
    Framework::SetFileDialogBackEnd(backEnd);

    // The window names its document's file, so the window system can offer it.
    FileTypeWindowHost types = GetFileTypeWindowHost();
    types.setWindowProxyCreatorAndType = [](Document::DocWindow* window, uint32_t, uint32_t) {
        auto* native = window ? static_cast<QWidget*>(window->GetWindowRef()) : nullptr;
        Document::EditArea* area = window ? window->GetEditArea() : nullptr;
        if (!native || !area) return;
        canvas& doc = area->GetCanvas();
        native->setWindowFilePath(doc.has_file ? QString::fromStdString(doc.getFullPathPOSIX()) : QString());
    };
    SetFileTypeWindowHost(types);
}

}  // namespace Vimbo::Tessary::Desktop
