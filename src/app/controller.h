// SPDX-License-Identifier: GPL-3.0-or-later
// The one object that owns the application's run-time state: the settings window and its
// controls, the tray item, the tap recognizer, the held presses, the grab and the counters
// that gate gesture dispatch. Everything here runs on the main thread. Its operations are
// spread over controller_*.cpp by concern.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>

#include "battery.h"
#include "click_remap.h"
#include "device_monitor.h"
#include "gestures.h"
#include "grab_events.h"
#include "instance_commands.h"
#include "key_value_store.h"
#include "profile_applications.h"
#include "profile_store.h"
#include "scroll_settings.h"
#include "shortcut.h"
#include "write_watch.h"

class QAbstractButton;
class QAction;
class QActionGroup;
class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLayout;
class QMenu;
class QMenuBar;
class QPushButton;
class QSlider;
class QSystemTrayIcon;
class QTimer;
class QWidget;

namespace qb {

class ApplicationBus;
class Platform;
enum class HelperOutcome;
class SessionWatcher;
class SingleInstance;
class SleepWatcher;
class TrayHostWatcher;
namespace test {
class ControllerAccess;
} // namespace test

// How the program was started (command_line.h).
struct LaunchOptions {
    // --tray: no window at start where a tray shows the program.
    bool trayOnly = false;
    // Offered on the session bus (application_bus.h): the program's own run, not the tests'.
    bool onSessionBus = false;
};

class Controller : public QObject {
    Q_OBJECT

public:
    // Time from the frame that completes a tap to its action, and how long before that frame a
    // physical click still voids the tap.
    static constexpr double dispatchDelay = 0.08;
    static constexpr double clickGuard = 0.08;
    // A click remaps only while a contact frame is younger than this.
    static constexpr double frameFreshness = 0.25;
    // The live line shows the finger count while a frame is younger than this.
    static constexpr double liveFreshness = 0.5;
    static constexpr double refreshInterval = 0.2;

    // `defaults` holds the profiles; both must outlive the controller. `dataDir` holds the
    // icons and the help page. `instanceName` is the single-instance socket (the per-user
    // default when empty).
    Controller(Platform& platform, KeyValueStore& defaults, QString dataDir,
               QString instanceName = {});
    ~Controller() override;
    Controller(const Controller&) = delete;
    Controller& operator=(const Controller&) = delete;

    // Start-up (controller_launch.cpp). False when another copy runs: it was asked to show its
    // window and nothing of this copy was created.
    bool applicationDidFinishLaunching(const LaunchOptions& options = {});
    // The rest of the launch, run once the window's first frame is on the screen: the window
    // icon and the watchers of sleep, activation and the application in front.
    void finishLaunching();

    // The controls from outside (controller_control.cpp): a later start's switches and the
    // session bus. Each answers at once, done or refused with the reason.
    ControlAnswer control(const ControlCommand& command);
    ControlAnswer setGestures(bool on);
    ControlAnswer chooseProfileNamed(const QString& name);
    // Why switching gestures on would fail now (no mouse, a permission), in toggle()'s order;
    // nothing when it may go ahead.
    std::optional<QString> switchOnRefusal();
    [[nodiscard]] bool gesturesOn() const;

    // Gating (controller_dispatch.cpp).
    [[nodiscard]] bool canRunGestures() const;
    void cancelPendingActions();
    GestureDispatchContext dispatchContext();
    bool mayDispatch(const GestureDispatchContext& context);

    // Actions and held presses (controller_dispatch.cpp).
    void testDesktop();
    void perform(std::int64_t code, const std::optional<SavedShortcut>& shortcut);
    void postMouse(std::int64_t button, bool down);
    void sendKeys(std::uint16_t evdevKey, const std::vector<std::uint16_t>& modifiers);
    void releasePresses();

    // Run control and activation (controller_run.cpp).
    void pause();
    void toggle();
    void quit();
    void applicationDidResignActive();
    void applicationDidBecomeActive();
    void applicationWillTerminate();

    // Touch intake (controller_touch.cpp).
    void reconnect();
    void woke();
    void receive(const std::vector<Finger>& fingers);

    // The connection's life beyond the reconnect button (controller_touch.cpp): the mouse
    // going away and coming back, the login session, the process being stopped.
    void watchConnection();
    void deviceChanged(const DeviceChange& change);
    void sessionChanged(bool usable);
    void processStopping();
    void processContinued();
    // Whether the login session was found on the system bus and is followed.
    [[nodiscard]] bool watchingSession() const;
    // The window's "turn gestures back on" setting, made by buildWindow.
    QCheckBox* makeResumeSetting();
    // The window's "Start Quillbrook when I log in" and "Switch gestures on at start"
    // (controller_login.cpp), made by buildWindow.
    void makeLoginSettings();

    // The grab (controller_grab.cpp). handle() answers whether to pass the event; it rewrites
    // `event` in place. rewrite() turns a button event into one of `button`, same direction.
    bool installTap();
    bool handle(std::uint32_t type, GrabEvent& event);
    static void rewrite(GrabEvent& event, std::int64_t button, bool down);

    // Profiles and dialogs (controller_profiles.cpp).
    void changed(QComboBox* popup);
    void selectProfile();
    // The user's choice of the active profile, from any of the places that offer it. False
    // (nothing changes) while a dialog of the program is open, which works on the active one.
    bool chooseProfile(const Uuid& id);
    void nameProfile(int mode);
    void newProfile();
    void renameProfile();
    void duplicateProfile();
    void deleteProfile();
    void recordShortcut(QAbstractButton* button);
    void beginRecording(int gestureSlot);

    // Window and status (controller_window.cpp, controller_status.cpp).
    void buildWindow();
    void show();
    void refreshProfileUI();
    // Five times a second: the window's status lines (while it is shown) and the tray item.
    void refresh();
    void updateMenuIcon();
    // The tray item's tooltip: state, active profile and, when the mouse has one, its battery.
    QString trayToolTip();
    void access();
    void monitor();
    // The permission buttons' repair (controller_access.cpp): the help page when the button's
    // permission is allowed; else the access helper through pkexec, or what to do by hand.
    void repairAccess(bool forPosting);
    // The help page from its top, at a permission's section, and the About box.
    void openHelp();
    void helpForPermission(bool forPosting);
    void showAbout();
    // The connected mouse's battery (controller_status.cpp): read again on connection and on
    // its power supply's changes. The answer comes later and is shown if the connection it
    // was asked for still stands. The label is made by buildWindow.
    void updateBattery();
    QLabel* makeBatteryLine();
    [[nodiscard]] const std::optional<BatteryState>& batteryState() const { return battery_; }
    [[nodiscard]] int lowBatteryNotices() const { return lowBatteryNotices_; }

    // Profiles for applications (controller_applications.cpp): another window came to the
    // front, so the profile bound to its application, or else the user's choice, becomes
    // active. The program's own windows change nothing.
    void frontmostApplicationChanged();
    // The dialog that binds applications to the active profile.
    void chooseApplications();

    // The store of work profiles, created on first use.
    ProfileStore& profiles();

    // How the touch surface scrolls (controller_scroll.cpp): read from the settings at
    // construction, changed by the window's controls, which buildWindow makes.
    [[nodiscard]] const ScrollSettings& scrollSettings() const { return scrollSettings_; }
    QWidget* makeScrollSettings();
    void chooseScrollMode(int menuIndex);
    void chooseScrollSpeed(int percent);

private:
    friend class test::ControllerAccess; // the tests' named view of the state below
    class RecordingScope;                // gestures off while a dialog is open

    // Run-time state, in the meaning the operations above give it.
    std::unique_ptr<QWidget> window;
    QSystemTrayIcon* statusItem = nullptr; // owned; absent without a tray host
    QLabel* status = nullptr;
    QLabel* live = nullptr;
    QLabel* permission = nullptr;
    QCheckBox* gesturesSwitch = nullptr; // checked: gestures are on; the one truth about it
    GestureState gesture;
    double lastFrame = 0;
    double lastClick = 0;
    QString lastGesture;
    QString lastAction;
    bool grabCreated = false; // the grab exists: its clone was made once
    bool ready = false;
    QTimer* timer = nullptr;
    ClickRemap presses; // the held presses of remapped clicks
    std::uint64_t lastSender = 0;
    bool senderIsMouse = false;
    QComboBox* profileMenu = nullptr;
    std::vector<QComboBox*> actionMenus;
    std::vector<QPushButton*> recordButtons;
    bool recording = false;
    std::int64_t actionGeneration = 0;
    QString applicationStatus;       // the status line's text while a profile is active for an app
    QString statusBeforeApplication; // the status line's text it took the place of
    std::optional<ApplicationIdentity> shownApplication; // the application it names
    QCheckBox* resumeOnReconnect = nullptr;
    QLabel* batteryLine = nullptr;
    QCheckBox* autostartBox_ = nullptr;     // "Start Quillbrook when I log in"
    QCheckBox* startGesturesBox_ = nullptr; // "Switch gestures on at start"
    ScrollSettings scrollSettings_;
    QComboBox* scrollMode_ = nullptr;
    QSlider* scrollSpeed_ = nullptr;
    QLabel* scrollSpeedValue_ = nullptr;

    // Parts of handle() (controller_grab.cpp).
    void grabStoppedBySystem();
    bool fromMouse(std::uint64_t sender);
    ClickOutcome buttonDown(std::int64_t physical);
    ClickOutcome clickWithFingers(std::int64_t physical, std::int64_t resting);
    ClickOutcome buttonUp(std::int64_t physical);

    // The connection's life (controller_touch.cpp).
    void mouseWentAway();
    void mouseCameBack();
    bool resumeSettingOn();
    // Writes the box's state; resumeUnsaved_ says whether it got through.
    void saveResumeSetting();
    void showBattery(std::optional<BatteryState> battery);
    void noticeLowBattery(int level);

    // The window's slot rows (controller_window.cpp): one row of a slot, and the section of the
    // two swipe slots.
    QHBoxLayout* makeSlotRow(int slot, const QString& label);
    QLayout* makeSwipeSection();
    // Brings the scrolling controls in line with scrollSettings_ (controller_scroll.cpp).
    void showScrollSettings();

    void buildApplicationMenu();
    void createStatusItem();
    // The tray menu's gesture item and profile list, in line with the state
    // (controller_launch.cpp).
    void updateTrayMenu();
    void trayGesturesChosen();
    // The session bus's view of the state, told of changes (controller_control.cpp).
    void publishState();
    void startOnSessionBus();
    // The permission buttons' repair (controller_access.cpp).
    bool confirmRuleInstall();
    void runAccessHelper(bool install);
    void accessHelperEnded(HelperOutcome outcome, int exitStatus);
    void showAccessInstructions(const QString& text, const QString& commands);
    bool repairing_ = false; // the access helper runs
    // Starting with the session (controller_login.cpp).
    bool startGesturesSettingOn();
    void switchOnAtStartWhenReady();
    void showAutostartState();
    // The outcome of Overview or Show desktop (`name`), when the desktop answers.
    void showDesktopAnswer(const QString& name, std::int32_t result);
    void makeStatusItem();
    void trayHostChanged(bool registered);
    // Whether the session shows tray items: a closed window then leaves the program there.
    bool trayPresent();
    void updateFooter();
    // Shows in the status line how the settings writes since the last look went
    // (controller_window.cpp).
    void showSaveOutcome();
    // What keeps the settings file from being read or written, as the status line says it;
    // empty when nothing does (controller_window.cpp).
    QString settingsProblem() const;
    void showApplicationProfile(const std::optional<ApplicationIdentity>& application);

    Platform& platform_;
    KeyValueStore& defaults_;
    WriteWatch writes_;                   // the profile store writes through it
    QString settingsPlace_;               // the settings file, as the status line names it
    bool unsaved_ = false;                // a change is kept in memory that no write has stored yet
    bool resumeUnsaved_ = false;          // the resume box's state is not in the file yet
    QPushButton* deleteButton_ = nullptr; // "Delete profile", off while one profile is left
    QString dataDir_;
    QString instanceName_;
    std::unique_ptr<ProfileStore> profileStore_;
    std::unique_ptr<SingleInstance> singleInstance_;
    std::unique_ptr<SleepWatcher> sleepWatcher_;
    QMenuBar* applicationMenu_ = nullptr; // placed into the window by buildWindow()
    std::unique_ptr<QMenu> trayMenu_;
    QAction* trayGestures_ = nullptr;          // "Gestures off" while on, "Gestures on" while off
    QAction* trayProfiles_ = nullptr;          // the separator above the profile list
    QActionGroup* trayProfileGroup_ = nullptr; // the profile list, the tray menu's child
    std::unique_ptr<ApplicationBus> bus_;
    bool startSwitchPending_ = false; // "Switch gestures on at start" still to do
    // What the tray menu and the session bus last showed of the state refresh() follows.
    struct OutsideView {
        bool gesturesOn = false;
        Uuid activeProfile;
        int batteryLevel = -1;
        bool operator==(const OutsideView&) const = default;
    };
    std::optional<OutsideView> outsideView_;
    std::optional<bool> shownActive_;     // the state the tray icon shows
    TrayHostWatcher* trayHost_ = nullptr; // the controller's child
    std::unique_ptr<SessionWatcher> sessionWatcher_;
    bool resumeWhenBack_ = false;     // gestures were on when the mouse went away
    bool sessionUsable_ = true;       // the login session is active and unlocked
    bool resumeAfterSession_ = false; // gestures were on when the session was left
    bool stoppedBySignal_ = false;    // SIGTSTP let the mouse go; SIGCONT takes it again
    bool gesturesBeforeStop_ = false;
    std::optional<BatteryState> battery_;
    std::uint64_t connections_ = 0;  // sensor connections made or lost: whose battery an answer is
    bool lowBatteryNoticed_ = false; // the low-level notice was given for this discharge
    int lowBatteryNotices_ = 0;
    // What the permission and live lines show, so refresh() formats them only when it changed.
    struct StatusLines {
        bool mayPost = false;
        bool mayWatch = false;
        std::int64_t resting = 0;
        QString gesture;
        QString action;
        bool operator==(const StatusLines&) const = default;
    };
    std::optional<StatusLines> shownLines_;
    // Brings the two lines up to date (controller_status.cpp); show() calls it too.
    void updateStatusLines();
};

// The program-wide controller: set by the normal run mode, reached by the sensor client on the
// main thread. It clears itself when the controller goes away.
QPointer<Controller>& controller();

} // namespace qb
