// SPDX-License-Identifier: GPL-3.0-or-later
// The window's scrolling settings: the three ways the touch surface scrolls and the speed,
// kept as global settings keys. The Controller holds the values; what scrolls reads them.
#include <array>

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>
#include <QWidget>

#include "controller.h"
#include "localization.h"
#include "scroll_settings.h"
#include "window_parts.h"

namespace qb {

namespace {

// The menu's entries, in menu order.
constexpr std::array<ScrollMode, 3> menuModes = {ScrollMode::system, ScrollMode::smooth,
                                                 ScrollMode::smoothWithMomentum};
constexpr std::array<const char*, 3> menuKeys = {"scroll.system", "scroll.smooth",
                                                 "scroll.momentum"};
// The slider moves in steps of a quarter of the base speed.
constexpr int percentPerStep = 25;
constexpr int modeMenuWidth = 260;
constexpr int speedSliderWidth = 160;

int menuIndex(ScrollMode mode) {
    for (std::size_t i = 0; i < menuModes.size(); ++i) {
        if (menuModes[i] == mode) {
            return static_cast<int>(i);
        }
    }
    return 0;
}

} // namespace

QWidget* Controller::makeScrollSettings() {
    auto* block = new QWidget();
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    QLabel* heading = singleLineLabel(L("section.scroll"), windowFont(12, QFont::Bold));
    makeSecondary(heading);
    column->addWidget(heading);

    // One row: the way it scrolls, then the speed.
    QHBoxLayout* controls = row(12);
    scrollMode_ = new QComboBox();
    scrollMode_->setObjectName(QStringLiteral("scrollMode"));
    scrollMode_->setFixedWidth(scaled(modeMenuWidth));
    for (const char* key : menuKeys) {
        scrollMode_->addItem(L(key));
    }
    connect(scrollMode_, &QComboBox::activated, this, &Controller::chooseScrollMode);
    controls->addWidget(scrollMode_);
    controls->addSpacing(scaled(12));

    controls->addWidget(singleLineLabel(L("scroll.speed"), windowFont(designTextSize)));
    scrollSpeed_ = new QSlider(Qt::Horizontal);
    scrollSpeed_->setObjectName(QStringLiteral("scrollSpeed"));
    scrollSpeed_->setFixedWidth(scaled(speedSliderWidth));
    scrollSpeed_->setRange(speedPercent(ScrollSettings::slowestSpeed) / percentPerStep,
                           speedPercent(ScrollSettings::fastestSpeed) / percentPerStep);
    scrollSpeed_->setPageStep(4);
    scrollSpeed_->setTickPosition(QSlider::TicksBelow);
    scrollSpeed_->setTickInterval(4);
    scrollSpeed_->setValue(speedPercent(scrollSettings_.speed) / percentPerStep);
    connect(scrollSpeed_, &QSlider::valueChanged, this,
            [this](int step) { chooseScrollSpeed(step * percentPerStep); });
    controls->addWidget(scrollSpeed_);
    scrollSpeedValue_ = singleLineLabel(QString(), windowFont(designTextSize));
    // As wide as the widest value, so the row never moves while the slider does.
    scrollSpeedValue_->setMinimumWidth(scrollSpeedValue_->fontMetrics().horizontalAdvance(
        L("scroll.speed.value", speedPercent(ScrollSettings::fastestSpeed))));
    controls->addWidget(scrollSpeedValue_);
    auto* holder = new QWidget();
    holder->setLayout(controls);
    column->addWidget(holder, 0, Qt::AlignLeft);

    QLabel* hint = wrappingLabel(L("scroll.hint"), windowFont(11));
    makeSecondary(hint);
    column->addWidget(hint);
    showScrollSettings();
    return block;
}

void Controller::chooseScrollMode(int index) {
    if (index < 0 || index >= static_cast<int>(menuModes.size())) {
        return;
    }
    scrollSettings_.mode = menuModes[static_cast<std::size_t>(index)];
    writeScrollMode(writes_, scrollSettings_.mode);
    showScrollSettings();
    showSaveOutcome();
}

void Controller::chooseScrollSpeed(int percent) {
    scrollSettings_.speed = speedFromPercent(percent);
    writeScrollSpeed(writes_, scrollSettings_.speed);
    showScrollSettings();
    showSaveOutcome();
}

void Controller::showScrollSettings() {
    if (scrollMode_ == nullptr) {
        return;
    }
    scrollMode_->setCurrentIndex(menuIndex(scrollSettings_.mode));
    // The driver's own wheel has its speed in the kernel's module parameters, not here.
    scrollSpeed_->setEnabled(scrollSettings_.mode != ScrollMode::system);
    scrollSpeedValue_->setText(L("scroll.speed.value", speedPercent(scrollSettings_.speed)));
}

} // namespace qb
