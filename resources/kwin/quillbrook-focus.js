// SPDX-License-Identifier: GPL-3.0-or-later
// Loaded into KWin by Quillbrook: reports the process id of each window that becomes active
// (0 when none is) and the desktop file name KWin knows its application by ("" when it knows
// none), so that a gesture meant for one application never lands in another; and the area of
// the active screen that windows may take (the screen less its panels), which a Wayland
// program cannot learn by itself, so that Quillbrook's window fits inside it.
// Plasma 6 names windows "windows", Plasma 5.27 "clients".
const reportTo = {
    service: "io.github.quillbrook.Focus",
    path: "/io/github/quillbrook/Focus",
    iface: "io.github.quillbrook.Focus",
};

function reportArea() {
    const area = workspace.clientArea(KWin.MaximizeArea, workspace.activeScreen,
                                      workspace.currentDesktop);
    callDBus(reportTo.service, reportTo.path, reportTo.iface, "WorkArea", area.x, area.y,
             area.width, area.height);
}

function report(window) {
    const pid = window && window.pid > 0 ? window.pid : 0;
    const appId = window && typeof window.desktopFileName === "string" ? window.desktopFileName : "";
    callDBus(reportTo.service, reportTo.path, reportTo.iface, "WindowActivated", pid, appId);
    reportArea();
}

// A panel that comes, goes or changes its size changes the area too.
function connectIfThere(signal, handler) {
    if (signal !== undefined) {
        signal.connect(handler);
    }
}
connectIfThere(workspace.windowAdded, reportArea);
connectIfThere(workspace.windowRemoved, reportArea);
connectIfThere(workspace.clientAdded, reportArea);
connectIfThere(workspace.clientRemoved, reportArea);
connectIfThere(workspace.virtualScreenGeometryChanged, reportArea);

if (workspace.windowActivated !== undefined) {
    workspace.windowActivated.connect(report);
    report(workspace.activeWindow);
} else {
    workspace.clientActivated.connect(report);
    report(workspace.activeClient);
}
