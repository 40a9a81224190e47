#pragma once
// The framework's dialogs and palettes over live layouts, the same for both back ends; only
// their views differ.
#include <QString>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "backend.h"
#include "binding/bound_interfaces.h"
#include "binding/framework/framework.h"
#include "controls.h"
#include "layout.h"

class QEventLoop;

namespace quorvel {

class Dialogs;

class Dialog : public FW::IDialog {
public:
    Dialog(Dialogs& owner, std::unique_ptr<Form> form);
    ~Dialog() override;

    int RunModal() override;
    void ShowSemiModal(std::function<void()> onOk, std::function<void()> onCancel) override;
    void Hide() override;
    void Reset() override;
    void EnableConfirmButton(bool enable) override;
    void Release() override;

    Form& form() { return *mForm; }
    FormView& view() { return *mView; }
    bool running() const { return mLoop != nullptr; }
    // Answers the dialog as its OK (1) or Cancel (0) button would.
    void finish(int answer);

private:
    Dialogs& mOwner;
    std::unique_ptr<Form> mForm;
    std::unique_ptr<FormView> mView;
    QEventLoop* mLoop = nullptr;
    int mAnswer = 0;
    std::function<void()> mOnOk, mOnCancel;
};

// Every dialog made and not yet released, newest last; placeholders filled by name wait here for
// the dialogs made after the call.
class Dialogs {
public:
    Dialogs(Backend& backend, FW::ICombinedServices* services, LayoutLibrary& layouts)
        : mBackend(backend), mServices(services), mLayouts(layouts) {}
    ~Dialogs();

    // Null (and a log line) when the layout cannot be read.
    Dialog* create(const std::string& name);
    void release(Dialog* dialog);
    bool loadIntoPlaceholder(const std::string& placeholder, const std::string& layout);

    // The newest dialog with that title (any when empty) that is showing.
    Dialog* findShown(const QString& title) const;
    const std::vector<Dialog*>& all() const { return mDialogs; }
    Backend& backend() { return mBackend; }

private:
    Backend& mBackend;
    FW::ICombinedServices* mServices;
    LayoutLibrary& mLayouts;
    std::vector<Dialog*> mDialogs;
    std::map<QString, std::shared_ptr<const Layout>> mPlaced;
};

// A boolean source of the framework's own, read and set by the program as text ("1", "0").
class VisibilitySource : public DB::IDataSourceSerializable {
public:
    explicit VisibilitySource(std::string name) : mName(std::move(name)) {}
    ~VisibilitySource() override;

    void registerForChangeNotifications(DB::IDataListener* listener, bool notifyNow) override;
    void unregisterForChangeNotifications(DB::IDataListener* listener) override;
    void registerForHasChangedNotifications(DB::IDataListener* listener, bool notifyNow) override {
        registerForChangeNotifications(listener, notifyNow);
    }
    void notify(const DB::IDataListener* originator) const override;
    const DB::ByteString& getName() const override { return mName; }
    void initialize() override {}
    void finalize() override {}
    void toString(DB::WideString& text) override { text = mValue ? L"1" : L"0"; }
    void fromString(const DB::WideString& text) override;
    bool isSerializable() const override { return true; }

    bool value() const { return mValue; }
    void set(bool value);
    // Told of every change, whoever made it.
    std::function<void(bool)> onChange;

private:
    std::string mName;
    bool mValue = false;
    std::vector<DB::IDataListener*> mListeners;
};

// Palettes by panel key: a window with the panel's layout (or an empty one) and its visibility.
class Palettes {
public:
    Palettes(Backend& backend, FW::ICombinedServices* services, LayoutLibrary& layouts)
        : mBackend(backend), mServices(services), mLayouts(layouts) {}
    ~Palettes();

    bool isKnown(const std::string& key) const;
    bool visible(const std::string& key) const;
    void show(const std::string& key, bool shown);
    bool toggle(const std::string& key);
    VisibilitySource* visibilitySource(const std::string& key);
    // The palette's form and view, made on first use; null when the key names no panel.
    Form* form(const std::string& key);
    FormView* view(const std::string& key);
    void refreshAll();

    // The layout name of a panel key ("Panel|Layers" gives "Panels/Layers").
    static QString layoutName(const std::string& key);

private:
    struct Palette {
        std::unique_ptr<VisibilitySource> visibility;
        std::unique_ptr<Form> form;
        std::unique_ptr<FormView> view;
    };
    Palette* get(const std::string& key);

    Backend& mBackend;
    FW::ICombinedServices* mServices;
    LayoutLibrary& mLayouts;
    std::map<std::string, Palette> mPalettes;
};

// A layout problem goes to the call log and the program's log.
void LogProblem(FW::ICombinedServices* services, const QString& text);

}  // namespace quorvel
