#pragma once
// The bound side of a layout, shared by both back ends: each widget of a layout becomes a
// control that listens to its named source (or list, or raises its event) through the facade.
// Values cross as text; a change the control itself made is not echoed back to it. A control
// whose source is missing or of the wrong kind is disabled and says why.
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "binding/bound_interfaces.h"
#include "binding/event.h"
#include "layout.h"

namespace Vimbo::Tessary::Framework {
class ICombinedServices;
}

namespace quorvel {

namespace DB = Vimbo::Tessary::DataBinding;
namespace FW = Vimbo::Tessary::Framework;

class Form;

class Control : public DB::IDataListener, public DB::IEventResponder, public DB::IEventSender {
public:
    Control(Form& form, const LayoutNode& node);
    ~Control() override;
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    Kind kind() const { return mNode.kind; }
    const LayoutNode& node() const { return mNode; }
    // The source (or, for a button, the event) the control is bound to.
    const QString& boundName() const { return mBound; }
    bool enabled() const { return mProblem.isEmpty() && mEnabled; }
    const QString& problem() const { return mProblem; }

    // The value as text (a label without a source shows its own text).
    QString text() const;
    // A user's edit: false when the control is disabled or the source refuses the text.
    bool setText(const QString& text);
    // Number forms of the value for sliders and colour wells (0 when the text is no number).
    double number() const;

    // Lists, pop-ups and trees.
    QStringList items() const;
    bool itemEnabled(int index) const;
    long selected() const;  // -1 for none
    bool select(long index);

    // Buttons: raises the bound event.
    void fire();

    // Called after the control's value, items or state changed from outside.
    std::function<void()> changed;
    // Re-reads the source; returns whether anything is bound.
    void refresh();

    // DB::IDataListener
    void onSourceChanged(const DB::IDataSource* source) override;
    // DB::IEventResponder: the list's property-changed event.
    const DB::ByteString& getName() const override { return mResponderName; }
    void onEvent(const DB::IEvent* event, const DB::IEventSender* sender, const DB::IEventArguments* arguments) override;
    void registerAsSubscriber(DB::IEvent*) override {}
    void unregisterAsSubscriber(DB::IEvent* event) override {
        if (event == mListEvent) mListEvent = nullptr;
    }

private:
    void bind();
    void disable(const QString& why);
    DB::IDataSourceSerializable* serial() const;
    DB::IListDataSource* list() const;
    void tell() {
        if (changed) changed();
    }

    Form& mForm;
    const LayoutNode& mNode;
    QString mBound;
    QString mProblem;
    bool mEnabled = true;
    bool mSetting = false;
    double mScale = 1.0;
    FW::IDataFormatter* mFormatter = nullptr;
    DB::IEvent* mListEvent = nullptr;
    DB::EventClick mClick;
    DB::ByteString mResponderName;
};

// One layout made live: its controls in layout order, found by node or by bound name.
class Form {
public:
    Form(FW::ICombinedServices* services, std::shared_ptr<const Layout> layout);
    ~Form();
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    FW::ICombinedServices* services() const { return mServices; }
    const Layout& layout() const { return *mLayout; }
    const QString& title() const { return mLayout->title; }

    Control* controlOf(const LayoutNode* node) const;
    // The first control bound to the name (a source or event name, or the node's name attribute).
    Control* find(const QString& name) const;
    const std::vector<std::unique_ptr<Control>>& controls() const { return mControls; }

    // Sets the value of the control bound to `name` as the user would; false when none takes it.
    bool setValue(const QString& name, const QString& text);
    // Raises the event of the button bound to `name`; false when there is none.
    bool fireEvent(const QString& name);
    // Re-reads every source.
    void refresh();

    // Fills a placeholder of this form with another layout's widgets; false when it has no such
    // placeholder. `placed` is told so a view can rebuild the placeholder.
    bool fillPlaceholder(const QString& placeholder, std::shared_ptr<const Layout> contents);
    std::function<void(const LayoutNode* placeholder)> placed;
    // What a placeholder shows: the layout put there at run time, or its own children.
    const LayoutNode& contentsOf(const LayoutNode& placeholder) const;

private:
    void build(const LayoutNode& node, std::vector<Control*>* made);
    const LayoutNode* findPlaceholder(const LayoutNode& node, const QString& name) const;

    FW::ICombinedServices* mServices;
    std::shared_ptr<const Layout> mLayout;
    std::vector<std::unique_ptr<Control>> mControls;
    std::map<const LayoutNode*, Control*> mByNode;
    struct Placed {
        std::shared_ptr<const Layout> layout;
        std::vector<Control*> controls;
    };
    std::map<const LayoutNode*, Placed> mPlaced;
};

QString ToQ(const std::wstring& text);
std::wstring ToW(const QString& text);

}  // namespace quorvel
