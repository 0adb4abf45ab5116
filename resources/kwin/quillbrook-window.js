// SPDX-License-Identifier: GPL-3.0-or-later
// Loaded into KWin by Quillbrook for its own window, where a Wayland program can neither place
// its window nor bring it to the front: keeps each window of Quillbrook's own process inside
// the area its screen leaves to windows (the screen less its panels), and, when Quillbrook was
// started again without an activation token (from a terminal, or from a tray menu that gives
// none), brings its window forward. It touches no other window. The program writes its process
// id and whether to raise in place of the markers before it loads the script.
// Plasma 6 names windows "windows", Plasma 5.27 "clients".
const ownPid = QB_OWN_PID;
const raise = QB_RAISE;

function keepInside(window) {
    const area = workspace.clientArea(KWin.MaximizeArea, window);
    const frame = window.frameGeometry;
    const width = Math.min(frame.width, area.width);
    const height = Math.min(frame.height, area.height);
    const x = Math.max(area.x, Math.min(frame.x, area.x + area.width - width));
    const y = Math.max(area.y, Math.min(frame.y, area.y + area.height - height));
    if (x !== frame.x || y !== frame.y || width !== frame.width || height !== frame.height) {
        window.frameGeometry = {x: x, y: y, width: width, height: height};
    }
}

const windows = workspace.windowList !== undefined ? workspace.windowList()
                                                   : workspace.clientList();
let chosen = null;
for (const window of windows) {
    if (window.pid === ownPid && window.normalWindow) {
        keepInside(window);
        if (chosen === null || chosen.minimized) {
            chosen = window;
        }
    }
}
if (raise && chosen !== null) {
    chosen.minimized = false;
    if (workspace.activeWindow !== undefined) {
        workspace.activeWindow = chosen;
    } else {
        workspace.activeClient = chosen;
    }
}
