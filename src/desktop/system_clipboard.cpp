#include "desktop/system_clipboard.h"

#include <QClipboard>
#include <QKeyEvent>
#include <QGuiApplication>
#include <QMimeData>

#include <map>

#include "edit/pasteboard.h"
#include "scripting/playback.h"

namespace {

// Clipboard contents whose picture forms are made when first asked for.
class PromisedData : public QMimeData {
public:
    PromisedData(IPasteboard* board, std::vector<std::string> flavours) : board_(board), flavours_(std::move(flavours)) {}
    QStringList formats() const override {
        QStringList list;
        for (const std::string& f : flavours_) list << QString::fromStdString(f);
        return list;
    }
    bool hasFormat(const QString& mime) const override { return formats().contains(mime); }
    // Called by the board's put_flavor while the keeper delivers.
    void deliver(const std::string& flavour, const std::vector<uint8_t>& data) { cache_[flavour] = data; }
    bool delivered(const std::string& flavour) const { return cache_.count(flavour) != 0; }
    void keep(const std::string& flavour) const {
        if (!delivered(flavour)) MyPromiseKeeperCallback(board_, kPromisedItem, flavour);
    }
    const std::vector<std::string>& flavours() const { return flavours_; }

protected:
    QVariant retrieveData(const QString& mime, QMetaType type) const override {
        const std::string flavour = mime.toStdString();
        keep(flavour);
        auto it = cache_.find(flavour);
        if (it == cache_.end()) return QMimeData::retrieveData(mime, type);
        return QByteArray(reinterpret_cast<const char*>(it->second.data()), static_cast<qsizetype>(it->second.size()));
    }

private:
    IPasteboard* board_;
    std::vector<std::string> flavours_;
    mutable std::map<std::string, std::vector<uint8_t>> cache_;
};

class QtPasteboard : public IPasteboard {
public:
    QtPasteboard() {
        QObject::connect(clipboard(), &QClipboard::dataChanged, [this] {
            if (!setting_) modified_ = true;
        });
    }
    int synchronize() override {
        if (!modified_) return 0;
        modified_ = false;
        promised_ = nullptr;
        return clipboard()->ownsClipboard() ? kPasteboardModified | kPasteboardClientIsOwner : kPasteboardModified;
    }
    int clear() override {
        set(nullptr);
        return kPasteboardOk;
    }
    int promise(const std::vector<std::string>& flavours) override {
        auto* data = new PromisedData(this, flavours);
        set(data);
        promised_ = data;
        return kPasteboardOk;
    }
    int put_flavor(int, const std::string& flavour, const std::vector<uint8_t>& bytes) override {
        if (promised_ && clipboard()->mimeData() == promised_) {
            promised_->deliver(flavour, bytes);
            return kPasteboardOk;
        }
        auto* data = new QMimeData;
        const QByteArray raw(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
        if (flavour == kUTTypeUTF8PlainText) data->setText(QString::fromUtf8(raw));
        else data->setData(QString::fromStdString(flavour), raw);
        set(data);
        return kPasteboardOk;
    }
    int item_count() override { return clipboard()->mimeData() ? 1 : 0; }
    std::vector<std::string> flavors(int) override {
        std::vector<std::string> out;
        const QMimeData* data = clipboard()->mimeData();
        if (!data) return out;
        for (const QString& f : data->formats()) out.push_back(f.toStdString());
        if (data->hasText()) out.push_back(kUTTypeUTF8PlainText);
        return out;
    }
    bool copy_flavor_data(int, const std::string& flavour, std::vector<uint8_t>& out) override {
        const QMimeData* data = clipboard()->mimeData();
        if (!data) return false;
        QByteArray raw;
        if (flavour == kUTTypeUTF8PlainText) {
            if (!data->hasText()) return false;
            raw = data->text().toUtf8();
        } else {
            const QString mime = QString::fromStdString(flavour);
            if (!data->hasFormat(mime)) return false;
            raw = data->data(mime);
        }
        out.assign(raw.begin(), raw.end());
        return true;
    }
    void resolve_promises() override {
        if (!promised_ || clipboard()->mimeData() != promised_) return;
        for (const std::string& f : promised_->flavours()) promised_->keep(f);
    }

private:
    static QClipboard* clipboard() { return QGuiApplication::clipboard(); }
    void set(QMimeData* data) {
        setting_ = true;
        if (data) clipboard()->setMimeData(data);
        else clipboard()->clear();
        setting_ = false;
        if (!data) promised_ = nullptr;
    }

    bool modified_ = false;
    bool setting_ = false;
    PromisedData* promised_ = nullptr;
};

// Before a shortcut with the Control key (or F4) is handled, what other programs copied is taken
// in, so that Paste sees it; not while a script plays in full.
class ShortcutWatch : public QObject {
public:
    [[gnu::hot]] bool eventFilter(QObject* target, QEvent* event) override {
        if (event->type() == QEvent::ShortcutOverride) {
            auto* key = static_cast<QKeyEvent*>(event);
            const bool shortcut = (key->modifiers() & Qt::ControlModifier) || key->key() == Qt::Key_F4;
            if (shortcut && !key->isAutoRepeat() && !isFullPlayback() && GetPasteboard()) update_private_scrap();
        }
        return QObject::eventFilter(target, event);
    }
};

}  // namespace

IPasteboard* InstallSystemClipboard() {
    // Kept for the whole run: the clipboard's signals and promised contents refer to it.
    static QtPasteboard* board = nullptr;
    if (!board) {
        board = new QtPasteboard;
        // Coming back to the front, the program takes in what other programs copied meanwhile.
        QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, [](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive && GetPasteboard()) update_private_scrap();
        });
        qGuiApp->installEventFilter(new ShortcutWatch);
    }
    SetPasteboard(board);
    return board;
}
