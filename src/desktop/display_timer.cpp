#include "desktop/display_timer.h"

#include <QCoreApplication>
#include <QTimer>

#include <cmath>

#include "view/optimized_display.h"

namespace {

using Vimbo::Tessary::Document::DisplayTimerProc;

void* installTimer(double seconds, DisplayTimerProc proc, void* userData) {
    auto* timer = new QTimer(QCoreApplication::instance());
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, proc, userData] { proc(timer, userData); });
    timer->start(static_cast<int>(std::lround(seconds * 1000.0)));
    return timer;
}

// The helper removes a timer from inside its own callback: stop it now, free it on a later pass.
void removeTimer(void* timer) {
    auto* qtTimer = static_cast<QTimer*>(timer);
    qtTimer->stop();
    qtTimer->disconnect();
    qtTimer->deleteLater();
}

}  // namespace

void InstallDisplayTimer() {
    Vimbo::Tessary::Document::DisplayTimerHost host;
    host.install = installTimer;
    host.remove = removeTimer;
    Vimbo::Tessary::Document::SetDisplayTimerHost(host);
}
