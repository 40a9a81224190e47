#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QMainWindow>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QVBoxLayout>

#include "binding/framework/answers.h"
#include "backend.h"
#include "controls.h"
#include "widgets_qt.h"

namespace quorvel {
namespace {

constexpr int kProgressRange = 1000;
constexpr int kBusyFirst = 300;
constexpr int kBusyLast = 307;

// Tells its view when the user closes the window it watches.
class CloseWatch : public QObject {
public:
    explicit CloseWatch(FormView& view) : mView(view) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Close && mView.answered) mView.answered(0);
        return false;
    }

private:
    FormView& mView;
};

bool savePng(QWidget* widget, const QString& path) {
    widget->adjustSize();
    const QPixmap picture = widget->grab();
    const bool ok = !picture.isNull() && picture.save(path, "PNG");
    Log("quorvel: picture of \"" + widget->windowTitle().toStdString() + "\" to " + path.toStdString() + (ok ? "" : " failed"));
    return ok;
}

class QtDialogView : public FormView {
public:
    explicit QtDialogView(Form& form) {
        mDialog = new QDialog;
        mDialog->setWindowTitle(form.title());
        auto* box = new QVBoxLayout(mDialog);
        box->addWidget(new FormWidget(form));
        mButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        box->addWidget(mButtons);
        QObject::connect(mButtons, &QDialogButtonBox::accepted, mDialog, [this] {
            if (answered) answered(1);
        });
        QObject::connect(mButtons, &QDialogButtonBox::rejected, mDialog, [this] {
            if (answered) answered(0);
        });
        // Escape and the window's close box answer Cancel.
        QObject::connect(mDialog, &QDialog::rejected, mDialog, [this] {
            if (answered) answered(0);
        });
    }
    ~QtDialogView() override { delete mDialog; }
    void setShown(bool shown) override {
        if (shown) {
            mDialog->setWindowModality(Qt::ApplicationModal);
            mDialog->show();
        } else {
            const QSignalBlocker quiet(mDialog);
            mDialog->hide();
        }
    }
    bool shown() const override { return mDialog->isVisible(); }
    bool writePng(const QString& path) override { return savePng(mDialog, path); }
    void setConfirmEnabled(bool enable) override { mButtons->button(QDialogButtonBox::Ok)->setEnabled(enable); }

private:
    QDialog* mDialog;
    QDialogButtonBox* mButtons;
};

class QtPanelView : public FormView {
public:
    QtPanelView(Form& form, const std::string& key) : mWatch(*this) {
        QMainWindow* main = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if ((main = qobject_cast<QMainWindow*>(w))) break;
        auto* contents = new FormWidget(form);
        if (main) {
            auto* dock = new QDockWidget(form.title(), main);
            dock->setWidget(contents);
            main->addDockWidget(Qt::RightDockWidgetArea, dock);
            mWindow = dock;
        } else {
            mWindow = new QWidget(nullptr, Qt::Tool);
            auto* box = new QVBoxLayout(mWindow);
            box->addWidget(contents);
        }
        mWindow->setWindowTitle(form.title());
        mWindow->setObjectName(QString::fromStdString(key));
        mWindow->hide();
        mWindow->installEventFilter(&mWatch);
    }
    ~QtPanelView() override {
        mWindow->removeEventFilter(&mWatch);
        delete mWindow;
    }
    void setShown(bool shown) override { mWindow->setVisible(shown); }
    bool shown() const override { return mWindow->isVisible(); }
    bool writePng(const QString& path) override { return savePng(mWindow, path); }
    QWidget* window() { return mWindow; }

private:
    CloseWatch mWatch;
    QWidget* mWindow = nullptr;
};

class QtBackend : public Backend {
public:
    bool interactive() const override { return true; }
    int nextDialogAnswer() override { return 0; }
    std::unique_ptr<FormView> makeDialogView(Form& form) override { return std::make_unique<QtDialogView>(form); }
    std::unique_ptr<FormView> makePanelView(Form& form, const std::string& key) override {
        return std::make_unique<QtPanelView>(form, key);
    }

    ~QtBackend() override {
        delete mProgress;
        while (mCursorPushed) {
            QApplication::restoreOverrideCursor();
            --mCursorPushed;
        }
    }

    short Show(const std::wstring& text, int style) override {
        Log("IMessageBox::show " + std::to_string(style) + " " + Narrow(text));
        return ask(QString::fromStdWString(text), style);
    }

    short Prompt(const std::string& key, int style, const std::string (&)[3]) override {
        Log("IMessageBox::showPrompt " + key + " " + std::to_string(style));
        return ask(QString::fromStdString(key), style);
    }

    void ProgressShow(const std::wstring& title) override {
        if (!mProgress) {
            mProgress = new QProgressDialog();
            mProgress->setRange(0, kProgressRange);
            mProgress->setCancelButton(nullptr);
            mProgress->setMinimumDuration(0);
        }
        mProgress->setLabelText(QString::fromStdWString(title));
        mProgress->setValue(0);
        mProgress->show();
    }
    void ProgressFraction(float fraction) override {
        if (mProgress) mProgress->setValue(static_cast<int>(fraction * kProgressRange));
    }
    void ProgressTitle(const std::wstring& title) override {
        if (mProgress) mProgress->setLabelText(QString::fromStdWString(title));
    }
    void ProgressHide() override {
        if (mProgress) mProgress->hide();
    }

    void Cursor(int number) override {
        bool busy = number >= kBusyFirst && number <= kBusyLast;
        if (busy && !mCursorPushed) {
            QApplication::setOverrideCursor(Qt::BusyCursor);
            ++mCursorPushed;
        } else if (!busy && mCursorPushed) {
            QApplication::restoreOverrideCursor();
            --mCursorPushed;
        }
    }

private:
    static short ask(const QString& text, int style) {
        QMessageBox box;
        box.setText(text);
        const auto* row = Vimbo::Tessary::Framework::FindStyle(style);
        QAbstractButton* buttons[3] = {};
        for (int i = 0; i < 3; ++i) {
            const char* caption = row ? row->buttons[i] : (i == 0 ? "OK" : nullptr);
            if (caption) buttons[i] = box.addButton(QString::fromUtf8(caption), QMessageBox::AcceptRole);
        }
        box.setDefaultButton(static_cast<QPushButton*>(buttons[0]));
        box.exec();
        for (int i = 0; i < 3; ++i)
            if (buttons[i] && box.clickedButton() == buttons[i]) return static_cast<short>(i + 1);
        return Vimbo::Tessary::Framework::kDefaultAnswer;
    }

    QProgressDialog* mProgress = nullptr;
    int mCursorPushed = 0;
};

}  // namespace

std::unique_ptr<Backend> MakeQtBackend() { return std::make_unique<QtBackend>(); }

}  // namespace quorvel
