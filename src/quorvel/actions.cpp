#include "actions.h"

#include <QCoreApplication>
#include <QFile>
#include <QWidget>

#include "binding/framework/services.h"
#include "ui_objects.h"

namespace quorvel {

namespace {
constexpr int kStepMilliseconds = 20;
}

Actions::~Actions() {
    gActionsRunning = false;
    delete mTimer;
}

bool Actions::start(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        LogProblem(mServices, QStringLiteral("actions file %1 cannot be read").arg(path));
        return false;
    }
    mLines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    mNext = 0;
    gActionsRunning = true;
    if (!mTimer) {
        mTimer = new QTimer;
        mTimer->setSingleShot(true);
        mTimer->setInterval(kStepMilliseconds);
        QObject::connect(mTimer, &QTimer::timeout, [this] { step(); });
    }
    mTimer->start();
    return true;
}

void Actions::step() {
    if (mNext >= mLines.size()) {
        gActionsRunning = false;
        // Nothing is left to answer a dialog still waiting: it is cancelled, never left hanging.
        for (Dialog* d : mDialogs.all())
            if (d->running()) d->finish(0);
        Log("quorvel: actions done");
        return;
    }
    const QString line = mLines[mNext++];
    // The next step is due before this one runs: a line may wait in a dialog's loop.
    mTimer->start(kStepMilliseconds);
    runLine(line);
}

bool Actions::runLine(const QString& raw) {
    const QString line = raw.trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) return true;
    const int space = line.indexOf(QLatin1Char(' '));
    const QString verb = space < 0 ? line : line.left(space);
    const QString rest = space < 0 ? QString() : line.mid(space + 1).trimmed();
    const int restSpace = rest.indexOf(QLatin1Char(' '));
    const QString first = restSpace < 0 ? rest : rest.left(restSpace);
    const QString tail = restSpace < 0 ? QString() : rest.mid(restSpace + 1);
    Log("quorvel: action " + line.toStdString());
    auto fail = [&](const QString& why) {
        LogProblem(mServices, QStringLiteral("action \"%1\": %2").arg(line, why));
        return false;
    };

    if (verb == QLatin1String("run")) {
        if (!mServices) return fail(QStringLiteral("no program"));
        if (!mServices->execute_command(rest.toStdString(), std::string())) return fail(QStringLiteral("the command did not run"));
        return true;
    }
    if (verb == QLatin1String("set")) {
        // The open dialogs' and palettes' widgets first, so the value goes in as the user's edit.
        for (auto it = mDialogs.all().rbegin(); it != mDialogs.all().rend(); ++it)
            if ((*it)->form().find(first)) return (*it)->form().setValue(first, tail) || fail(QStringLiteral("refused"));
        DB::IDataSource* source = mServices ? mServices->findDataSource(first.toStdString(), false) : nullptr;
        auto* text = dynamic_cast<DB::IDataSourceSerializable*>(source);
        if (!text) return fail(QStringLiteral("no such source"));
        try {
            text->fromString(tail.toStdWString());
        } catch (...) {
            return fail(QStringLiteral("refused"));
        }
        return true;
    }
    if (verb == QLatin1String("fire")) {
        for (auto it = mDialogs.all().rbegin(); it != mDialogs.all().rend(); ++it)
            if ((*it)->form().fireEvent(rest)) return true;
        DB::IEvent* event = mServices ? mServices->findEvent(rest.toStdString()) : nullptr;
        if (!event) return fail(QStringLiteral("no such event"));
        event->fireEvent(nullptr);
        return true;
    }
    if (verb == QLatin1String("ok") || verb == QLatin1String("cancel")) {
        Dialog* d = mDialogs.findShown(rest);
        if (!d) return fail(QStringLiteral("no dialog is showing"));
        d->finish(verb == QLatin1String("ok") ? 1 : 0);
        return true;
    }
    const std::string key = rest.toStdString();
    if (verb == QLatin1String("show") || verb == QLatin1String("hide")) {
        if (!mPalettes.isKnown(key)) return fail(QStringLiteral("no such palette"));
        mPalettes.show(key, verb == QLatin1String("show"));
        return true;
    }
    if (verb == QLatin1String("toggle")) return mPalettes.toggle(key) || fail(QStringLiteral("no such palette"));
    if (verb == QLatin1String("close")) {
        FormView* v = mPalettes.isKnown(key) ? mPalettes.view(key) : nullptr;
        if (!v || !v->shown()) return fail(QStringLiteral("the palette is not showing"));
        if (v->answered) v->answered(0);
        return true;
    }
    if (verb == QLatin1String("png")) {
        if (tail.isEmpty()) return fail(QStringLiteral("png needs a path and a name"));
        if (Dialog* d = mDialogs.findShown(tail)) return d->view().writePng(first) || fail(QStringLiteral("not written"));
        const std::string panel = tail.toStdString();
        if (mPalettes.isKnown(panel)) return mPalettes.view(panel)->writePng(first) || fail(QStringLiteral("not written"));
        return fail(QStringLiteral("no such dialog or palette"));
    }
    if (verb == QLatin1String("wait")) {
        bool isNumber = false;
        const int ms = rest.toInt(&isNumber);
        if (!isNumber || ms < 0) return fail(QStringLiteral("wait needs milliseconds"));
        if (mTimer) mTimer->start(ms);  // the next line runs that much later
        return true;
    }
    if (verb == QLatin1String("quit")) {
        // The program's own Quit, so it shuts down in its order; the event loop's end otherwise.
        if (!mServices || !mServices->execute_command("MenuFile|Quit", std::string())) QCoreApplication::quit();
        return true;
    }
    if (mMoreVerbs && mMoreVerbs(verb.toStdString(), rest.toStdString())) return true;
    return fail(QStringLiteral("unknown action"));
}

}  // namespace quorvel
