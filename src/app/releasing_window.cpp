// SPDX-License-Identifier: GPL-3.0-or-later
#include "releasing_window.h"

#include <QHideEvent>
#include <QShowEvent>
#include <QTimer>
#include <QWindow>

namespace qb {

void ReleasingWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (!event->spontaneous()) {
        QTimer::singleShot(0, this, &ReleasingWindow::release);
    }
}

void ReleasingWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The window's popups and dialogs that outlived its last native window (a combo box's
    // list, a menu) still name that one as the window they belong to.
    if (QWindow* handle = windowHandle()) {
        for (QWidget* child : findChildren<QWidget*>()) {
            if (child->isWindow() && child->windowHandle() != nullptr &&
                child->windowHandle()->transientParent() != handle) {
                child->windowHandle()->setTransientParent(handle);
            }
        }
    }
}

void ReleasingWindow::release() {
    if (isVisible() || windowHandle() == nullptr) {
        return;
    }
    destroy();
}

} // namespace qb
