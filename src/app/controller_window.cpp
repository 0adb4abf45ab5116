// SPDX-License-Identifier: GPL-3.0-or-later
// The settings window: built once at start-up, shown again from the menus, and its profile
// panel kept in line with the store.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

#include "actions.h"
#include "controller.h"
#include "gesture_slot.h"
#include "localization.h"
#include "profile.h"
#include "window_parts.h"

namespace qb {

namespace {

constexpr int contentWidth = 790;
constexpr int contentHeight = 820;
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

// A button title shows "&" as a mnemonic marker unless it is doubled.
QString literalButtonText(const QString& text) {
    QString escaped = text;
    return escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QWidget* headerRow() {
    auto* header = new QWidget();
    QHBoxLayout* layout = row(12);
    header->setLayout(layout);
    auto* icon = new QLabel();
    icon->setFixedSize(iconSize, iconSize);
    icon->setPixmap(QApplication::windowIcon().pixmap(iconSize, iconSize));
    icon->setScaledContents(true);
    layout->addWidget(icon);
    layout->addWidget(singleLineLabel(L("hero"), windowFont(26, QFont::Bold)));
    return header;
}

} // namespace

void Controller::buildWindow() {
    window = std::make_unique<QWidget>(
        nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                     Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    window->setWindowTitle(QStringLiteral("Quillbrook %1 · Magic Mouse").arg(QB_VERSION));
    auto* frame = new QVBoxLayout(window.get());
    frame->setContentsMargins(0, 0, 0, 0);
    frame->setSpacing(0);
    // The menu bar sits above the content, which alone keeps the fixed size.
    frame->setSizeConstraint(QLayout::SetFixedSize);
    if (applicationMenu_ != nullptr) {
        frame->setMenuBar(applicationMenu_);
    }
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("content"));
    content->setFixedSize(contentWidth, contentHeight);
    content->setFont(windowFont(13));
    frame->addWidget(content);

    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(sideMargin, topMargin, sideMargin, 0);
    column->setSpacing(rowSpacing);
    const auto addRow = [column](QLayout* layout) {
        auto* holder = new QWidget();
        holder->setLayout(layout);
        column->addWidget(holder, 0, Qt::AlignLeft);
    };

    // 1. Header.
    column->addWidget(headerRow(), 0, Qt::AlignLeft);
    // 2. Introduction.
    QLabel* intro = wrappingLabel(L("intro"), windowFont(13));
    makeSecondary(intro);
    column->addWidget(intro);
    // 3 and 4. Status and permission lines.
    status->setFont(windowFont(13, QFont::DemiBold));
    status->setTextFormat(Qt::PlainText);
    // Error texts that explain what to do run longer than the column in some languages; the
    // line wraps rather than cutting them off (the column has room for a second line).
    status->setWordWrap(true);
    column->addWidget(status);
    permission->setFont(windowFont(12));
    permission->setTextFormat(Qt::PlainText);
    column->addWidget(permission);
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
        profileRow->addWidget(singleLineLabel(L("profile.label"), windowFont(13)));
        profileMenu = new QComboBox();
        profileMenu->setFixedWidth(profileMenuWidth);
        connect(profileMenu, &QComboBox::activated, this, &Controller::selectProfile);
        profileRow->addWidget(profileMenu);
        QPushButton* newButton = pushButton(L("profile.new"));
        QPushButton* renameButton = pushButton(L("profile.rename"));
        QPushButton* duplicateButton = pushButton(L("profile.duplicate"));
        connect(newButton, &QPushButton::clicked, this, &Controller::newProfile);
        connect(renameButton, &QPushButton::clicked, this, &Controller::renameProfile);
        connect(duplicateButton, &QPushButton::clicked, this, &Controller::duplicateProfile);
        profileRow->addWidget(newButton);
        profileRow->addWidget(renameButton);
        profileRow->addWidget(duplicateButton);
        addRow(profileRow);
    }
    // 7. The gestures switch. Only the user's click runs toggle(); the code that switches it
    // off itself calls what it needs.
    connect(gesturesSwitch, &QCheckBox::clicked, this, &Controller::toggle);
    column->addWidget(gesturesSwitch, 0, Qt::AlignLeft);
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
            QHBoxLayout* slotRow = row(18);
            QLabel* fingerLabel = singleLineLabel(
                fingers == 1 ? L("finger.one") : L("finger.many", std::int64_t{fingers}),
                windowFont(13));
            fingerLabel->setFixedWidth(fingerLabelWidth);
            slotRow->addWidget(fingerLabel);

            auto* popup = new QComboBox();
            popup->setFixedWidth(actionMenuWidth);
            popup->addItems(choices());
            popup->setProperty("tag", slot);
            connect(popup, &QComboBox::activated, this, [this, popup] { changed(popup); });
            slotRow->addWidget(popup);

            QPushButton* record = pushButton(L("record.button"));
            record->setFixedWidth(recordButtonWidth);
            record->setProperty("tag", slot);
            connect(record, &QPushButton::clicked, this,
                    [this, record] { recordShortcut(record); });
            slotRow->addWidget(record);

            actionMenus.push_back(popup);
            recordButtons.push_back(record);
            block->addLayout(slotRow);
        }
        addRow(block);
    }
    // 10. Hint.
    QLabel* hint = wrappingLabel(L("record.hint"), windowFont(11));
    makeSecondary(hint);
    column->addWidget(hint);
    refreshProfileUI();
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
    makeSecondary(footer);
    column->addWidget(footer);
    // The column is pinned at the top only.
    column->addStretch(1);

    window->adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frameRect = window->frameGeometry();
        frameRect.moveCenter(screen->availableGeometry().center());
        window->move(frameRect.topLeft());
    }
}

void Controller::show() {
    if (!window) {
        return;
    }
    if (window->isMinimized()) {
        window->showNormal();
    } else {
        window->show();
    }
    window->raise();
    window->activateWindow();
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
    for (std::size_t slot = 0; slot < actionMenus.size() && slot < active.actions.size(); ++slot) {
        const std::int64_t code = active.actions[slot];
        actionMenus[slot]->setCurrentIndex(static_cast<int>(code));
        QPushButton* record = recordButtons.at(slot);
        record->setEnabled(code == action::custom);
        const std::optional<SavedShortcut>& shortcut = active.shortcuts.at(slot);
        record->setText(shortcut ? literalButtonText(QString::fromStdString(shortcut->label()))
                                 : L("record.button"));
        record->setToolTip(L("record.button"));
    }
}

} // namespace qb
