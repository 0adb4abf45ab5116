// SPDX-License-Identifier: GPL-3.0-or-later
// The status display (the window's permission and live lines, the tray item) and the two
// permission buttons.
#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QSystemTrayIcon>
#include <QUrl>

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
    url.setFragment(fragment);
    return url;
}

} // namespace

void Controller::refresh() {
    const QString granted = L("ok");
    const QString missing = L("pending");
    permission->setText(L("permissions", platform_.mayPostInput() ? granted : missing,
                          platform_.mayWatchInput() ? granted : missing));
    // lastFrame 0 means no frame since the last connection, however early the clock is.
    const bool fresh = lastFrame > 0 && platform_.now() - lastFrame < liveFreshness;
    live->setText(L("live", fresh ? gesture.count() : std::int64_t{0}, lastGesture, lastAction));
    updateMenuIcon();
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
    const QString toolTip = QStringLiteral("Quillbrook · ") +
                            L(active ? "menu.active" : "menu.pause") + QStringLiteral(" · ") +
                            QString::fromStdString(profiles().current().name);
    if (statusItem->toolTip() != toolTip) {
        statusItem->setToolTip(toolTip);
    }
}

void Controller::access() {
    platform_.openUrl(helpSection(dataDir_, QStringLiteral("accessibility")));
}

void Controller::monitor() {
    platform_.openUrl(helpSection(dataDir_, QStringLiteral("input-monitoring")));
}

} // namespace qb
