// SPDX-License-Identifier: GPL-3.0-or-later
#include "window_fit.h"

#include <algorithm>

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "focus_tracker.h"

namespace qb {

namespace {

// A window-manager frame the window has not been given yet is reckoned at this much: a title
// bar and thin borders, so that a first placement leaves the title bar on the screen.
constexpr QMargins expectedFrame(4, 32, 4, 4);

// The smallest a shrunk window gets, so a tiny area still leaves something usable.
constexpr QSize smallestClient(320, 240);

int clampStart(int start, int length, int areaStart, int areaLength) {
    // A frame longer than the area starts at the area's start: the title bar and the leading
    // edge are what must stay reachable.
    return std::max(areaStart, std::min(start, areaStart + areaLength - length));
}

} // namespace

WindowFit fitWindow(QSize natural, QSize wanted, QMargins frame, QRect available,
                    int scrollBarExtent, std::optional<QPoint> framePos) {
    const QSize room(available.width() - frame.left() - frame.right(),
                     available.height() - frame.top() - frame.bottom());
    QSize client = wanted.boundedTo(natural).boundedTo(room);
    // A scroll bar in one direction takes room from the other.
    if (client.height() < natural.height() && client.width() >= natural.width()) {
        client.setWidth(std::min(natural.width() + scrollBarExtent, room.width()));
    } else if (client.width() < natural.width() && client.height() >= natural.height()) {
        client.setHeight(std::min(natural.height() + scrollBarExtent, room.height()));
    }
    client = client.expandedTo(smallestClient.boundedTo(natural));

    const QSize outer(client.width() + frame.left() + frame.right(),
                      client.height() + frame.top() + frame.bottom());
    QPoint place =
        framePos.value_or(QPoint(available.x() + (available.width() - outer.width()) / 2,
                                 available.y() + (available.height() - outer.height()) / 2));
    place.setX(clampStart(place.x(), outer.width(), available.x(), available.width()));
    place.setY(clampStart(place.y(), outer.height(), available.y(), available.height()));
    return WindowFit{client, place, client != natural};
}

WindowFitter::WindowFitter(QWidget* window, QScrollArea* scroller, QSize natural)
    : QObject(window), window_(window), scroller_(scroller), natural_(natural) {
    window_->installEventFilter(this);
    fit(natural_, std::nullopt);
}

void WindowFitter::fit(QSize wanted, std::optional<QPoint> framePos) {
    const QScreen* screen = window_->screen();
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    if (screen == nullptr) {
        return;
    }
    const QRect frameRect = window_->frameGeometry();
    const QRect inner = window_->geometry();
    QMargins frame(inner.left() - frameRect.left(), inner.top() - frameRect.top(),
                   frameRect.right() - inner.right(), frameRect.bottom() - inner.bottom());
    // On Wayland the compositor draws the frame and the toolkit never learns its size.
    const bool wayland = QGuiApplication::platformName() == QLatin1String("wayland");
    if (frame.isNull() && (!window_->isVisible() || wayland)) {
        frame = expectedFrame;
    }
    QRect available = screen->availableGeometry();
    // There the toolkit takes the whole screen for available; KWin's script reports what its
    // panels leave (focus_tracker.h). Only the size counts: the compositor places the window.
    if (const std::optional<QRect> area = QBCompositorWorkArea(); wayland && area) {
        available.setSize(area->size().boundedTo(available.size()));
    }
    // The room a scroll bar takes beside the content, as the scroll area lays it out.
    int extent = scroller_->verticalScrollBar()->sizeHint().width();
    if (scroller_->style()->styleHint(QStyle::SH_ScrollView_FrameOnlyAroundContents, nullptr,
                                      scroller_) != 0) {
        extent += scroller_->style()->pixelMetric(QStyle::PM_ScrollView_ScrollBarSpacing, nullptr,
                                                  scroller_);
    }
    const WindowFit placement = fitWindow(natural_, wanted, frame, available, extent, framePos);
    if (placement.shrunk) {
        window_->setMinimumSize(smallestClient.boundedTo(placement.client));
        window_->setMaximumSize(natural_.width() + extent, natural_.height() + extent);
    } else {
        window_->setFixedSize(placement.client);
    }
    if (window_->size() != placement.client) {
        window_->resize(placement.client);
    }
    if (frameRect.topLeft() != placement.framePos) {
        window_->move(placement.framePos);
    }
}

void WindowFitter::refit() {
    fit(window_->size(), window_->frameGeometry().topLeft());
}

void WindowFitter::followScreen() {
    delete screenWatch_;
    screenWatch_ = nullptr;
    QWindow* handle = window_->windowHandle();
    if (handle == nullptr || handle->screen() == nullptr) {
        return;
    }
    screenWatch_ = new QObject(this);
    connect(handle->screen(), &QScreen::availableGeometryChanged, screenWatch_,
            [this] { fit(natural_, window_->frameGeometry().topLeft()); });
}

bool WindowFitter::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window_) {
        return false;
    }
    switch (event->type()) {
    case QEvent::Show:
        if (QWindow* handle = window_->windowHandle(); handle != nullptr && handle != watched_) {
            watched_ = handle;
            connect(handle, &QWindow::screenChanged, this, [this] {
                followScreen();
                fit(natural_, window_->frameGeometry().topLeft());
            });
            followScreen();
        }
        // The window manager frames the window after it is mapped; its real frame is known
        // once the event loop has run.
        awaitingFrame_ = true;
        QTimer::singleShot(0, this, &WindowFitter::refit);
        break;
    case QEvent::Move:
        // Framing moves the window: the first move that shows a frame fits it once more.
        if (awaitingFrame_ && window_->frameGeometry() != window_->geometry()) {
            awaitingFrame_ = false;
            QTimer::singleShot(0, this, &WindowFitter::refit);
        }
        break;
    default:
        break;
    }
    return false;
}

} // namespace qb
