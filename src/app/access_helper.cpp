// SPDX-License-Identifier: GPL-3.0-or-later
#include "access_helper.h"

#include <QProcess>

#include "data_dir.h"

namespace qb {

// Runs pkexec on this installation's helper and turns either way the process can end into a call
// of `done`. The QProcess has no parent, so the handler that reports the end also frees it with
// deleteLater().
void runDeviceAccessHelper(bool install, std::function<void(int exitStatus)> done) {
    auto* helper = new QProcess();
    helper->setProgram(QStringLiteral("/usr/bin/pkexec"));
    const QString word = install ? QStringLiteral("install") : QStringLiteral("apply");
    helper->setArguments({deviceAccessHelper(), word});
    helper->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QObject::connect(helper, &QProcess::finished, helper,
                     [helper, done](int status, QProcess::ExitStatus how) {
                         helper->deleteLater();
                         done(how == QProcess::NormalExit ? status : -1);
                     });
    QObject::connect(helper, &QProcess::errorOccurred, helper,
                     [helper, done](QProcess::ProcessError error) {
                         // A crash is skipped here because finished() follows it; reporting both
                         // would call `done` twice.
                         if (error == QProcess::FailedToStart) {
                             helper->deleteLater();
                             done(-1);
                         }
                     });
    helper->start();
}

} // namespace qb
