// SPDX-License-Identifier: GPL-3.0-or-later
// A top-level window that gives its native window back while it is hidden.
#pragma once

#include <QWidget>

namespace qb {

// Closed, the settings window stays hidden for hours while the program lives in the tray. Qt
// keeps a hidden window's native window, and with it the backing store: an image of the
// window's size shared with the display server (2.4 MB for the settings window at scale 1).
// This window destroys its native window once it is hidden, and show() makes a new one. A
// hide that a show follows at once, and a minimized window (hidden by the window system, not
// by the program), keep theirs.
class ReleasingWindow final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void release();
};

} // namespace qb
