// SPDX-License-Identifier: GPL-3.0-or-later
// Reports the process id of the focused window to Quillbrook (0 when no window has the focus)
// and the desktop file id of its application ("" for a window of no installed application)
// each time the focus moves, and when Quillbrook starts. GNOME Shell 45 and later, which load
// extensions as modules; quillbrook-focus-legacy@quillbrook.github.io is the same for 43 and 44.
import Gio from 'gi://Gio';
import GLib from 'gi://GLib';
import Shell from 'gi://Shell';
import {Extension} from 'resource:///org/gnome/shell/extensions/extension.js';

const reportTo = {
    service: 'io.github.quillbrook.Focus',
    path: '/io/github/quillbrook/Focus',
    iface: 'io.github.quillbrook.Focus',
};

export default class FocusReporter extends Extension {
    enable() {
        this._present = false;
        this._focusHandler = global.display.connect('notify::focus-window', () => this._report());
        // The window tracker can learn a new window's application after the window took the
        // focus: reported again then.
        this._tracker = Shell.WindowTracker.get_default();
        this._appHandler = this._tracker.connect('notify::focus-app', () => this._report());
        // Only while Quillbrook runs: a call to a name nobody owns would only fail.
        this._watch = Gio.bus_watch_name(Gio.BusType.SESSION, reportTo.service,
            Gio.BusNameWatcherFlags.NONE,
            () => {
                this._present = true;
                this._report();
            },
            () => {
                this._present = false;
            });
    }

    disable() {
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
