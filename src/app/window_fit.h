// SPDX-License-Identifier: GPL-3.0-or-later
// Keeps a window inside its screen's available area (the screen less panels and docks): where
// its content is taller or wider than that, the window shrinks to the area and its content
// scrolls, so that the title bar, the menu and every control stay reachable.
#pragma once

#include <optional>

#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>

class QScrollArea;
class QWindow;
class QWidget;

namespace qb {

struct WindowFit {
    QSize client;    // the window's size without the frame
    QPoint framePos; // where the frame's top-left corner goes
    bool shrunk = false;
};

// Where a window whose content wants `natural` (without the frame) goes on `available`, with a
// window-manager frame of `frame`. The client is `wanted`, cut to what the area leaves after
// the frame; once it is cut in one direction, a scroll bar of `scrollBarExtent` takes room in
// the other. The frame stays at `framePos` as far as the area allows, or is centred in the
// area without one.
WindowFit fitWindow(QSize natural, QSize wanted, QMargins frame, QRect available,
                    int scrollBarExtent, std::optional<QPoint> framePos);

// Places `window`, whose content lies in `scroller`, by fitWindow: once now (centred), and
// again whenever it is shown, its screen changes or that screen's available area changes
// (then keeping its place as far as it can). The window keeps a fixed size while its whole
// content fits; otherwise it can be resized up to the content's size.
class WindowFitter : public QObject {
    Q_OBJECT

public:
    WindowFitter(QWidget* window, QScrollArea* scroller, QSize natural);

    // Fits the window again with what is known now of its screen and frame.
    void refit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fit(QSize wanted, std::optional<QPoint> framePos);
    void followScreen();

    QWidget* window_;
    QScrollArea* scroller_;
    QSize natural_;
    QObject* screenWatch_ = nullptr; // the connection's context for the current screen
    bool awaitingFrame_ = false;     // shown, and the window manager's frame not yet seen
    // The native window whose screen changes are followed: a new one after the window gave
    // its old one back while hidden (releasing_window.h).
    QPointer<QWindow> watched_;
};

} // namespace qb
