#include <algorithm>

#include "binding/framework/services.h"
#include "ui_objects.h"

namespace quorvel {

// ---- VisibilitySource ----

VisibilitySource::~VisibilitySource() {
    std::vector<DB::IDataListener*> listeners;
    listeners.swap(mListeners);
    for (DB::IDataListener* l : listeners) l->setDataSource(nullptr);
}

void VisibilitySource::registerForChangeNotifications(DB::IDataListener* listener, bool notifyNow) {
    if (!listener) return;
    listener->setDataSource(this);
    mListeners.push_back(listener);
    if (notifyNow) listener->onSourceChanged(this);
}

void VisibilitySource::unregisterForChangeNotifications(DB::IDataListener* listener) {
    if (listener && listener->getDataSource() == this) listener->setDataSource(nullptr);
    std::erase(mListeners, listener);
}

void VisibilitySource::notify(const DB::IDataListener* originator) const {
    const std::vector<DB::IDataListener*> copy = mListeners;
    for (DB::IDataListener* l : copy)
        if (l != originator && std::find(mListeners.begin(), mListeners.end(), l) != mListeners.end())
            l->onSourceChanged(this);
}

void VisibilitySource::fromString(const DB::WideString& text) {
    if (text == L"1" || text == L"true")
        set(true);
    else if (text == L"0" || text == L"false")
        set(false);
    else
        throw std::invalid_argument("a visibility is 1 or 0");
}

void VisibilitySource::set(bool value) {
    if (value == mValue) return;
    mValue = value;
    if (onChange) onChange(value);
    notify(nullptr);
}

// ---- Palettes ----

Palettes::~Palettes() {
    // Views first: they point into the forms.
    for (auto& [key, p] : mPalettes) p.view.reset();
}

QString Palettes::layoutName(const std::string& key) {
    const auto bar = key.find('|');
    return QStringLiteral("Panels/") + QString::fromStdString(bar == std::string::npos ? key : key.substr(bar + 1));
}

bool Palettes::isKnown(const std::string& key) const {
    return key.rfind("Panel|", 0) == 0 || mPalettes.count(key) != 0;
}

Palettes::Palette* Palettes::get(const std::string& key) {
    if (!isKnown(key)) return nullptr;
    auto it = mPalettes.find(key);
    if (it != mPalettes.end()) return &it->second;
    Palette& p = mPalettes[key];
    p.visibility = std::make_unique<VisibilitySource>("panel-visible:" + key);
    p.visibility->onChange = [this, key](bool shown) {
        Log(std::string("IPaletteManager: ") + key + (shown ? " shown" : " hidden"));
        if (FormView* v = view(key)) v->setShown(shown);
    };
    return &p;
}

Form* Palettes::form(const std::string& key) {
    Palette* p = get(key);
    if (!p) return nullptr;
    if (!p->form) {
        QString error;
        const QString name = layoutName(key);
        std::shared_ptr<const Layout> layout;
        if (!mLayouts.pathOf(name).isEmpty()) {
            layout = mLayouts.load(name, &error);
            if (!layout) LogProblem(mServices, error);
        }
        if (!layout) {
            // A panel without a layout of its own still opens, empty, under its name.
            auto empty = std::make_shared<Layout>();
            empty->name = name;
            empty->title = name.mid(7);
            layout = empty;
        }
        p->form = std::make_unique<Form>(mServices, layout);
    }
    return p->form.get();
}

FormView* Palettes::view(const std::string& key) {
    Palette* p = get(key);
    if (!p) return nullptr;
    if (!p->view) {
        Form* f = form(key);
        p->view = mBackend.makePanelView(*f, key);
        // The user closing the palette flips its visibility.
        p->view->answered = [this, key](int) {
            if (Palette* q = get(key)) q->visibility->set(false);
        };
    }
    return p->view.get();
}

bool Palettes::visible(const std::string& key) const {
    auto it = mPalettes.find(key);
    return it != mPalettes.end() && it->second.visibility->value();
}

void Palettes::show(const std::string& key, bool shown) {
    if (Palette* p = get(key)) p->visibility->set(shown);
}

bool Palettes::toggle(const std::string& key) {
    Palette* p = get(key);
    if (!p) return false;
    p->visibility->set(!p->visibility->value());
    return true;
}

VisibilitySource* Palettes::visibilitySource(const std::string& key) {
    Palette* p = get(key);
    return p ? p->visibility.get() : nullptr;
}

void Palettes::refreshAll() {
    for (auto& [key, p] : mPalettes)
        if (p.form) p.form->refresh();
}

}  // namespace quorvel
