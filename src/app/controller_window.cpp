// SPDX-License-Identifier: GPL-3.0-or-later
// The settings window: built once at start-up, shown again from the menus, and its profile
// panel kept in line with the store.
#include <algorithm>
#include <cmath>
#include <utility>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

#include "actions.h"
#include "controller.h"
#include "focus_tracker.h"
#include "gesture_slot.h"
#include "icon_files.h"
#include "localization.h"
#include "profile.h"
#include "releasing_window.h"
#include "settings_store.h"
#include "shortcut_display.h"
#include "swipe.h"
#include "window_activation.h"
#include "window_fit.h"
#include "window_parts.h"

namespace qb {

namespace {

constexpr int contentWidth = 790;
constexpr int contentHeight = 920;
constexpr int sideMargin = 28;
constexpr int topMargin = 24;
constexpr int rowSpacing = 10;
constexpr int iconSize = 44;
constexpr int profileMenuWidth = 220;
constexpr int fingerLabelWidth = 100;
constexpr int actionMenuWidth = 320;
constexpr int recordButtonWidth = 215;
constexpr int sectionCount = 2;
constexpr int fingersPerSection = 4;

// The height a wrapping label of `font` needs for two lines.
int twoLineHeight(const QFont& font) {
    QLabel probe(QStringLiteral("M\nM"));
    probe.setFont(font);
    return probe.sizeHint().height();
}

// A button title shows "&" as a mnemonic marker unless it is doubled.
QString literalButtonText(const QString& text) {
    QString escaped = text;
    return escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QWidget* headerRow(const QString& dataDir) {
    auto* header = new QWidget();
    QHBoxLayout* layout = row(12);
    header->setLayout(layout);
    auto* icon = new QLabel();
    const int side = scaled(iconSize);
    icon->setFixedSize(side, side);
    // The picture for the screen's pixels; the label scales it to its size.
    icon->setPixmap(
        applicationPicture(dataDir, static_cast<int>(std::ceil(side * qApp->devicePixelRatio()))));
    icon->setScaledContents(true);
    layout->addWidget(icon);
    layout->addWidget(singleLineLabel(L("hero"), windowFont(26, QFont::Bold)));
    return header;
}

} // namespace

void Controller::buildWindow() {
    window = std::make_unique<ReleasingWindow>(
        nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                     Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    window->setWindowTitle(QStringLiteral("Quillbrook %1 · Magic Mouse").arg(QB_VERSION));
    auto* frame = new QVBoxLayout(window.get());
    frame->setContentsMargins(0, 0, 0, 0);
    frame->setSpacing(0);
    // The menu bar sits above the content, outside the scrolling part, so it stays in reach.
    if (applicationMenu_ != nullptr) {
        frame->setMenuBar(applicationMenu_);
    }
    auto* scroller = new QScrollArea();
    scroller->setObjectName(QStringLiteral("scroller"));
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidgetResizable(false);
    scroller->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    frame->addWidget(scroller);
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("content"));
    content->setFont(windowFont(designTextSize));

    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(sideMargin, topMargin, sideMargin, 0);
    column->setSpacing(rowSpacing);
    const auto addRow = [column](QLayout* layout) {
        auto* holder = new QWidget();
        holder->setLayout(layout);
        column->addWidget(holder, 0, Qt::AlignLeft);
    };

    // 1. Header.
    column->addWidget(headerRow(dataDir_), 0, Qt::AlignLeft);
    // 2. Introduction.
    QLabel* intro = wrappingLabel(L("intro"), windowFont(designTextSize));
    makeSecondary(intro);
    column->addWidget(intro);
    // 3 and 4. Status and permission lines.
    status->setFont(windowFont(designTextSize, QFont::DemiBold));
    status->setTextFormat(Qt::PlainText);
    // Error texts that explain what to do run longer than the column in some languages; the
    // line wraps rather than cutting them off. It always keeps the room of two lines, so that
    // no row below it moves when its text changes.
    status->setWordWrap(true);
    status->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    status->setFixedHeight(twoLineHeight(status->font()));
    column->addWidget(status);
    permission->setFont(windowFont(12));
    permission->setTextFormat(Qt::PlainText);
    column->addWidget(permission);
    column->addWidget(makeBatteryLine());
    // 5. Permission buttons and reconnect.
    {
        QHBoxLayout* buttons = row(8);
        QPushButton* accessButton = pushButton(L("permission.access"));
        QPushButton* monitorButton = pushButton(L("permission.monitor"));
        QPushButton* reconnectButton = pushButton(L("reconnect"));
        connect(accessButton, &QPushButton::clicked, this, &Controller::access);
        connect(monitorButton, &QPushButton::clicked, this, &Controller::monitor);
        connect(reconnectButton, &QPushButton::clicked, this, &Controller::reconnect);
        buttons->addWidget(accessButton);
        buttons->addWidget(monitorButton);
        buttons->addWidget(reconnectButton);
        addRow(buttons);
    }
    // 6. Profile row.
    {
        QHBoxLayout* profileRow = row(8);
        profileRow->addWidget(singleLineLabel(L("profile.label"), windowFont(designTextSize)));
        profileMenu = new QComboBox();
        profileMenu->setFixedWidth(scaled(profileMenuWidth));
        connect(profileMenu, &QComboBox::activated, this, &Controller::selectProfile);
        profileRow->addWidget(profileMenu);
        QPushButton* newButton = pushButton(L("profile.new"));
        QPushButton* renameButton = pushButton(L("profile.rename"));
        QPushButton* duplicateButton = pushButton(L("profile.duplicate"));
        deleteButton_ = pushButton(L("profile.delete"));
        deleteButton_->setObjectName(QStringLiteral("deleteProfile"));
        connect(newButton, &QPushButton::clicked, this, &Controller::newProfile);
        connect(renameButton, &QPushButton::clicked, this, &Controller::renameProfile);
        connect(duplicateButton, &QPushButton::clicked, this, &Controller::duplicateProfile);
        connect(deleteButton_, &QPushButton::clicked, this, &Controller::deleteProfile);
        profileRow->addWidget(newButton);
        profileRow->addWidget(renameButton);
        profileRow->addWidget(duplicateButton);
        addRow(profileRow);
        // A row of their own below: beside the others the profile row would not fit in every
        // language (French overlapped the menu's arrow).
        QHBoxLayout* applicationsRow = row(8);
        QPushButton* applicationsButton = pushButton(L("applications.button"));
        connect(applicationsButton, &QPushButton::clicked, this, &Controller::chooseApplications);
        applicationsRow->addWidget(applicationsButton);
        applicationsRow->addWidget(deleteButton_);
        addRow(applicationsRow);
    }
    // 7. The gestures switch. Only the user's click runs toggle(); the code that switches it
    // off itself calls what it needs.
    // The user's own choice ends a switch-on still waiting for the mouse at start.
    connect(gesturesSwitch, &QCheckBox::clicked, this, [this] { startSwitchPending_ = false; });
    connect(gesturesSwitch, &QCheckBox::clicked, this, &Controller::toggle);
    // Each beside the setting it goes with: switching on at start beside the switch, starting
    // at login beside switching on again at a reconnection.
    makeLoginSettings();
    QHBoxLayout* switchRow = row(18);
    switchRow->addWidget(gesturesSwitch);
    switchRow->addWidget(startGesturesBox_);
    addRow(switchRow);
    QHBoxLayout* keepRow = row(18);
    keepRow->addWidget(makeResumeSetting());
    keepRow->addWidget(autostartBox_);
    addRow(keepRow);
    // 8 and 9. Click and tap sections, one row per slot.
    for (int section = 0; section < sectionCount; ++section) {
        auto* block = new QVBoxLayout();
        block->setContentsMargins(0, 0, 0, 0);
        block->setSpacing(rowSpacing);
        QLabel* heading = singleLineLabel(L(section == 0 ? "section.click" : "section.tap"),
                                          windowFont(12, QFont::Bold));
        makeSecondary(heading);
        block->addWidget(heading);
        for (int fingers = 1; fingers <= fingersPerSection; ++fingers) {
            const int slot = section == 0 ? clickSlot(fingers) : tapSlot(fingers);
            block->addLayout(makeSlotRow(
                slot, fingers == 1 ? L("finger.one") : L("finger.many", std::int64_t{fingers})));
        }
        addRow(block);
    }
    // The two-finger swipes, slots of their own.
    addRow(makeSwipeSection());
    // 10. Hint.
    QLabel* hint = wrappingLabel(L("record.hint"), windowFont(11));
    makeSecondary(hint);
    column->addWidget(hint);
    refreshProfileUI();
    // How the touch surface scrolls.
    column->addWidget(makeScrollSettings());
    // 11. Live line.
    live->setFont(windowFont(12, QFont::Normal, true));
    live->setTextFormat(Qt::PlainText);
    column->addWidget(live);
    // 12. Desktop test.
    QPushButton* testButton = pushButton(L("test.desktop"));
    connect(testButton, &QPushButton::clicked, this, &Controller::testDesktop);
    column->addWidget(testButton, 0, Qt::AlignLeft);
    // 13. Footer.
    QLabel* footer = wrappingLabel(L("footer"), windowFont(11));
    footer->setObjectName(QStringLiteral("footer")); // its text follows the tray host
    makeSecondary(footer);
    column->addWidget(footer);
    // The column is pinned at the top only.
    column->addStretch(1);
    takeWheelOnlyWithFocus(content);

    // The design's size, or what larger text needs: the column's width grows with the text,
    // its height with what the rows then take.
    const int width = std::max(contentWidth, scaled(contentWidth));
    column->activate();
    const int needed = column->hasHeightForWidth() ? column->totalHeightForWidth(width)
                                                   : column->totalMinimumSize().height();
    content->setFixedSize(width, std::max(contentHeight, needed));
    scroller->setWidget(content);

    const int menuHeight = applicationMenu_ != nullptr ? applicationMenu_->sizeHint().height() : 0;
    // Placed inside the screen's available area now and whenever it is shown again, and on
    // Plasma Wayland whenever KWin reports another area its panels leave.
    auto* fitter = new WindowFitter(window.get(), scroller,
                                    QSize(content->width(), content->height() + menuHeight));
    QBWatchCompositorWorkArea([fitter = QPointer<WindowFitter>(fitter)] {
        if (WindowFitter* alive = fitter.data()) {
            alive->refit();
            // Shown before the area was known, it may have been placed across the panel.
            QBKeepOwnWindowInWorkArea();
        }
    });
}

QHBoxLayout* Controller::makeSlotRow(int slot, const QString& label) {
    QHBoxLayout* slotRow = row(18);
    QLabel* slotLabel = singleLineLabel(label, windowFont(designTextSize));
    slotLabel->setFixedWidth(scaled(fingerLabelWidth));
    slotRow->addWidget(slotLabel);

    auto* popup = new QComboBox();
    popup->setFixedWidth(scaled(actionMenuWidth));
    popup->addItems(choices());
    popup->setProperty("tag", slot);
    connect(popup, &QComboBox::activated, this, [this, popup] { changed(popup); });
    slotRow->addWidget(popup);

    QPushButton* record = pushButton(L("record.button"));
    // The design's width, or what a long shortcut in the desktop's words needs
    // ("Strg+Alt+Umschalt+Super+Bild abwärts"): the row has room to the margin.
    record->setMinimumWidth(scaled(recordButtonWidth));
    record->setProperty("tag", slot);
    connect(record, &QPushButton::clicked, this, [this, record] { recordShortcut(record); });
    slotRow->addWidget(record);

    // Rows are made in slot order: a slot's controls sit at its number in both lists.
    actionMenus.push_back(popup);
    recordButtons.push_back(record);
    return slotRow;
}

QLayout* Controller::makeSwipeSection() {
    auto* block = new QVBoxLayout();
    block->setContentsMargins(0, 0, 0, 0);
    block->setSpacing(rowSpacing);
    QLabel* heading = singleLineLabel(L("section.swipe"), windowFont(12, QFont::Bold));
    makeSecondary(heading);
    block->addWidget(heading);
    // What "Default behavior" does for a swipe is not obvious from its name: the popups say.
    for (const auto& [swipe, key] :
         {std::pair{Swipe::left, "swipe.left"}, std::pair{Swipe::right, "swipe.right"}}) {
        block->addLayout(makeSlotRow(swipeSlot(swipe), L(key)));
        const auto defaultAction = static_cast<std::size_t>(swipeAction(action::none, swipe));
        actionMenus.back()->setToolTip(
            L("swipe.default", L("action.default"), L(actionKeys.at(defaultAction))));
    }
    return block;
}

void Controller::show() {
    if (!window) {
        return;
    }
    // refresh() leaves a hidden window's status lines alone.
    updateStatusLines();
    showAutostartState();
    if (window->isMinimized()) {
        window->showNormal();
    } else {
        window->show();
    }
    window->raise();
    // On Wayland only a launcher's token lets the window come forward by itself.
    const bool withToken = activationTokenPending();
    window->activateWindow();
    if (!withToken) {
        raiseWithoutToken(window.get());
    }
}

void Controller::refreshProfileUI() {
    ProfileStore& store = profiles();
    if (profileMenu != nullptr) {
        profileMenu->clear();
        const std::vector<WorkProfile>& all = store.profiles();
        for (const WorkProfile& profile : all) {
            profileMenu->addItem(QString::fromStdString(profile.name),
                                 QString::fromStdString(profile.id.text()));
        }
        for (std::size_t i = 0; i < all.size(); ++i) {
            if (all[i].id == store.activeID()) {
                profileMenu->setCurrentIndex(static_cast<int>(i));
                break;
            }
        }
    }
    const WorkProfile active = store.current();
    for (std::size_t slot = 0; slot < actionMenus.size(); ++slot) {
        const std::int64_t code = active.action(static_cast<int>(slot));
        actionMenus[slot]->setCurrentIndex(static_cast<int>(code));
        QPushButton* record = recordButtons.at(slot);
        record->setEnabled(code == action::custom);
        const std::optional<SavedShortcut> shortcut = active.shortcut(static_cast<int>(slot));
        record->setText(shortcut ? literalButtonText(shortcutDisplayText(*shortcut))
                                 : L("record.button"));
        record->setToolTip(L("record.button"));
    }
    if (window) {
        // A record button's new title may need more room. The rows below the page's own
        // layout do not pass that on by themselves while the page keeps its fixed size.
        if (auto* content = window->findChild<QWidget*>(QStringLiteral("content"));
            content != nullptr && content->layout() != nullptr) {
            content->layout()->activate();
        }
    }
    if (deleteButton_ != nullptr) {
        deleteButton_->setEnabled(store.profiles().size() > 1);
    }
    showSaveOutcome();
    updateTrayMenu();
    publishState();
}

QString Controller::settingsProblem() const {
    const auto* file = dynamic_cast<const SettingsStore*>(&defaults_);
    const std::optional<SettingsProblem> problem = file ? file->problem() : std::nullopt;
    if (!problem) {
        return {};
    }
    if (problem->kind == SettingsProblem::Kind::unreadable) {
        return L("error.settings.unreadable", problem->path, std::int64_t{problem->error});
    }
    return L(problem->path == file->path() ? "error.settings.notfile" : "error.settings.lock",
             problem->path);
}

void Controller::showSaveOutcome() {
    if (resumeUnsaved_) {
        saveResumeSetting();
    }
    switch (writes_.take()) {
    case WriteWatch::Outcome::failed: {
        // The change stays in memory; the store writes its whole list again with the next
        // change, and the message stays until a write gets through.
        unsaved_ = true;
        const QString problem = settingsProblem();
        status->setText(problem.isEmpty() ? L("error.save", settingsPlace_) : problem);
        break;
    }
    case WriteWatch::Outcome::written:
        if (unsaved_) {
            unsaved_ = false;
            status->setText(L("settings.saved"));
        }
        break;
    case WriteWatch::Outcome::none:
        break;
    }
}

void Controller::showAbout() {
    const QString text =
        QStringLiteral("<p><b>Quillbrook %1</b></p><p>%2</p><p><a href=\"%3\">%3</a></p><p>%4</p>")
            .arg(QStringLiteral(QB_VERSION), L("about.text").toHtmlEscaped(),
                 QStringLiteral(QB_PROJECT_URL), L("about.license").toHtmlEscaped());
    QMessageBox::about(window.get(), L("menu.about"), text);
}

} // namespace qb
