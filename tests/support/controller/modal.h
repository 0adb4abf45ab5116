// SPDX-License-Identifier: GPL-3.0-or-later
// Drives a modal dialog that a controller operation opens and waits for.
#pragma once

#include <functional>

#include <QApplication>
#include <QDialog>
#include <QTimer>

namespace qb::test {

// Runs `operation`, which opens a modal dialog of type D; once the dialog is up, `interact`
// gets it and must close it. A dialog left open is rejected after two seconds so a failing
// test cannot hang. Returns whether a dialog of type D was seen.
template <class D>
bool withDialog(const std::function<void()>& operation, const std::function<void(D&)>& interact) {
    bool seen = false;
    // Both timers live only for this call, so none of them can fire into a later test.
    QTimer opener;
    opener.setSingleShot(true);
    QObject::connect(&opener, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget())) {
            seen = true;
            interact(*dialog);
        }
    });
    opener.start(0);
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            dialog->reject();
        }
    });
    watchdog.start(2000);
    operation();
    return seen;
}

} // namespace qb::test
