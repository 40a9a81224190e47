#include <QCoreApplication>
#include <QEventLoop>

#include "binding/framework/services.h"
#include "ui_objects.h"

namespace quorvel {

void LogProblem(FW::ICombinedServices* services, const QString& text) {
    Log("quorvel: " + text.toStdString());
    if (services) services->addLogLine(L"[quorvel] " + text.toStdWString());
}

Dialog::Dialog(Dialogs& owner, std::unique_ptr<Form> form) : mOwner(owner), mForm(std::move(form)) {
    mView = owner.backend().makeDialogView(*mForm);
    mView->answered = [this](int answer) { finish(answer); };
}

Dialog::~Dialog() {
    if (mLoop) mLoop->exit(0);
}

int Dialog::RunModal() {
    Log("IDialog::RunModal " + mForm->title().toStdString());
    mAnswer = 0;
    mView->setShown(true);
    if (mOwner.backend().interactive() && QCoreApplication::instance()) {
        QEventLoop loop;
        mLoop = &loop;
        // Bound sources and events keep working: the program's timers and the actions run here.
        mAnswer = loop.exec(QEventLoop::DialogExec);
        mLoop = nullptr;
    } else {
        mAnswer = mOwner.backend().nextDialogAnswer();
    }
    mView->setShown(false);
    Log("IDialog::RunModal " + mForm->title().toStdString() + " -> " + std::to_string(mAnswer));
    return mAnswer;
}

void Dialog::finish(int answer) {
    mAnswer = answer == 1 ? 1 : 0;
    if (mLoop) {
        mLoop->exit(mAnswer);
        return;
    }
    if (!mView->shown()) return;
    mView->setShown(false);
    // A semi-modal dialog calls its responder once it is hidden.
    auto responder = mAnswer == 1 ? mOnOk : mOnCancel;
    if (responder) responder();
}

void Dialog::ShowSemiModal(std::function<void()> onOk, std::function<void()> onCancel) {
    mOnOk = std::move(onOk);
    mOnCancel = std::move(onCancel);
    mView->setShown(true);
    if (!mOwner.backend().interactive()) finish(mOwner.backend().nextDialogAnswer());
}

void Dialog::Hide() {
    if (mLoop) mLoop->exit(0);
    mView->setShown(false);
}

void Dialog::Reset() { mForm->refresh(); }

void Dialog::EnableConfirmButton(bool enable) { mView->setConfirmEnabled(enable); }

void Dialog::Release() { mOwner.release(this); }

// ---- Dialogs ----

Dialogs::~Dialogs() {
    for (Dialog* d : mDialogs) delete d;
}

Dialog* Dialogs::create(const std::string& name) {
    QString error;
    auto layout = mLayouts.load(QString::fromStdString(name), &error);
    if (!layout) {
        LogProblem(mServices, error);
        return nullptr;
    }
    auto form = std::make_unique<Form>(mServices, layout);
    for (const auto& [placeholder, contents] : mPlaced) form->fillPlaceholder(placeholder, contents);
    auto* dialog = new Dialog(*this, std::move(form));
    mDialogs.push_back(dialog);
    return dialog;
}

void Dialogs::release(Dialog* dialog) {
    std::erase(mDialogs, dialog);
    delete dialog;
}

bool Dialogs::loadIntoPlaceholder(const std::string& placeholder, const std::string& layoutName) {
    QString error;
    auto layout = mLayouts.load(QString::fromStdString(layoutName), &error);
    if (!layout) {
        LogProblem(mServices, error);
        return false;
    }
    const QString name = QString::fromStdString(placeholder);
    mPlaced[name] = layout;
    for (Dialog* d : mDialogs) d->form().fillPlaceholder(name, layout);
    return true;
}

Dialog* Dialogs::findShown(const QString& title) const {
    for (auto it = mDialogs.rbegin(); it != mDialogs.rend(); ++it)
        if ((*it)->view().shown() && (title.isEmpty() || (*it)->form().title() == title ||
                                      (*it)->form().layout().name == title))
            return *it;
    return nullptr;
}

}  // namespace quorvel
