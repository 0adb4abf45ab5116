// SPDX-License-Identifier: GPL-3.0-or-later
// Whether the session has a StatusNotifierItem host (the panel's tray), and when one comes or
// goes: org.kde.StatusNotifierWatcher on the session bus and its IsStatusNotifierHostRegistered.
// On X11 also a classic XEmbed tray (trayer, tint2, xfce4-panel's tray), which knows nothing of
// DBus and may come after the program too.
//
// Qt decides once per process, at the first tray icon or tray question, whether its tray items
// go over DBus, and keeps that answer: asked before the panel is up (autostart at login), it
// never shows an item. So the program asks here, and creates its tray item only once a host is
// registered.
#pragma once

#include <memory>

#include <QObject>

class QDBusPendingCallWatcher;
class QSocketNotifier;

namespace qb {

// Asks the session bus now (a short blocking call: for start-up and decisions the user waits
// for, such as closing the window).
bool statusNotifierHostRegistered();

class XEmbedTrayWatch;

class TrayHostWatcher : public QObject {
    Q_OBJECT

public:
    // `registered`: what the caller knows already; a change from it is signalled.
    explicit TrayHostWatcher(bool registered, QObject* parent = nullptr);
    ~TrayHostWatcher() override;
    // The last answer: a StatusNotifierItem host, or (on Qt's X11 platform, the only one
    // whose tray icons can dock there) an XEmbed tray.
    [[nodiscard]] bool hostRegistered() const { return registered_; }

signals:
    // The answer changed.
    void hostChanged(bool registered);

private slots:
    void ask();
    void hostRegisteredSignal();
    void hostUnregisteredSignal();

private:
    void answer(bool registered);
    void watchXEmbedTray();
    void xembedTrayEvents();
    void update();

    bool registered_;
    bool statusNotifierHost_;
    std::unique_ptr<XEmbedTrayWatch> xembed_;
    QSocketNotifier* xembedNotifier_ = nullptr; // a child
};

} // namespace qb
