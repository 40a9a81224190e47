#pragma once
// Qt widgets for a live layout: one widget per control, refreshed from its control when the
// source changes, and handing the user's edits to it.
#include <QWidget>

#include "controls.h"

class QBoxLayout;

namespace quorvel {

class FormWidget : public QWidget {
public:
    explicit FormWidget(Form& form, QWidget* parent = nullptr);
    ~FormWidget() override { mForm.placed = nullptr; }

private:
    void fill(QBoxLayout* box, const LayoutNode& node);
    QWidget* make(const LayoutNode& node);
    QWidget* makeControl(Control& control);
    Form& mForm;
    std::map<const LayoutNode*, QWidget*> mPlaceholders;
};

}  // namespace quorvel
