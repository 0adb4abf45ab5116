// SPDX-License-Identifier: GPL-3.0-or-later
// One running copy per user: the first copy listens on a per-user local socket; a later copy
// asks it to show its window and ends.
#pragma once

#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

namespace qb {

class SingleInstance : public QObject {
    Q_OBJECT

public:
    // The request a later copy sends.
    static constexpr char showRequest[] = "show\n";

    // `name` is the socket: a full path, or empty for the per-user default in the runtime
    // directory.
    explicit SingleInstance(QString name = {});
    ~SingleInstance() override;

    // The default socket of this user.
    static QString defaultName();

    // True when another copy answers on the socket; it has been asked to show its window.
    bool handOver();
    // Starts answering later copies; a socket left behind by a crashed copy is replaced.
    bool listen();
    [[nodiscard]] const QString& name() const { return name_; }

signals:
    void showRequested();

private:
    void accept();
    void read(QLocalSocket* socket);

    QString name_;
    QLocalServer* server_ = nullptr;
};

} // namespace qb
