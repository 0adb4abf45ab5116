// SPDX-License-Identifier: GPL-3.0-or-later
// The status display (the window's permission and live lines, the tray item) and the two
// permission buttons.
#include <QCheckBox>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QUrl>
#include <QWidget>

#include "controller.h"
#include "localization.h"
#include "platform.h"
#include "tray_icons.h"

namespace qb {

namespace {

// The help page explains the udev rule that grants both permissions; nothing here asks for
// privileges. A translated page lives in help/<language>/, the English one in help/.
QUrl helpSection(const QString& dataDir, const QString& fragment) {
    QString page =
        dataDir + QStringLiteral("/help/") + localizationName() + QStringLiteral("/index.html");
    if (!QFileInfo::exists(page)) {
        page = dataDir + QStringLiteral("/help/index.html");
    }
    QUrl url = QUrl::fromLocalFile(page);
    if (!fragment.isEmpty()) {
        url.setFragment(fragment);
    }
    return url;
}

// At or below this level the user is told once, while the battery discharges.
constexpr int lowBatteryLevel = 10;

QString batteryText(const BatteryState& battery) {
    return battery.charging ? L("battery.charging", battery.level) : L("battery", battery.level);
}

// Without a tray item the desktop's notification service shows the notice.
void notifyDesktop(const QString& title, const QString& body) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    call << QStringLiteral("Quillbrook") << 0U << QStringLiteral("io.github.quillbrook.Quillbrook")
         << title << body << QStringList() << QVariantMap() << -1;
    QDBusConnection::sessionBus().asyncCall(call);
}

} // namespace

QLabel* Controller::makeBatteryLine() {
    batteryLine = new QLabel();
    batteryLine->setTextFormat(Qt::PlainText);
    batteryLine->setVisible(battery_.has_value());
    if (battery_) {
        batteryLine->setText(batteryText(*battery_));
    }
    return batteryLine;
}

void Controller::updateBattery() {
    if (!ready) {
        showBattery(std::nullopt);
        return;
    }
    platform_.readSensorBattery([self = QPointer<Controller>(this),
                                 connection = connections_](std::optional<BatteryState> battery) {
        // The answer for a mouse that went away meanwhile is not this one's.
        Controller* controller = self.data();
        if (controller != nullptr && controller->ready && controller->connections_ == connection) {
            controller->showBattery(battery);
        }
    });
}

void Controller::showBattery(std::optional<BatteryState> battery) {
    battery_ = battery;
    if (batteryLine != nullptr) {
        // A model without a battery shows nothing at all.
        batteryLine->setVisible(battery_.has_value());
        batteryLine->setText(battery_ ? batteryText(*battery_) : QString());
    }
    if (!battery_) {
        return;
    }
    if (battery_->charging || battery_->level > lowBatteryLevel) {
        lowBatteryNoticed_ = false;
    } else if (!lowBatteryNoticed_) {
        lowBatteryNoticed_ = true;
        noticeLowBattery(battery_->level);
    }
    updateMenuIcon();
}

void Controller::noticeLowBattery(int level) {
    ++lowBatteryNotices_;
    const QString title = L("battery.low.title");
    const QString body = L("battery.low", level);
    if (statusItem != nullptr && QSystemTrayIcon::supportsMessages()) {
        statusItem->showMessage(title, body, QSystemTrayIcon::Warning);
    } else {
        notifyDesktop(title, body);
    }
}

void Controller::refresh() {
    // Nobody sees a hidden window's lines; show() brings them up to date first. The
    // permissions are asked either way: one granted late opens the output device.
    if (window != nullptr && window->isVisible()) {
        updateStatusLines();
    } else {
        platform_.mayPostInput();
        platform_.mayWatchInput();
    }
    switchOnAtStartWhenReady();
    updateMenuIcon();
    // The tray menu and the session bus follow the switch, the active profile and the battery;
    // changes of the profiles themselves reach them through refreshProfileUI().
    const OutsideView view{gesturesOn(), profiles().activeID(), battery_ ? battery_->level : -1};
    if (view != outsideView_) {
        outsideView_ = view;
        updateTrayMenu();
        publishState();
    }
}

void Controller::updateStatusLines() {
    const bool mayPost = platform_.mayPostInput();
    const bool mayWatch = platform_.mayWatchInput();
    // lastFrame 0 means no frame since the last connection, however early the clock is.
    const bool fresh = lastFrame > 0 && platform_.now() - lastFrame < liveFreshness;
    StatusLines lines{mayPost, mayWatch, fresh ? gesture.count() : std::int64_t{0}, lastGesture,
                      lastAction};
    if (shownLines_ == lines) {
        return;
    }
    if (!shownLines_ || shownLines_->mayPost != mayPost || shownLines_->mayWatch != mayWatch) {
        const QString granted = L("ok");
        const QString missing = L("pending");
        permission->setText(
            L("permissions", mayPost ? granted : missing, mayWatch ? granted : missing));
    }
    live->setText(L("live", lines.resting, lastGesture, lastAction));
    shownLines_ = std::move(lines);
}

void Controller::updateMenuIcon() {
    if (statusItem == nullptr) {
        return;
    }
    const bool active = gesturesSwitch->isChecked();
    // The tray host is told only about changes: this runs five times a second.
    if (!shownActive_ || *shownActive_ != active) {
        shownActive_ = active;
        statusItem->setIcon(trayIcon(dataDir_, active));
    }
    const QString toolTip = trayToolTip();
    if (statusItem->toolTip() != toolTip) {
        statusItem->setToolTip(toolTip);
    }
}

QString Controller::trayToolTip() {
    const bool active = gesturesSwitch->isChecked();
    QString text = QStringLiteral("Quillbrook · ") + L(active ? "menu.active" : "menu.pause") +
                   QStringLiteral(" · ") + QString::fromStdString(profiles().current().name);
    if (battery_) {
        text += QStringLiteral(" · ") + batteryText(*battery_);
    }
    return text;
}

void Controller::openHelp() {
    platform_.openUrl(helpSection(dataDir_, QStringLiteral("")));
}

void Controller::helpForPermission(bool forPosting) {
    if (forPosting) {
        platform_.openUrl(helpSection(dataDir_, QStringLiteral("accessibility")));
    } else {
        platform_.openUrl(helpSection(dataDir_, QStringLiteral("input-monitoring")));
    }
}

void Controller::access() {
    repairAccess(true);
}

void Controller::monitor() {
    repairAccess(false);
}

} // namespace qb
