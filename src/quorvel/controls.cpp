#include "controls.h"

#include <QColor>
#include <cmath>
#include <stdexcept>

#include "backend.h"
#include "binding/framework/services.h"

namespace quorvel {



QString ToQ(const std::wstring& text) { return QString::fromStdWString(text); }
std::wstring ToW(const QString& text) { return text.toStdWString(); }

namespace {

constexpr int kScaledDigits = 10;

bool needsSerializable(Kind kind) {
    switch (kind) {
    case Kind::Field:
    case Kind::Slider:
    case Kind::CheckBox:
    case Kind::Radios:
    case Kind::Image:
    case Kind::Colour: return true;
    default: return false;
    }
}

bool needsList(Kind kind) { return kind == Kind::Popup || kind == Kind::List || kind == Kind::Tree; }

bool isNumber(const QString& text) {
    bool ok = false;
    text.trimmed().toDouble(&ok);
    return ok;
}

bool isBoolText(const QString& text) {
    return text == QLatin1String("0") || text == QLatin1String("1") || text == QLatin1String("true") ||
           text == QLatin1String("false");
}

}  // namespace

Control::Control(Form& form, const LayoutNode& node) : mForm(form), mNode(node) {
    // A field of a fixed-point source shows its value divided by the scale ("65536": 16.16).
    bool isNumber = false;
    const double scale = node.attribute(QStringLiteral("scale")).toDouble(&isNumber);
    if (isNumber && scale > 0) mScale = scale;
    mBound = node.kind == Kind::Button ? node.attribute(QStringLiteral("event")) : node.attribute(QStringLiteral("source"));
    mResponderName = "quorvel:" + mBound.toStdString();
    bind();
}

Control::~Control() {
    if (mListEvent) mListEvent->unregisterForEvent(this, false);
    // The listener's own destructor leaves the source.
}

void Control::disable(const QString& why) {
    mProblem = why;
    Log("quorvel: " + mForm.title().toStdString() + ": " + why.toStdString());
}

void Control::bind() {
    FW::ICombinedServices* services = mForm.services();
    if (mNode.kind == Kind::Button) {
        if (mBound.isEmpty()) return;  // a button without an event only closes its dialog (ok, cancel)
        if (services) services->bind(mBound.toStdString(), &mClick);
        return;
    }
    if (mBound.isEmpty()) {
        if (needsSerializable(mNode.kind) || needsList(mNode.kind))
            disable(QStringLiteral("a <%1> without a source").arg(QLatin1String(KindName(mNode.kind))));
        return;
    }
    DB::IDataSource* source = services ? services->findDataSource(mBound.toStdString(), false) : nullptr;
    if (!source) {
        disable(QStringLiteral("no data source \"%1\"").arg(mBound));
        return;
    }
    if (needsList(mNode.kind)) {
        auto* items = dynamic_cast<DB::IListDataSource*>(source);
        if (!items) {
            disable(QStringLiteral("data source \"%1\" is not a list").arg(mBound));
            return;
        }
        source->registerForChangeNotifications(this, false);
        mListEvent = &items->PropertyChanged();
        mListEvent->registerForEvent(this);
        return;
    }
    auto* text = dynamic_cast<DB::IDataSourceSerializable*>(source);
    if (!text || !text->isSerializable()) {
        disable(QStringLiteral("data source \"%1\" has no text form").arg(mBound));
        return;
    }
    const QString formatterName = mNode.attribute(QStringLiteral("formatter"));
    if (!formatterName.isEmpty()) {
        DB::IDataSource* fs = services->findDataSource(formatterName.toStdString(), false);
        auto* holder = dynamic_cast<FW::IFormatterSource*>(fs);
        mFormatter = holder ? holder->formatter() : nullptr;
        if (!mFormatter) {
            disable(QStringLiteral("no formatter \"%1\"").arg(formatterName));
            return;
        }
    }
    std::wstring value;
    text->toString(value);
    const QString current = ToQ(value);
    const bool numeric = mNode.kind == Kind::Slider || mNode.kind == Kind::Colour;
    if ((numeric && !isNumber(current)) || (mNode.kind == Kind::CheckBox && !isBoolText(current))) {
        disable(QStringLiteral("data source \"%1\" holds \"%2\", not a value a <%3> shows")
                    .arg(mBound, current, QLatin1String(KindName(mNode.kind))));
        return;
    }
    source->registerForChangeNotifications(this, false);
}

DB::IDataSourceSerializable* Control::serial() const {
    return dynamic_cast<DB::IDataSourceSerializable*>(const_cast<Control*>(this)->getDataSource());
}

DB::IListDataSource* Control::list() const {
    return dynamic_cast<DB::IListDataSource*>(const_cast<Control*>(this)->getDataSource());
}

QString Control::text() const {
    if (mNode.kind == Kind::Label && mBound.isEmpty()) return mNode.attribute(QStringLiteral("text"));
    if (!mProblem.isEmpty()) return QString();
    if (needsList(mNode.kind)) {
        DB::IListDataSource* l = list();
        return l ? ToQ(l->getSelectedValue()) : QString();
    }
    DB::IDataSourceSerializable* s = serial();
    if (!s) return QString();
    if (mFormatter) return ToQ(mFormatter->represent(const_cast<Control*>(this)->getDataSource(), nullptr));
    std::wstring value;
    s->toString(value);
    if (mScale != 1.0) return QString::number(ToQ(value).toDouble() / mScale, 'g', kScaledDigits);
    return ToQ(value);
}

double Control::number() const { return text().trimmed().toDouble(); }

bool Control::setText(const QString& text) {
    if (!enabled()) return false;
    if (needsList(mNode.kind)) {
        DB::IListDataSource* l = list();
        if (!l) return false;
        mSetting = true;
        const bool ok = l->setSelectedValue(ToW(text));
        mSetting = false;
        return ok;
    }
    DB::IDataSourceSerializable* s = serial();
    if (!s) return false;
    bool ok = true;
    mSetting = true;
    try {
        if (mFormatter) {
            mFormatter->parse(ToW(text), s);
        } else if (mScale != 1.0) {
            bool isNumber = false;
            const double shown = text.trimmed().toDouble(&isNumber);
            if (!isNumber) throw std::invalid_argument("not a number");
            s->fromString(ToW(QString::number(std::llround(shown * mScale))));
        } else {
            s->fromString(ToW(text));
        }
    } catch (...) {
        ok = false;  // the source keeps its value; the widget shows it again
    }
    mSetting = false;
    if (!ok) {
        Log("quorvel: " + mForm.title().toStdString() + ": \"" + text.toStdString() + "\" refused by " + mBound.toStdString());
        tell();
    } else if (mFormatter || mScale != 1.0) {
        tell();  // the formatter or the scale may have rounded or limited what was typed
    }
    return ok;
}

QStringList Control::items() const {
    QStringList out;
    if (DB::IListDataSource* l = mProblem.isEmpty() ? list() : nullptr)
        for (DB::ListIndex i = 0; i < l->count(); ++i) out << ToQ(l->getValueAtIndex(i));
    return out;
}

bool Control::itemEnabled(int index) const {
    DB::IListDataSource* l = mProblem.isEmpty() ? list() : nullptr;
    return l && index >= 0 && l->getIsEnabledAtIndex(static_cast<DB::ListIndex>(index));
}

long Control::selected() const {
    DB::IListDataSource* l = mProblem.isEmpty() ? list() : nullptr;
    if (!l) return -1;
    const DB::ListIndex i = l->getSelectedIndex();
    return i == DB::kNoListIndex ? -1 : static_cast<long>(i);
}

bool Control::select(long index) {
    DB::IListDataSource* l = enabled() ? list() : nullptr;
    if (!l || index < 0 || static_cast<DB::ListIndex>(index) >= l->count()) return false;
    mSetting = true;
    const bool ok = l->setSelectedIndex(static_cast<DB::ListIndex>(index));
    mSetting = false;
    return ok;
}

void Control::fire() {
    if (mNode.kind != Kind::Button || !enabled()) return;
    Log("quorvel: event " + mBound.toStdString());
    mClick.fireEvent(this);
}

void Control::refresh() { tell(); }

void Control::onSourceChanged(const DB::IDataSource*) {
    if (!mSetting) tell();
}

void Control::onEvent(const DB::IEvent*, const DB::IEventSender*, const DB::IEventArguments*) {
    if (!mSetting) tell();
}

// ---- Form ----

Form::Form(FW::ICombinedServices* services, std::shared_ptr<const Layout> layout)
    : mServices(services), mLayout(std::move(layout)) {
    build(mLayout->root, nullptr);
}

Form::~Form() = default;

void Form::build(const LayoutNode& node, std::vector<Control*>* made) {
    for (const LayoutNode& child : node.children) {
        switch (child.kind) {
        case Kind::Row:
        case Kind::Column:
        case Kind::Placeholder: build(child, made); break;
        case Kind::Radio: break;  // part of its group
        default: {
            mControls.push_back(std::make_unique<Control>(*this, child));
            mByNode[&child] = mControls.back().get();
            if (made) made->push_back(mControls.back().get());
        }
        }
    }
}

Control* Form::controlOf(const LayoutNode* node) const {
    auto it = mByNode.find(node);
    return it == mByNode.end() ? nullptr : it->second;
}

Control* Form::find(const QString& name) const {
    for (const auto& c : mControls)
        if (c->boundName() == name || c->node().attribute(QStringLiteral("name")) == name) return c.get();
    return nullptr;
}

bool Form::setValue(const QString& name, const QString& text) {
    Control* c = find(name);
    if (!c) return false;
    if (c->kind() == Kind::List || c->kind() == Kind::Popup || c->kind() == Kind::Tree) {
        bool isIndex = false;
        const long index = text.toLong(&isIndex);
        const bool ok = isIndex ? c->select(index) : c->setText(text);
        if (ok) c->refresh();
        return ok;
    }
    const bool ok = c->setText(text);
    if (ok) c->refresh();  // the user's own widget shows what it typed; other views follow the source
    return ok;
}

bool Form::fireEvent(const QString& name) {
    for (const auto& c : mControls)
        if (c->kind() == Kind::Button && (c->boundName() == name || c->node().attribute(QStringLiteral("name")) == name)) {
            c->fire();
            return true;
        }
    return false;
}

void Form::refresh() {
    for (const auto& c : mControls) c->refresh();
}

const LayoutNode* Form::findPlaceholder(const LayoutNode& node, const QString& name) const {
    for (const LayoutNode& child : node.children) {
        if (child.kind == Kind::Placeholder && child.attribute(QStringLiteral("name")) == name) return &child;
        if (const LayoutNode* inner = findPlaceholder(contentsOf(child), name)) return inner;
    }
    return nullptr;
}

const LayoutNode& Form::contentsOf(const LayoutNode& placeholder) const {
    auto it = mPlaced.find(&placeholder);
    return it == mPlaced.end() ? placeholder : it->second.layout->root;
}

bool Form::fillPlaceholder(const QString& name, std::shared_ptr<const Layout> contents) {
    const LayoutNode* node = findPlaceholder(mLayout->root, name);
    if (!node || !contents) return false;
    auto old = mPlaced.find(node);
    if (old != mPlaced.end()) {
        for (Control* c : old->second.controls) {
            mByNode.erase(&c->node());
            std::erase_if(mControls, [c](const std::unique_ptr<Control>& p) { return p.get() == c; });
        }
        mPlaced.erase(old);
    } else {
        // Its own widgets give way to the new ones.
        std::vector<const LayoutNode*> own;
        std::vector<const LayoutNode*> walk{node};
        while (!walk.empty()) {
            const LayoutNode* n = walk.back();
            walk.pop_back();
            for (const LayoutNode& child : n->children) {
                own.push_back(&child);
                walk.push_back(&child);
            }
        }
        for (const LayoutNode* n : own) {
            Control* c = controlOf(n);
            if (!c) continue;
            mByNode.erase(n);
            std::erase_if(mControls, [c](const std::unique_ptr<Control>& p) { return p.get() == c; });
        }
    }
    Placed& placedHere = mPlaced[node];
    placedHere.layout = std::move(contents);
    build(placedHere.layout->root, &placedHere.controls);
    if (placed) placed(node);
    return true;
}

}  // namespace quorvel
