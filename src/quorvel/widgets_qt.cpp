#include "widgets_qt.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "binding/framework/services.h"

namespace quorvel {

namespace {

constexpr int kSliderDefaultMax = 100;
constexpr int kColourWellSide = 24;
constexpr int kImageSide = 64;

void setStyleColour(QPushButton* well, double value) {
    const auto rgb = static_cast<unsigned int>(value);
    well->setStyleSheet(QStringLiteral("background-color: %1").arg(QColor::fromRgb(rgb & 0xFFFFFF).name()));
}

// Keeps a widget in step with its control; the control outlives none of its widgets' signals
// because the form's widgets are destroyed with the view before the form.
template <class W>
void follow(Control& control, W* widget, std::function<void()> update) {
    update();
    widget->setEnabled(control.enabled());
    if (!control.enabled()) widget->setToolTip(control.problem());
    control.changed = std::move(update);
}

}  // namespace

FormWidget::FormWidget(Form& form, QWidget* parent) : QWidget(parent), mForm(form) {
    auto* box = new QVBoxLayout(this);
    fill(box, form.layout().root);
    form.placed = [this](const LayoutNode* placeholder) {
        auto it = mPlaceholders.find(placeholder);
        if (it == mPlaceholders.end()) return;
        QWidget* holder = it->second;
        for (QWidget* child : holder->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) delete child;
        delete holder->layout();
        auto* inner = new QVBoxLayout(holder);
        inner->setContentsMargins(0, 0, 0, 0);
        fill(inner, mForm.contentsOf(*placeholder));
    };
}

void FormWidget::fill(QBoxLayout* box, const LayoutNode& node) {
    for (const LayoutNode& child : node.children)
        if (QWidget* w = make(child)) box->addWidget(w);
}

QWidget* FormWidget::make(const LayoutNode& node) {
    switch (node.kind) {
    case Kind::Row:
    case Kind::Column: {
        auto* w = new QWidget;
        QBoxLayout* box = node.kind == Kind::Row ? static_cast<QBoxLayout*>(new QHBoxLayout(w))
                                                 : static_cast<QBoxLayout*>(new QVBoxLayout(w));
        box->setContentsMargins(0, 0, 0, 0);
        fill(box, node);
        return w;
    }
    case Kind::Placeholder: {
        auto* w = new QWidget;
        w->setObjectName(node.attribute(QStringLiteral("name")));
        auto* box = new QVBoxLayout(w);
        box->setContentsMargins(0, 0, 0, 0);
        mPlaceholders[&node] = w;
        fill(box, mForm.contentsOf(node));
        return w;
    }
    default: break;
    }
    Control* control = mForm.controlOf(&node);
    return control ? makeControl(*control) : nullptr;
}

QWidget* FormWidget::makeControl(Control& c) {
    const LayoutNode& node = c.node();
    const QString caption = node.attribute(QStringLiteral("text"));
    QWidget* result = nullptr;
    switch (node.kind) {
    case Kind::Label: {
        auto* w = new QLabel;
        follow(c, w, [&c, w] { w->setText(c.text()); });
        result = w;
        break;
    }
    case Kind::Field: {
        auto* w = new QLineEdit;
        follow(c, w, [&c, w] {
            if (!w->hasFocus() || !w->isModified()) w->setText(c.text());
        });
        QObject::connect(w, &QLineEdit::editingFinished, w, [&c, w] {
            if (!w->isModified()) return;
            w->setModified(false);
            if (!c.setText(w->text())) w->setText(c.text());
        });
        result = w;
        break;
    }
    case Kind::Slider: {
        auto* w = new QSlider(Qt::Horizontal);
        w->setRange(node.attribute(QStringLiteral("min"), QStringLiteral("0")).toInt(),
                    node.attribute(QStringLiteral("max"), QString::number(kSliderDefaultMax)).toInt());
        follow(c, w, [&c, w] {
            const QSignalBlocker quiet(w);
            w->setValue(static_cast<int>(c.number()));
        });
        QObject::connect(w, &QSlider::valueChanged, w, [&c](int v) { c.setText(QString::number(v)); });
        result = w;
        break;
    }
    case Kind::CheckBox: {
        auto* w = new QCheckBox(caption);
        follow(c, w, [&c, w] {
            const QSignalBlocker quiet(w);
            const QString t = c.text();
            w->setChecked(t == QLatin1String("1") || t == QLatin1String("true"));
        });
        QObject::connect(w, &QCheckBox::toggled, w, [&c](bool on) { c.setText(on ? QStringLiteral("1") : QStringLiteral("0")); });
        result = w;
        break;
    }
    case Kind::Radios: {
        auto* w = new QWidget;
        auto* box = new QVBoxLayout(w);
        box->setContentsMargins(0, 0, 0, 0);
        auto* group = new QButtonGroup(w);
        std::vector<std::pair<QRadioButton*, QString>> buttons;
        for (const LayoutNode& r : node.children) {
            auto* b = new QRadioButton(r.attribute(QStringLiteral("text")));
            box->addWidget(b);
            group->addButton(b);
            const QString value = r.attribute(QStringLiteral("value"));
            buttons.emplace_back(b, value);
            QObject::connect(b, &QRadioButton::toggled, b, [&c, value](bool on) {
                if (on) c.setText(value);
            });
        }
        follow(c, w, [&c, buttons] {
            const QString t = c.text();
            for (const auto& [b, value] : buttons) {
                const QSignalBlocker quiet(b);
                b->setChecked(value == t);
            }
        });
        result = w;
        break;
    }
    case Kind::Popup: {
        auto* w = new QComboBox;
        follow(c, w, [&c, w] {
            const QSignalBlocker quiet(w);
            w->clear();
            w->addItems(c.items());
            w->setCurrentIndex(static_cast<int>(c.selected()));
        });
        QObject::connect(w, &QComboBox::currentIndexChanged, w, [&c](int i) { c.select(i); });
        result = w;
        break;
    }
    case Kind::List: {
        auto* w = new QListWidget;
        follow(c, w, [&c, w] {
            const QSignalBlocker quiet(w);
            w->clear();
            const QStringList items = c.items();
            for (int i = 0; i < items.size(); ++i) {
                auto* item = new QListWidgetItem(items[i], w);
                if (!c.itemEnabled(i)) item->setFlags(item->flags() & ~Qt::ItemIsEnabled);
            }
            w->setCurrentRow(static_cast<int>(c.selected()));
        });
        QObject::connect(w, &QListWidget::currentRowChanged, w, [&c](int i) { c.select(i); });
        result = w;
        break;
    }
    case Kind::Tree: {
        // Items nest by their leading tab characters.
        auto* w = new QTreeWidget;
        w->setHeaderHidden(true);
        follow(c, w, [&c, w] {
            const QSignalBlocker quiet(w);
            w->clear();
            std::vector<QTreeWidgetItem*> parents;
            const QStringList items = c.items();
            QTreeWidgetItem* current = nullptr;
            for (int i = 0; i < items.size(); ++i) {
                int depth = 0;
                while (depth < items[i].size() && items[i][depth] == QLatin1Char('\t')) ++depth;
                parents.resize(std::min<std::size_t>(parents.size(), depth));
                auto* item = parents.empty() ? new QTreeWidgetItem(w) : new QTreeWidgetItem(parents.back());
                item->setText(0, items[i].mid(depth));
                item->setData(0, Qt::UserRole, i);
                parents.push_back(item);
                if (i == c.selected()) current = item;
            }
            w->expandAll();
            w->setCurrentItem(current);
        });
        QObject::connect(w, &QTreeWidget::currentItemChanged, w, [&c](QTreeWidgetItem* item) {
            if (item) c.select(item->data(0, Qt::UserRole).toInt());
        });
        result = w;
        break;
    }
    case Kind::Button: {
        auto* w = new QPushButton(caption);
        w->setEnabled(c.enabled());
        QObject::connect(w, &QPushButton::clicked, w, [&c] { c.fire(); });
        result = w;
        break;
    }
    case Kind::Image: {
        auto* w = new QLabel;
        w->setMinimumSize(kImageSide, kImageSide);
        follow(c, w, [&c, w] {
            QPixmap picture(c.text());
            if (picture.isNull())
                w->setText(QStringLiteral("(no image)"));
            else
                w->setPixmap(picture);
        });
        result = w;
        break;
    }
    case Kind::Colour: {
        auto* w = new QPushButton;
        w->setFixedSize(kColourWellSide, kColourWellSide);
        follow(c, w, [&c, w] { setStyleColour(w, c.number()); });
        QObject::connect(w, &QPushButton::clicked, w, [this, &c] {
            auto colour = static_cast<unsigned int>(c.number());
            if (mForm.services() && mForm.services()->chooseColorDialog(colour)) c.setText(QString::number(colour));
        });
        result = w;
        break;
    }
    default: return nullptr;
    }
    result->setObjectName(c.boundName());
    return result;
}

}  // namespace quorvel
