#include <QApplication>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>

#include "binding/framework/answers.h"
#include "backend.h"

namespace quorvel {
namespace {

constexpr int kProgressRange = 1000;
constexpr int kBusyFirst = 300;
constexpr int kBusyLast = 307;

class QtBackend : public Backend {
public:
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
