#include "desktop/desktop_application.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDesktopServices>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QScreen>
#include <QUrl>
#include <QWidget>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSocketNotifier>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <climits>
#include <cairo.h>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sys/socket.h>
#include <unistd.h>

#include "app/app_events.h"
#include "app/apple_events.h"
#include "app/application.h"
#include "app/command_line.h"
#include "app/document_windows.h"
#include "app/request_channel.h"
#include "app/environment.h"
#include "app/features.h"
#include "desktop/file_dialogs.h"
#include "desktop/display_timer.h"
#include "desktop/document_window.h"
#include "desktop/stroke_display.h"
#include "desktop/system_clipboard.h"
#include "platform/file_types.h"
#include "tools/tools_host.h"
#include "tools/view_doors.h"
#include "view/idle_table.h"
#include "view/rulers.h"
#include "view/window_utilities.h"

using namespace Vimbo::Tessary;

namespace {

constexpr int kMillisecondsPerTick = 1000 / 60 + 1;
constexpr int kExitStartupFailed = 1;

// Every event passes through here; the idle table hears of each after it has been handled.
void dispatchWheel(const QWheelEvent& wheel);

class VTApplication : public QApplication {
public:
    VTApplication(int& argc, char** argv) : QApplication(argc, argv) {}

    [[gnu::hot]] bool notify(QObject* receiver, QEvent* event) override {
        const bool atWindow = receiver && receiver->isWindowType();
        if (atWindow && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease))
            NoteKeyEvent(*static_cast<QKeyEvent*>(event));
        if (receiver == this || atWindow) NoteTabletAndPointerEvent(event);
        bool handled = QApplication::notify(receiver, event);
        // A wheel that went up the widgets without one taking it goes to the application's event
        // handler, which scrolls the views. (The window's own copy always comes back accepted.)
        if (event->type() == QEvent::Wheel && receiver && receiver->isWidgetType() && !event->isAccepted())
            dispatchWheel(*static_cast<QWheelEvent*>(event));
        if (atWindow) afterDispatch(event);
        return handled;
    }

private:
    static void afterDispatch(QEvent* event) {
        if (event->type() == QEvent::KeyPress && !QApplication::focusWidget()) {
            // A key no view consumed goes to the classic key handler.
            KeyEventInfo info;
            if (KeyEventInfoFromQt(*static_cast<QKeyEvent*>(event), info)) VTAppKeyDown(info);
        }
        std::optional<int> kind = IdleKindOfEvent(event);
        if (kind) VTIdleTable::globalIdleTable().eventReceived(kind);
    }
};

constexpr int kEighthsOfADegreePerNotch = 120;
int64_t gWheelGathered = 0;

void dispatchWheel(const QWheelEvent& wheel) {
    AppEventProc handler = InstalledAppEventHandler();
    AppEvent event;
    if (handler && WheelAppEventFromQt(wheel, event)) handler(event);
}

int gArgc = 1;
char gProgramName[] = "tessary";
char* gArgv[] = {gProgramName, nullptr};
VTApplication* gApp = nullptr;
QTimer* gIdleTimer = nullptr;
QTimer* gWakeTimer = nullptr;
int gSignalPipe[2] = {-1, -1};
bool gQuitting = false;
int gQuitStatus = -1;  // the status a finished command-line run asks for, else -1
RequestChannel* gChannel = nullptr;

void runIdlePass() {
    // No pass inside a modal loop: look again once it has ended.
    if (QApplication::activeModalWidget()) {
        gIdleTimer->start(kMillisecondsPerTick);
        return;
    }
    VTIdleTable::globalIdleTable().idleReceived();
}

void postIdle() {
    gIdleTimer->setInterval(0);
    gIdleTimer->start();
}
void scheduleWake(uint32_t ticks) { gWakeTimer->start(static_cast<int>(ticks * 1000 / 60)); }
void cancelWake() { gWakeTimer->stop(); }

void onSignal(int) {
    char byte = 1;
    ssize_t ignored = ::write(gSignalPipe[1], &byte, 1);
    (void)ignored;
}

void installSignalHandlers() {
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, gSignalPipe) != 0) return;
    auto* notifier = new QSocketNotifier(gSignalPipe[0], QSocketNotifier::Read, gApp);
    QObject::connect(notifier, &QSocketNotifier::activated, gApp, [] {
        char byte;
        ssize_t ignored = ::read(gSignalPipe[0], &byte, 1);
        (void)ignored;
        RequestApplicationQuit();
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

void terminateOnNextPass() {
    QTimer::singleShot(0, gApp, [] { RequestApplicationQuit(); });
}

// The requests of a second launch of the same user are handled as they arrive.
void listenForSecondLaunches() {
    const std::string path = RequestChannel::DefaultPath();
    if (path.empty()) return;
    gChannel = new RequestChannel();
    std::string why;
    if (!gChannel->listen(path, why)) {
        delete gChannel;
        gChannel = nullptr;
        return;
    }
    auto* notifier = new QSocketNotifier(gChannel->fd(), QSocketNotifier::Read, gApp);
    QObject::connect(notifier, &QSocketNotifier::activated, gApp, [] {
        std::vector<AppleEvent> requests;
        if (!gChannel || !gChannel->accept(requests)) return;
        for (const AppleEvent& request : requests) DispatchAppleEvent(request);
    });
}

// A second launch hands its files to the program already running, and ends.
bool handedToRunningProgram(const CommandLine& line) {
    const std::string path = RequestChannel::DefaultPath();
    if (path.empty() || !line.playScript.empty() || line.quitWhenDone) return false;
    AppleEvent request;
    request.eventClass = FourCC("aevt");
    request.eventID = FourCC(line.files.empty() ? "oapp" : "odoc");
    if (!line.files.empty()) {
        std::vector<AEDesc> files;
        for (const std::string& file : line.files) {
            std::error_code ec;
            files.push_back(AEDesc::FileRef(std::filesystem::absolute(file, ec).string()));
        }
        request.hasDirect = true;
        request.direct = AEDesc::List(files);
    }
    std::string why;
    return RequestChannel::Send(path, {request}, why);
}

// After start-up: the script of the command line, then the quit it asked for.
void runCommandLineRequests() {
    const CommandLine& line = ProcessCommandLine();
    if (!ApplicationDelegate::Instance().isAppRunning()) return;
    // The launch is over, as the system's open-application request would say: files handed over
    // from now on are not launch files.
    AppleEvent launched;
    launched.eventClass = FourCC("aevt");
    launched.eventID = FourCC("oapp");
    DispatchAppleEvent(launched);
    int status = 0;
    if (!line.playScript.empty()) status = ScriptRunStatus(RunCommandLineScript(line.playScript));
    if (line.quitWhenDone) {
        // The script's documents close without questions, as a run that asked to quit expects;
        // one that refuses to close is left to the quit's own prompt.
        close_all_documents(false);
        gQuitStatus = status;
        terminateOnNextPass();
    }
}

bool dispatchOnePending() {
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    return dispatcher && dispatcher->processEvents(QEventLoop::AllEvents);
}

void dispatchNoEvent() { VTIdleTable::globalIdleTable().eventReceived(std::nullopt); }

// Drops input until the left button has come up.
class DiscardFilter : public QObject {
public:
    explicit DiscardFilter(QEventLoop& loop) : mLoop(loop) {}
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) mLoop.quit();
            return true;
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Wheel:
            return true;
        default:
            return false;
        }
    }

private:
    QEventLoop& mLoop;
};

void discardUpToLeftMouseUp() {
    QEventLoop loop;
    DiscardFilter filter(loop);
    gApp->installEventFilter(&filter);
    loop.exec();
    gApp->removeEventFilter(&filter);
}

constexpr int kToolTipDelayMs = 100;
const QColor kBackgroundGrey(64, 64, 64);

// The shared tool-tip delay of the application.
class ToolTipDelayStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        if (hint == QStyle::SH_ToolTip_WakeUpDelay) return kToolTipDelayMs;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

QPointer<QWidget> gBackgroundWindow;
bool gBackgroundShown = false;
std::vector<QPointer<QWidget>> gHiddenBySelf;

void showBackgroundWindow(bool show) {
    if (!show) return;
    if (!gBackgroundWindow) {
        gBackgroundWindow = new QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
        gBackgroundWindow->setObjectName("BackgroundWindow");
        gBackgroundWindow->setAutoFillBackground(true);
        QPalette palette = gBackgroundWindow->palette();
        palette.setColor(QPalette::Window, kBackgroundGrey);
        gBackgroundWindow->setPalette(palette);
        if (QScreen* screen = QGuiApplication::primaryScreen()) gBackgroundWindow->setGeometry(screen->geometry());
    }
    gBackgroundShown = true;
    gBackgroundWindow->show();
    gBackgroundWindow->lower();
    gBackgroundWindow->update();
}

void hideBackgroundWindow() {
    gBackgroundShown = false;
    if (gBackgroundWindow) gBackgroundWindow->hide();
}

// The background window steps aside while another program is active.
void followApplicationState(Qt::ApplicationState state) {
    if (!gBackgroundWindow || !gBackgroundShown) return;
    if (state == Qt::ApplicationActive) {
        gBackgroundWindow->show();
        gBackgroundWindow->lower();
    } else {
        gBackgroundWindow->hide();
    }
}

void hideSelf() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible()) continue;
        gHiddenBySelf.emplace_back(w);
        w->hide();
    }
}

void showAll() {
    std::vector<QPointer<QWidget>> hidden;
    hidden.swap(gHiddenBySelf);
    for (const QPointer<QWidget>& w : hidden)
        if (w) w->show();
}

// The front ordinary window becomes the key window when none is.
void resetKeyWindow() {
    if (QApplication::activeWindow()) return;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || w == gBackgroundWindow || (w->windowFlags() & Qt::WindowDoesNotAcceptFocus)) continue;
        w->activateWindow();
        return;
    }
}

// Asked for every pointer move the views' tracking areas see.
[[gnu::hot]] bool applicationIsFrontmost() { return QGuiApplication::applicationState() == Qt::ApplicationActive; }

void installDoors() {
    InstallDesktopScreensAndWindows();
    InstallSystemClipboard();
    Desktop::InstallFileDialogs();
    InstallDisplayTimer();
    Vimbo::Tessary::Tools::InstallToolsIntoView();
    // New and opened documents get their windows from here on.
    WindowLifecycleHost lifecycle = GetWindowLifecycleHost();
    lifecycle.create_doc_window = [](canvas& document, const Utility::Rect& frame) -> Document::DocWindow* {
        return Document::Cocoa::DocWindow::CreateDocWindow(document, frame);
    };
    SetWindowLifecycleHost(lifecycle);
    // Guides and rulers over each document.
    Desktop::DocumentViewHost view = Desktop::GetDocumentViewHost();
    view.guides_shown = [](canvas* doc) { return guide_settings_of(doc) && guide_settings_of(doc)->guidesShown; };
    view.draw_guides = draw_guides;
    view.draw_rulers = draw_rulers;
    view.legacy_window_feature = [] { return Feature::Enabled("LegacyDocumentWindow"); };
    Desktop::SetDocumentViewHost(view);
    Desktop::InstallStrokeDisplay();
    IdleRunLoop loop;
    loop.postIdle = postIdle;
    loop.scheduleWake = scheduleWake;
    loop.cancelWake = cancelWake;
    VTIdleTable::SetRunLoop(loop);

    WindowSystemDoor door;
    door.setMouseCoalescing = [](bool on) { QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, on); };
    door.doubleClickSeconds = [] { return QApplication::doubleClickInterval() / 1000.0; };
    door.keyIsDown = ClassicKeyIsDown;
    door.dispatchOnePending = dispatchOnePending;
    door.discardUpToLeftMouseUp = discardUpToLeftMouseUp;
    door.dispatchNoEvent = dispatchNoEvent;
    SetWindowSystemDoor(door);
    // The tools ask for the space bar on every pointer move: give them the key map itself
    // rather than the way round through the window-system door, which answers the same.
    Vimbo::Tessary::Tools::ToolsHost tools = Vimbo::Tessary::Tools::GetToolsHost();
    tools.key_is_down = ClassicKeyIsDown;
    Vimbo::Tessary::Tools::SetToolsHost(tools);

    Vimbo::Tessary::Utility::SetUserCancelProbe([] { return Document::DocWindow::CheckForUserCancel(); });

    ShellHost shell = GetShellHost();
    shell.terminate = terminateOnNextPass;
    shell.showAll = showAll;
    // Other programs' windows are not this program's to hide on Linux desktops.
    shell.hideOthers = [] {};
    shell.hideSelf = hideSelf;
    shell.resetKeyWindow = resetKeyWindow;
    shell.isActive = applicationIsFrontmost;
    shell.showBackgroundWindow = showBackgroundWindow;
    shell.hideBackgroundWindow = hideBackgroundWindow;
    shell.openURL = [](const std::string& url) { QDesktopServices::openUrl(QUrl(QString::fromStdString(url))); };
    SetShellHost(shell);
}

}  // namespace

std::optional<int> IdleKindOfEvent(const QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        Qt::MouseButton b = static_cast<const QMouseEvent*>(event)->button();
        return b == Qt::LeftButton ? kIdleLeftMouseDown : b == Qt::RightButton ? kIdleRightMouseDown : kIdleOtherMouseDown;
    }
    case QEvent::MouseButtonRelease: {
        Qt::MouseButton b = static_cast<const QMouseEvent*>(event)->button();
        return b == Qt::LeftButton ? kIdleLeftMouseUp : b == Qt::RightButton ? kIdleRightMouseUp : kIdleOtherMouseUp;
    }
    case QEvent::MouseMove: {
        Qt::MouseButtons held = static_cast<const QMouseEvent*>(event)->buttons();
        if (held & Qt::LeftButton) return kIdleLeftMouseDragged;
        if (held & Qt::RightButton) return kIdleRightMouseDragged;
        if (held != Qt::NoButton) return kIdleOtherMouseDragged;
        return kIdleMouseMoved;
    }
    case QEvent::KeyPress: return kIdleKeyDown;
    case QEvent::KeyRelease: return kIdleKeyUp;
    case QEvent::Wheel: return kIdleScrollWheel;
    case QEvent::TabletMove:
    case QEvent::TabletPress:
    case QEvent::TabletRelease: return kIdleTabletPoint;
    case QEvent::TabletEnterProximity:
    case QEvent::TabletLeaveProximity: return kIdleTabletProximity;
    default: return std::nullopt;
    }
}

int GatherWheelNotches(int64_t& gathered, int eighths) {
    gathered += eighths;
    const int64_t notches = gathered / kEighthsOfADegreePerNotch;
    gathered -= notches * kEighthsOfADegreePerNotch;
    return static_cast<int>(notches);
}

bool WheelAppEventFromQt(const QWheelEvent& wheel, AppEvent& out) {
    const int notches = GatherWheelNotches(gWheelGathered, wheel.angleDelta().y());
    if (notches == 0) return false;
    out = AppEvent{};
    out.eventClass = kEventClassMouse;
    out.kind = kEventMouseWheelMoved;
    out.modifiersStatus = out.locationStatus = out.deltaStatus = 0;
    out.modifiers = CarbonModifiers(ClassicModifierFlags(static_cast<unsigned>(wheel.modifiers().toInt())));
    const QPoint at = wheel.globalPosition().toPoint();
    out.location.h = static_cast<int16_t>(std::clamp(at.x(), INT16_MIN, INT16_MAX));
    out.location.v = static_cast<int16_t>(std::clamp(at.y(), INT16_MIN, INT16_MAX));
    out.delta = notches;
    return true;
}

void initializeNSApplication(bool fullScreen) {
    if (!gApp) {
        gApp = new VTApplication(gArgc, gArgv);
        gApp->setStyle(new ToolTipDelayStyle);
        QObject::connect(gApp, &QGuiApplication::applicationStateChanged, gApp, followApplicationState);
    }
    ApplicationDelegate& delegate = ApplicationDelegate::Instance();
    delegate.setFullScreen(fullScreen);
    delegate.setAppStarted(false);
    if (!gIdleTimer) {
        gIdleTimer = new QTimer(gApp);
        gIdleTimer->setSingleShot(true);
        QObject::connect(gIdleTimer, &QTimer::timeout, gApp, runIdlePass);
        gWakeTimer = new QTimer(gApp);
        gWakeTimer->setSingleShot(true);
        QObject::connect(gWakeTimer, &QTimer::timeout, gApp,
                         [] { VTIdleTable::globalIdleTable().deferredIdleReceived(); });
    }
    installDoors();
    ShowBackgroundWindow(fullScreen);
    VTAppRegisterIdle();
}

void RequestApplicationQuit() {
    if (gQuitting) return;
    ApplicationDelegate& delegate = ApplicationDelegate::Instance();
    if (delegate.applicationShouldTerminate() != ApplicationDelegate::TerminateReply::Now) return;
    gQuitting = true;
    bool started = delegate.isAppRunning();
    delegate.applicationWillTerminate();
    if (gChannel) gChannel->close();
    QCoreApplication::exit(started ? (gQuitStatus >= 0 ? gQuitStatus : 0) : kExitStartupFailed);
}

int runNSApplication(int argc, const char** argv) {
    CommandLine line;
    std::string message;
    if (!ParseCommandLine(argc, argv, line, message)) {
        std::fprintf(stderr, "tessary: %s\n", message.c_str());
        return kExitStartupFailed;
    }
    if (handedToRunningProgram(line)) return 0;
    SetProcessCommandLine(line);
    InstallSystemRequests();
    installSignalHandlers();
    listenForSecondLaunches();
    ApplicationDelegate& delegate = ApplicationDelegate::Instance();
    delegate.applicationWillFinishLaunching();
    // Files handed over by the system arrive before launching has finished.
    for (const std::string& file : line.files) delegate.applicationOpenFile(file);
    QTimer::singleShot(0, gApp, [] {
        if (ApplicationDelegate::Instance().applicationDidFinishLaunching()) runCommandLineRequests();
    });
    return QApplication::exec();
}

void terminateNSApplication() {
    delete gBackgroundWindow;
    delete gApp;
    gApp = nullptr;
    gIdleTimer = gWakeTimer = nullptr;
}

int Vimbo::Tessary::callNSApplicationEntryPoint(int argc, const char** argv) {
    tessaryCoreEnviromentInitialized = true;
    initializeNSApplication(Feature::Enabled("FullScreenMode"));
    return runNSApplication(argc, argv);
}

bool checkNSAppIsVTApplication() { return dynamic_cast<VTApplication*>(QCoreApplication::instance()) != nullptr; }

void* InitializeAutoreleasePool() { return nullptr; }
void TerminateAutoreleasePool(void*) {}

void* NSWindowAttach(QWidget* window) { return window ? new QPointer<QWidget>(window) : nullptr; }
void NSWindowRelease(void* window) { delete static_cast<QPointer<QWidget>*>(window); }

static QWidget* attached(void* window) { return window ? static_cast<QPointer<QWidget>*>(window)->data() : nullptr; }

void NSWindowShow(void* window) {
    QWidget* w = attached(window);
    if (!w) return;
    w->show();
    w->raise();
    w->update();
}

void NSWindowHide(void* window) {
    if (QWidget* w = attached(window)) w->hide();
}

cairo_surface_t* NSWindowGetCGImageRef(void* window) {
    QWidget* w = attached(window);
    if (!w) return nullptr;
    NSWindowShow(window);
    QImage image = w->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return nullptr;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.width(), image.height());
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const std::size_t rowBytes = static_cast<std::size_t>(image.width()) * 4;
    for (int y = 0; y < image.height(); ++y) std::memcpy(data + y * stride, image.constScanLine(y), rowBytes);
    cairo_surface_mark_dirty(surface);
    return surface;
}
