// SPDX-License-Identifier: GPL-3.0-or-later
// Reports the process id of the focused window to Quillbrook (0 when no window has the focus)
// and the desktop file id of its application ("" for a window of no installed application)
// each time the focus moves, and when Quillbrook starts; and brings Quillbrook's own window to
// the front when Quillbrook asks, having been started again without an activation token (a
// Wayland program cannot raise its window itself). GNOME Shell 45 and later, which load
// extensions as modules; quillbrook-focus-legacy@quillbrook.github.io is the same for 43 and 44.
import Gio from 'gi://Gio';
import GLib from 'gi://GLib';
import Meta from 'gi://Meta';
import Shell from 'gi://Shell';
import * as Main from 'resource:///org/gnome/shell/ui/main.js';
import {Extension} from 'resource:///org/gnome/shell/extensions/extension.js';

const reportTo = {
    service: 'io.github.quillbrook.Focus',
    path: '/io/github/quillbrook/Focus',
    iface: 'io.github.quillbrook.Focus',
};

// On the Shell's own connection, at the same path: the one request Quillbrook makes.
const raiseInterface = `<node><interface name="${reportTo.iface}">
  <method name="RaiseOwnWindow"><arg name="raised" type="b" direction="out"/></method>
</interface></node>`;

export default class FocusReporter extends Extension {
    enable() {
        this._present = false;
        this._focusHandler = global.display.connect('notify::focus-window', () => this._report());
        // The window tracker can learn a new window's application after the window took the
        // focus: reported again then.
        this._tracker = Shell.WindowTracker.get_default();
        this._appHandler = this._tracker.connect('notify::focus-app', () => this._report());
        // Only while Quillbrook runs: a call to a name nobody owns would only fail.
        this._owner = null;
        this._watch = Gio.bus_watch_name(Gio.BusType.SESSION, reportTo.service,
            Gio.BusNameWatcherFlags.NONE,
            (connection, name, owner) => {
                this._present = true;
                this._owner = owner;
                this._report();
            },
            () => {
                this._present = false;
                this._owner = null;
            });
        this._raiser = Gio.DBusExportedObject.wrapJSObject(raiseInterface, this);
        this._raiser.export(Gio.DBus.session, reportTo.path);
    }

    // Only the program that owns the report object's name may ask, and only windows of its
    // own process come forward: no other client can make this raise anything.
    RaiseOwnWindowAsync(parameters, invocation) {
        const sender = invocation.get_sender();
        if (this._owner === null || sender !== this._owner) {
            invocation.return_dbus_error('org.freedesktop.DBus.Error.AccessDenied',
                'only Quillbrook raises its window');
            return;
        }
        Gio.DBus.session.call('org.freedesktop.DBus', '/org/freedesktop/DBus',
            'org.freedesktop.DBus', 'GetConnectionUnixProcessID', new GLib.Variant('(s)', [sender]),
            new GLib.VariantType('(u)'), Gio.DBusCallFlags.NONE, -1, null, (bus, result) => {
                let pid = 0;
                try {
                    [pid] = bus.call_finish(result).deepUnpack();
                } catch (e) {
                    invocation.return_value(new GLib.Variant('(b)', [false]));
                    return;
                }
                const own = global.display.list_all_windows().filter(window =>
                    window.get_pid() === pid && window.get_window_type() === Meta.WindowType.NORMAL);
                const chosen = own.find(window => !window.minimized) ?? own[0];
                if (chosen)
                    Main.activateWindow(chosen);
                invocation.return_value(new GLib.Variant('(b)', [chosen !== undefined]));
            });
    }

    disable() {
        this._raiser.unexport();
        this._raiser = null;
        global.display.disconnect(this._focusHandler);
        this._tracker.disconnect(this._appHandler);
        Gio.bus_unwatch_name(this._watch);
        // What was reported no longer holds once nothing reports.
        this._send(0);
        this._present = false;
    }

    _report() {
        const window = global.display.focus_window;
        const pid = window ? window.get_pid() : 0;
        const app = window ? this._tracker.get_window_app(window) : null;
        const appId = app ? app.get_id() ?? '' : '';
        // "window:N" is the tracker's name for a window it found no desktop entry for.
        this._send(pid > 0 ? pid : 0, appId.startsWith('window:') ? '' : appId);
    }

    _send(pid, appId = '') {
        if (!this._present)
            return;
        Gio.DBus.session.call(reportTo.service, reportTo.path, reportTo.iface, 'WindowActivated',
            new GLib.Variant('(is)', [pid, appId]), null, Gio.DBusCallFlags.NO_AUTO_START, -1,
            null, null);
    }
}
