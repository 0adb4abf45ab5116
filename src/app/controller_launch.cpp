// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up: the launch sequence, the application menu, the tray item and its menu.
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSystemTrayIcon>
#include <QTimer>

#include "application_bus.h"
#include "controller.h"
#include "first_frame.h"
#include "icon_files.h"
#include "localization.h"
#include "platform.h"
#include "settings_store.h"
#include "single_instance.h"
#include "sleep_watcher.h"
#include "tray_host.h"

namespace qb {

namespace {

// A menu bar made while no plugin directory is on the library path. Its overflow button
// reads the style's PNG icon, and an image reader given a file with a known suffix still
// loads every image format plugin (and libtiff, libjpeg, libwebp, libmng, lcms...) to ask
// each whether it reads PNG before it takes the built-in reader: over a MiB resident for an
// icon that the built-in reader loads anyway. The paths come back at once; plugins found
// through them load as before when a later image needs one.
QMenuBar* menuBarWithoutImagePlugins() {
    const QStringList paths = QCoreApplication::libraryPaths();
    QCoreApplication::setLibraryPaths({});
    auto* bar = new QMenuBar();
    QCoreApplication::setLibraryPaths(paths);
    return bar;
}

} // namespace

namespace {

// Started for the tray (--tray) while no tray host is there yet, as at a login where the
// program starts before the panel: the window opens after this long without one, so the
// program never runs where nobody can reach it.
constexpr double trayWaitSeconds = 10.0;

} // namespace

bool Controller::applicationDidFinishLaunching(const LaunchOptions& options) {
    // 1. One copy per user. A later copy hands over and creates nothing else.
    singleInstance_ = std::make_unique<SingleInstance>(instanceName_);
    if (singleInstance_->handOver()) {
        singleInstance_.reset();
        return false;
    }
    singleInstance_->listen();
    connect(singleInstance_.get(), &SingleInstance::showRequested, this, &Controller::show);
    singleInstance_->setCommandHandler(
        [this](const ControlCommand& command) { return control(command); });
    // Temporary files of saves that a killed copy left behind: no other copy saves now.
    if (const auto* file = dynamic_cast<const SettingsStore*>(&defaults_)) {
        removeInterruptedSaves(file->path());
    }

    // 2 and 3. The taskbar entry comes with the window; its icon is set once the window's
    // first frame is out (finishLaunching).
    // 4. The application menu, placed in the window's menu bar.
    buildApplicationMenu();
    // 5. The settings window.
    buildWindow();
    // 6 and 7. The tray item and its menu.
    createStatusItem();
    // 8. Gestures start switched off: every connection begins by pausing.
    reconnect();
    // A settings file that cannot be used says so, in place of the mouse's state.
    if (const QString problem = settingsProblem(); !problem.isEmpty()) {
        status->setText(problem);
    }
    // 9. The refresh timer. It is the controller's child and its connection is dropped with
    // the controller, so it keeps nothing alive.
    timer = new QTimer(this);
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(static_cast<int>(refreshInterval * 1000));
    connect(timer, &QTimer::timeout, this, &Controller::refresh);
    timer->start();
    connect(qApp, &QCoreApplication::aboutToQuit, this, &Controller::applicationWillTerminate);
    // The mouse coming and going, the login session, a stop from the terminal.
    watchConnection();
    // "Switch gestures on at start": the checks of a switch-on by the user, now or once the
    // mouse and the permissions are there (refresh() looks again).
    startSwitchPending_ = startGesturesSettingOn();
    switchOnAtStartWhenReady();
    if (options.onSessionBus) {
        startOnSessionBus();
    }
    // 11. The window comes up in front, unless the start was for the tray and a tray shows
    // the program.
    if (!options.trayOnly) {
        show();
    } else if (statusItem == nullptr || !trayPresent()) {
        platform_.schedule(trayWaitSeconds, [self = QPointer<Controller>(this)] {
            Controller* target = self.data();
            if (target != nullptr && (target->statusItem == nullptr || !target->trayPresent())) {
                target->show();
            }
        });
    }
    // What the window's first frame does not need follows it (or a second later, when the
    // start was for the tray and no frame comes).
    afterFirstFrame(*window, *this, [this] { finishLaunching(); });
    return true;
}

void Controller::finishLaunching() {
    // The X11 window icon: six pictures read, converted and sent to the X server, work that
    // the first frame would wait for; a taskbar shows the picture when it comes.
    const QIcon icon = applicationIcon(dataDir_);
    if (!icon.isNull()) {
        QApplication::setWindowIcon(icon);
    }
    // 10. Waking from sleep, the program's own activation changes and the application in
    // front: questions to the system bus, the compositor and the X server, which the first
    // frame does not wait for either.
    sleepWatcher_ = std::make_unique<SleepWatcher>();
    connect(sleepWatcher_.get(), &SleepWatcher::woke, this, &Controller::woke);
    platform_.watchActivation([self = QPointer<Controller>(this)](bool active) {
        if (!self) {
            return;
        }
        if (active) {
            self->applicationDidBecomeActive();
        } else {
            self->applicationDidResignActive();
        }
    });
    platform_.watchFrontmost([self = QPointer<Controller>(this)] {
        if (self) {
            self->frontmostApplicationChanged();
        }
    });
}

void Controller::buildApplicationMenu() {
    applicationMenu_ = menuBarWithoutImagePlugins();
    QMenu* menu = applicationMenu_->addMenu(QStringLiteral("Quillbrook"));
    QAction* open = menu->addAction(L("menu.open"));
    connect(open, &QAction::triggered, this, &Controller::show);
    QAction* quitAction = menu->addAction(L("menu.quit"));
    quitAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quitAction->setMenuRole(QAction::QuitRole);
    connect(quitAction, &QAction::triggered, this, &Controller::quit);

    QMenu* help = applicationMenu_->addMenu(L("menu.help"));
    QAction* contents = help->addAction(L("help.title"));
    contents->setShortcut(QKeySequence(QKeySequence::HelpContents));
    connect(contents, &QAction::triggered, this, &Controller::openHelp);
    QAction* about = help->addAction(L("menu.about"));
    about->setMenuRole(QAction::AboutRole);
    connect(about, &QAction::triggered, this, &Controller::showAbout);
}

void Controller::createStatusItem() {
    // The item is made once a tray host is there: at start-up, or when the panel comes up
    // after the program (autostart at login).
    const bool available = platform_.trayAvailable();
    if (available) {
        makeStatusItem();
    }
    trayHost_ = new TrayHostWatcher(available, this);
    connect(trayHost_, &TrayHostWatcher::hostChanged, this, &Controller::trayHostChanged);
    // Without a tray, a closed window would leave a process nobody can reach or end: closing
    // it quits then, as the footer says.
    connect(qApp, &QGuiApplication::lastWindowClosed, this, [this] {
        if (!trayPresent()) {
            quit();
        }
    });
    updateFooter();
}

void Controller::trayHostChanged(bool registered) {
    // A host that comes after the program gets the item now. (An item made for an earlier
    // host registers again by itself when the watcher comes back: Qt watches for it.) The
    // watcher's answer is not asked again: a shell that is still starting can take longer
    // than the short blocking question allows, and the item would never be made.
    if (registered && statusItem == nullptr) {
        makeStatusItem();
    }
    updateFooter();
}

bool Controller::trayPresent() {
    // A host the watcher knows of needs no blocking question; without one, the question also
    // finds an XEmbed tray, of which the watcher knows nothing.
    return (trayHost_ != nullptr && trayHost_->hostRegistered()) || platform_.trayAvailable();
}

void Controller::makeStatusItem() {
    statusItem = new QSystemTrayIcon();
    shownActive_.reset();
    updateMenuIcon();

    trayMenu_ = std::make_unique<QMenu>();
    connect(trayMenu_->addAction(L("menu.open")), &QAction::triggered, this, &Controller::show);
    trayGestures_ = trayMenu_->addAction(QString());
    connect(trayGestures_, &QAction::triggered, this, &Controller::trayGesturesChosen);
    // The profiles as a radio list between two separators, rebuilt when they change.
    trayProfiles_ = trayMenu_->addSeparator();
    trayMenu_->addSeparator();
    QAction* exitAction = trayMenu_->addAction(L("menu.exit"));
    exitAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(exitAction, &QAction::triggered, this, &Controller::quit);
    updateTrayMenu();
    statusItem->setContextMenu(trayMenu_.get());

    // A plain click on a tray item opens the program's window on Linux desktops; the menu
    // stays on the context click.
    connect(statusItem, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger) {
                    show();
                }
            });
    statusItem->show();
}

void Controller::updateTrayMenu() {
    if (!trayMenu_) {
        return;
    }
    const QString gesturesText = gesturesOn() ? L("menu.pause") : L("menu.resume");
    if (trayGestures_->text() != gesturesText) {
        trayGestures_->setText(gesturesText);
    }
    // The list is rebuilt only when a name, the order or the active profile changed: the
    // tray host reads the whole menu again after every change.
    const std::vector<WorkProfile>& all = profiles().profiles();
    const auto title = [](const WorkProfile& profile) {
        return QString::fromStdString(profile.name).replace(u'&', QStringLiteral("&&"));
    };
    const QList<QAction*> shown =
        trayProfileGroup_ != nullptr ? trayProfileGroup_->actions() : QList<QAction*>();
    bool same = static_cast<std::size_t>(shown.size()) == all.size();
    for (std::size_t i = 0; same && i < all.size(); ++i) {
        const QAction* item = shown[static_cast<qsizetype>(i)];
        same = item->data().toString() == QString::fromStdString(all[i].id.text()) &&
               item->text() == title(all[i]) &&
               item->isChecked() == (all[i].id == profiles().activeID());
    }
    if (same) {
        return;
    }
    // The old items may be the one being triggered now: they leave the menu at once and go
    // with their group later.
    for (QAction* item : shown) {
        trayMenu_->removeAction(item);
    }
    if (trayProfileGroup_ != nullptr) {
        trayProfileGroup_->deleteLater();
    }
    trayProfileGroup_ = new QActionGroup(trayMenu_.get());
    trayProfileGroup_->setExclusive(true);
    // Between the two separators.
    const QList<QAction*> items = trayMenu_->actions();
    QAction* below = items.at(items.indexOf(trayProfiles_) + 1);
    for (const WorkProfile& profile : all) {
        auto* item = new QAction(title(profile), trayProfileGroup_);
        item->setCheckable(true);
        item->setChecked(profile.id == profiles().activeID());
        item->setData(QString::fromStdString(profile.id.text()));
        const Uuid id = profile.id;
        connect(item, &QAction::triggered, this, [this, id] {
            chooseProfile(id);
            updateTrayMenu(); // a refused choice puts the mark back
        });
        trayMenu_->insertAction(below, item);
    }
}

void Controller::trayGesturesChosen() {
    if (gesturesOn()) {
        startSwitchPending_ = false;
        pause();
    } else {
        const ControlAnswer answer = setGestures(true);
        if (!answer.done) {
            // The window may be hidden: the reason shows where the user looks now too.
            status->setText(answer.reason);
            if (statusItem != nullptr && QSystemTrayIcon::supportsMessages()) {
                statusItem->showMessage(QStringLiteral("Quillbrook"), answer.reason,
                                        QSystemTrayIcon::Warning);
            }
        }
    }
    refresh();
}

void Controller::updateFooter() {
    if (!window) {
        return;
    }
    if (auto* footer = window->findChild<QLabel*>(QStringLiteral("footer"))) {
        footer->setText(statusItem != nullptr && trayPresent() ? L("footer") : L("footer.notray"));
    }
}

} // namespace qb
