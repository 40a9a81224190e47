// The Qt menu bar. Menus are made once from the bars; each window's bar holds the same menus. When
// a menu opens, every item asks the program whether it is enabled and checked and for its
// caption; a pick runs the command through the facade, and a pick of a list entry passes the
// menu's number and the entry's position. Shortcuts only show in the items: the keys themselves
// go the program's own way (document window, key set), so a key runs its command once.
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <QXmlStreamReader>

#include <fstream>
#include <map>
#include <vector>

#include "backend.h"
#include "bars_manager.h"
#include "binding/framework/services.h"
#include "menu_bar.h"

using namespace Vimbo::Tessary::Framework;

namespace quorvel {
namespace {

constexpr char kDocumentWindowProperty[] = "tessaryDocumentWindow";
constexpr char kHasMenuBarProperty[] = "tessaryMenuBar";
constexpr char kKeyProperty[] = "tessaryKey";
constexpr char kListProperty[] = "tessaryList";
constexpr char kPositionProperty[] = "tessaryPosition";
constexpr char kSeparatorText[] = "MenuFile|(-";
constexpr int kFrameWidth = 640;
constexpr int kFrameHeight = 40;
constexpr int kActionStepMilliseconds = 50;

// Captions of the command keys: the program's MenuStrings.xml, group as category, name as key.
class Captions {
public:
    void Load(const std::string& path) {
        QFile file(QString::fromStdString(path));
        if (!file.open(QIODevice::ReadOnly)) return;
        QXmlStreamReader xml(&file);
        QString category;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement) continue;
            if (xml.name() == QLatin1String("category"))
                category = xml.attributes().value("key").toString();
            else if (xml.name() == QLatin1String("string"))
                mText[category + "|" + xml.attributes().value("key").toString()] =
                    xml.attributes().value("value").toString();
        }
    }
    QString Of(const std::string& key) const {
        auto it = mText.find(QString::fromStdString(key));
        if (it != mText.end()) return it->second;
        const size_t bar = key.find('|');
        QString name = QString::fromStdString(bar == std::string::npos ? key : key.substr(bar + 1));
        return name.replace('_', ' ');
    }

private:
    std::map<QString, QString> mText;
};

QString shortcutLabel(uint32_t code) {
    if (code == 0) return QString();
    const uint32_t rest = code & ~(kWordCtrl | kWordShift | kWordAlt | kWordMeta);
    QString text;
    if (code & kWordMeta) text += "Meta+";
    if (code & kWordCtrl) text += "Ctrl+";
    if (code & kWordAlt) text += "Alt+";
    if (code & kWordShift) text += "Shift+";
    if (rest >= 33 && rest <= 126) return text + QChar(char(rest)).toUpper();
    return QString::fromStdString(ShortcutText(code));
}

class QtMenuBar : public QObject, public MenuBarHost, public BarView {
public:
    QtMenuBar(BarManager& bars, ICombinedServices* services) : mBars(bars), mServices(services) {
        mBars.SetView(this);
        qApp->installEventFilter(this);
    }
    ~QtMenuBar() override {
        mBars.SetView(nullptr);
        if (qApp) qApp->removeEventFilter(this);
        delete mFrame;
        for (QMenu* menu : mTop)
            delete menu;
    }

    void Create(const std::string& barName) override {
        Log("IItemFactory::CreateMenuBar " + barName);
        const Bars& bars = mBars.GetBarSet();
        const Bar* bar = bars.Find(barName);
        if (!bar || !mTop.empty()) return;
        if (mServices) mCaptions.Load(Narrow(mServices->getFrameworkPath()) + "../MenuStrings.xml");
        mBarName = barName;
        for (const BarItem& item : bar->items)
            if (!item.submenu.empty()) mTop.push_back(buildMenu(item.submenu, item.key));
        // The frame keeps the bar on screen when no document is open.
        mFrame = new QMainWindow();
        mFrame->setWindowTitle("Tessary");
        mFrame->setObjectName("TessaryApplicationFrame");
        mFrame->setMenuBar(newBar());
        mFrame->resize(kFrameWidth, kFrameHeight);
        mFrame->show();
        for (QWidget* window : QApplication::topLevelWidgets())
            attach(window);
        startActions();
    }

    void ShortcutsChanged() override {}
    void BarEnabledChanged(const std::string& bar, bool enabled) override {
        if (bar == mBarName) {
            for (QMenuBar* menuBar : mMenuBars)
                if (menuBar) menuBar->setEnabled(enabled);
            return;
        }
        auto it = mMenus.find(bar);
        if (it != mMenus.end() && it->second) it->second->setEnabled(enabled);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType()) attach(static_cast<QWidget*>(watched));
        return false;
    }

private:
    QMenu* buildMenu(const std::string& barName, const std::string& itemKey) {
        const Bar* bar = mBars.GetBarSet().Find(barName);
        auto* menu = new QMenu(bar && !bar->title.empty() ? QString::fromStdString(bar->title)
                                                          : mCaptions.Of(itemKey));
        menu->setObjectName(QString::fromStdString(barName));
        mMenus[barName] = menu;
        if (!bar) return menu;
        for (const BarItem& item : bar->items) {
            if (bar->data.hidden.count(item.key)) continue;
            if (item.separator) {
                menu->addSeparator();
            } else if (!item.submenu.empty()) {
                QMenu* sub = buildMenu(item.submenu, item.key);
                sub->setParent(menu, sub->windowFlags());
                menu->addMenu(sub);
            } else if (!item.listSource.empty()) {
                // Entries of the list are put here each time the menu opens.
                QAction* marker = menu->addSeparator();
                marker->setVisible(false);
                marker->setProperty(kListProperty, QString::fromStdString(item.listSource));
            } else {
                QAction* action = menu->addAction(mCaptions.Of(item.key));
                action->setProperty(kKeyProperty, QString::fromStdString(item.key));
                action->setEnabled(!bar->data.readOnly.count(item.key));
                connect(action, &QAction::triggered, this, [this, key = item.key] { run(key); });
            }
        }
        connect(menu, &QMenu::aboutToShow, this,
                [this, menu, menuId = bar->menuId] { update(menu, menuId); });
        return menu;
    }

    QMenuBar* newBar() {
        auto* menuBar = new QMenuBar();
        for (QMenu* menu : mTop)
            menuBar->addMenu(menu);
        menuBar->setEnabled(mBars.IsBarEnabled(mBarName));
        mMenuBars.push_back(menuBar);
        return menuBar;
    }

    void attach(QWidget* window) {
        if (!window || !window->isWindow() || mTop.empty()) return;
        if (!window->property(kDocumentWindowProperty).toBool() ||
            window->property(kHasMenuBarProperty).toBool())
            return;
        window->setProperty(kHasMenuBarProperty, true);
        QMenuBar* menuBar = newBar();
        if (auto* main = qobject_cast<QMainWindow*>(window)) {
            main->setMenuBar(menuBar);
        } else {
            menuBar->setParent(window);
            menuBar->setGeometry(0, 0, window->width(), menuBar->sizeHint().height());
            menuBar->show();
            menuBar->raise();
        }
        Log("IItemFactory menu bar on " + window->windowTitle().toStdString());
    }

    // Each item asks the program when its menu opens.
    void update(QMenu* menu, int16_t menuId) {
        for (QAction* action : menu->actions()) {
            if (action->property(kPositionProperty).isValid()) {
                menu->removeAction(action);
                action->deleteLater();
                continue;
            }
            const QVariant list = action->property(kListProperty);
            if (list.isValid()) {
                addListEntries(menu, action, list.toString().toStdString(), menuId);
                continue;
            }
            const QVariant key = action->property(kKeyProperty);
            if (!key.isValid()) continue;
            const std::string command = key.toString().toStdString();
            const bool enabled = mServices && mServices->is_command_enabled(command, std::string());
            const bool checked = mServices && mServices->is_command_checked(command, std::string());
            std::wstring caption =
                mServices ? mServices->get_command_caption(command, std::string()) : std::wstring();
            QString text = caption.empty() ? mCaptions.Of(command) : QString::fromStdWString(caption);
            const QString label = shortcutLabel(mBars.GetShortcutForCommand(command));
            if (!label.isEmpty()) text += "\t" + label;
            action->setText(text);
            action->setCheckable(checked);
            action->setChecked(checked);
            action->setEnabled(enabled);
        }
    }

    void addListEntries(QMenu* menu, QAction* marker, const std::string& source, int16_t menuId) {
        if (!mServices) return;
        const auto entries = mServices->menu_list_entries(source);
        QList<QAction*> actions = menu->actions();
        const qsizetype at = actions.indexOf(marker);
        QAction* before = at + 1 < actions.size() ? actions[at + 1] : nullptr;
        short position = 0;
        for (const auto& entry : entries) {
            ++position;
            QAction* action;
            if (entry.text == L"MenuFile|(-") {
                action = new QAction(menu);
                action->setSeparator(true);
            } else {
                action = new QAction(QString::fromStdWString(entry.text), menu);
                action->setEnabled(entry.enabled);
                action->setCheckable(entry.selected);
                action->setChecked(entry.selected);
                connect(action, &QAction::triggered, this, [this, source, menuId, position] {
                    Log("IItemFactory pick " + source + " " + std::to_string(position));
                    mServices->menu_list_pick(source, menuId, position);
                });
            }
            action->setProperty(kPositionProperty, int(position));
            menu->insertAction(before, action);
        }
    }

    void run(const std::string& key) {
        Log("IItemFactory run " + key);
        if (mServices) mServices->execute_command(key, key);
    }

    // ---- Scripted actions for tests: TESSARY_QUORVEL_ACTIONS names a file of steps ----
    void startActions() {
        const char* path = std::getenv("TESSARY_QUORVEL_ACTIONS");
        if (!path || !*path) return;
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);)
            if (!line.empty() && line[0] != '#') mSteps.push_back(line);
        QTimer::singleShot(kActionStepMilliseconds, this, [this] { nextStep(); });
    }

    void nextStep() {
        if (mStep >= mSteps.size()) {
            Log("actions done");
            return;
        }
        const std::string line = mSteps[mStep++];
        const std::string verb = line.substr(0, line.find(' '));
        const std::string rest = line.size() > verb.size() ? line.substr(verb.size() + 1) : std::string();
        int delay = kActionStepMilliseconds;
        if (verb == "wait")
            delay = std::atoi(rest.c_str());
        else if (verb == "open")
            openMenu(rest);
        else if (verb == "trigger")
            trigger(rest);
        else if (verb == "pick")
            pick(rest);
        else if (verb == "key")
            pressKey(rest);
        else if (verb == "modal" && mServices)
            mServices->modal_menu_state(rest == "on");
        else if (verb == "bars")
            logBars();
        else
            Log("action unknown: " + line);
        QTimer::singleShot(delay, this, [this] { nextStep(); });
    }

    void openMenu(const std::string& barName) {
        auto it = mMenus.find(barName);
        if (it == mMenus.end()) {
            Log("menu " + barName + " none");
            return;
        }
        Q_EMIT it->second->aboutToShow();
        for (QAction* action : it->second->actions()) {
            if (action->isSeparator()) continue;
            QString key = action->property(kKeyProperty).toString();
            if (action->property(kPositionProperty).isValid())
                key = "entry " + QString::number(action->property(kPositionProperty).toInt());
            if (action->menu()) key = "submenu " + action->menu()->objectName();
            Log("menu " + barName + " " + key.toStdString() +
                " enabled=" + (action->isEnabled() ? "1" : "0") +
                " checked=" + (action->isChecked() ? "1" : "0") + " text=" + action->text().toStdString());
        }
    }

    void trigger(const std::string& key) {
        for (auto& [name, menu] : mMenus) {
            Q_EMIT menu->aboutToShow();
            for (QAction* action : menu->actions())
                if (action->property(kKeyProperty).toString().toStdString() == key) {
                    if (!action->isEnabled() || !menuBarEnabled()) {
                        Log("trigger " + key + " refused: disabled");
                        return;
                    }
                    action->trigger();
                    return;
                }
        }
        Log("trigger " + key + " refused: no such item");
    }

    void pick(const std::string& rest) {
        const std::string barName = rest.substr(0, rest.find(' '));
        const int position = std::atoi(rest.substr(rest.find(' ') + 1).c_str());
        auto it = mMenus.find(barName);
        if (it == mMenus.end()) return;
        Q_EMIT it->second->aboutToShow();
        for (QAction* action : it->second->actions())
            if (action->property(kPositionProperty).toInt() == position && !action->isSeparator()) {
                action->trigger();
                return;
            }
        Log("pick " + rest + " refused: no such entry");
    }

    bool menuBarEnabled() const { return mBars.IsBarEnabled(mBarName); }

    void pressKey(const std::string& text) {
        const uint32_t code = ParseShortcut(text);
        const uint32_t rest = code & 0xFF;
        Qt::KeyboardModifiers modifiers;
        if (code & kWordCtrl) modifiers |= Qt::ControlModifier;
        if (code & kWordShift) modifiers |= Qt::ShiftModifier;
        if (code & kWordAlt) modifiers |= Qt::AltModifier;
        if (code & kWordMeta) modifiers |= Qt::MetaModifier;
        const int qtKey = rest >= 'a' && rest <= 'z' ? Qt::Key_A + int(rest - 'a') : int(rest);
        QString typed = (modifiers & Qt::ControlModifier) ? QString(QChar(char(rest & 0x1F)))
                                                          : QString(QChar(char(rest)));
        QWidget* target = nullptr;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible() && window->property(kDocumentWindowProperty).toBool()) target = window;
        if (!target || !target->windowHandle()) {
            Log("key " + text + " refused: no document window");
            return;
        }
        Log("key " + text + " to " + target->windowTitle().toStdString());
        QKeyEvent press(QEvent::KeyPress, qtKey, modifiers, typed);
        QCoreApplication::sendEvent(target->windowHandle(), &press);
        QKeyEvent release(QEvent::KeyRelease, qtKey, modifiers, typed);
        QCoreApplication::sendEvent(target->windowHandle(), &release);
    }

    void logBars() {
        int n = 0;
        for (QMenuBar* menuBar : mMenuBars)
            if (menuBar)
                Log("menubar " + std::to_string(n++) + " on " +
                    (menuBar->window() ? menuBar->window()->windowTitle().toStdString() : std::string("?")) +
                    " enabled=" + (menuBar->isEnabled() ? "1" : "0"));
    }

    BarManager& mBars;
    ICombinedServices* mServices;
    Captions mCaptions;
    std::string mBarName;
    std::vector<QMenu*> mTop;
    std::map<std::string, QMenu*> mMenus;
    std::vector<QPointer<QMenuBar>> mMenuBars;
    QMainWindow* mFrame = nullptr;
    std::vector<std::string> mSteps;
    size_t mStep = 0;
};

} // namespace

std::unique_ptr<MenuBarHost> MakeQtMenuBar(BarManager& bars, ICombinedServices* services) {
    return std::make_unique<QtMenuBar>(bars, services);
}

} // namespace quorvel
