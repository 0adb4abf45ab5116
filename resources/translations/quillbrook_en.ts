<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name>Quillbrook</name>
    <message>
        <source>action.default</source>
        <translation>Default behavior</translation>
    </message>
    <message>
        <source>action.left</source>
        <translation>Left click</translation>
    </message>
    <message>
        <source>action.right</source>
        <translation>Right click</translation>
    </message>
    <message>
        <source>action.middle</source>
        <translation>Middle click</translation>
    </message>
    <message>
        <source>action.double</source>
        <translation>Double click</translation>
    </message>
    <message>
        <source>action.copy</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>action.paste</source>
        <translation>Paste</translation>
    </message>
    <message>
        <source>action.cut</source>
        <translation>Cut</translation>
    </message>
    <message>
        <source>action.undo</source>
        <translation>Undo</translation>
    </message>
    <message>
        <source>action.redo</source>
        <translation>Redo</translation>
    </message>
    <message>
        <source>action.back</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>action.forward</source>
        <translation>Forward</translation>
    </message>
    <message>
        <source>action.mission</source>
        <translation>Overview</translation>
    </message>
    <message>
        <source>action.desktop</source>
        <translation>Show desktop</translation>
    </message>
    <message>
        <source>action.custom</source>
        <translation>Custom shortcut…</translation>
    </message>
    <message>
        <source>menu.open</source>
        <translation>Open Quillbrook</translation>
    </message>
    <message>
        <source>menu.quit</source>
        <translation>Quit Quillbrook</translation>
    </message>
    <message>
        <source>menu.exit</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>menu.pause</source>
        <translation>Gestures off</translation>
    </message>
    <message>
        <source>menu.active</source>
        <translation>Gestures on</translation>
    </message>
    <message>
        <source>hero</source>
        <translation>Magic Mouse taps and clicks</translation>
    </message>
    <message>
        <source>intro</source>
        <translation>Tap the surface of your Magic Mouse with one to four fingers, or click with fingers resting on it, and Quillbrook runs the action you choose for that gesture.</translation>
    </message>
    <message>
        <source>permission.access</source>
        <translation>Allow input control…</translation>
    </message>
    <message>
        <source>permission.monitor</source>
        <translation>Allow input monitoring…</translation>
    </message>
    <message>
        <source>reconnect</source>
        <translation>Reconnect mouse</translation>
    </message>
    <message>
        <source>profile.label</source>
        <translation>Profile:</translation>
    </message>
    <message>
        <source>profile.new</source>
        <translation>New profile</translation>
    </message>
    <message>
        <source>profile.rename</source>
        <translation>Rename profile</translation>
    </message>
    <message>
        <source>profile.duplicate</source>
        <translation>Duplicate profile</translation>
    </message>
    <message>
        <source>profile.application</source>
        <translation>Profile “%1” for %2</translation>
    </message>
    <message>
        <source>applications.button</source>
        <translation>Applications…</translation>
    </message>
    <message>
        <source>applications.title</source>
        <translation>Applications for “%1”</translation>
    </message>
    <message>
        <source>applications.hint</source>
        <translation>While a ticked application is in front, the profile “%1” is active. An application bound to another profile moves here when you tick it.</translation>
    </message>
    <message>
        <source>applications.filter</source>
        <translation>Search applications</translation>
    </message>
    <message>
        <source>applications.running</source>
        <translation>%1 (running)</translation>
    </message>
    <message>
        <source>applications.elsewhere</source>
        <translation>bound to “%1”</translation>
    </message>
    <message>
        <source>enable</source>
        <translation>Enable gestures</translation>
    </message>
    <message>
        <source>section.click</source>
        <translation>Clicks with fingers resting on the mouse</translation>
    </message>
    <message>
        <source>section.tap</source>
        <translation>Taps</translation>
    </message>
    <message>
        <source>finger.one</source>
        <translation>1 finger</translation>
    </message>
    <message>
        <source>finger.many</source>
        <translation>%1 fingers</translation>
    </message>
    <message>
        <source>record.button</source>
        <translation>Record shortcut…</translation>
    </message>
    <message>
        <source>record.hint</source>
        <translation>Choose “Custom shortcut…” for a gesture, then record the key combination it should send.</translation>
    </message>
    <message>
        <source>test.desktop</source>
        <translation>Test “Show desktop”</translation>
    </message>
    <message>
        <source>footer</source>
        <translation>Quillbrook keeps running in the system tray when you close this window. To quit, use the tray icon’s menu.</translation>
    </message>
    <message>
        <source>footer.notray</source>
        <translation>There is no system tray here: closing this window quits Quillbrook.</translation>
    </message>
    <message>
        <source>permissions</source>
        <translation>Input control: %1 · Input monitoring: %2</translation>
    </message>
    <message>
        <source>ok</source>
        <translation>allowed</translation>
    </message>
    <message>
        <source>pending</source>
        <translation>not allowed</translation>
    </message>
    <message>
        <source>live</source>
        <translation>Fingers: %1   Last gesture: %2   Last action: %3</translation>
    </message>
    <message>
        <source>sensor.not_started</source>
        <translation>Magic Mouse not connected yet.</translation>
    </message>
    <message>
        <source>sensor.unavailable</source>
        <translation>Input devices cannot be listed on this system (no udev or /dev/input).</translation>
    </message>
    <message>
        <source>sensor.incompatible</source>
        <translation>Magic Mouse found, but its driver reports no multitouch data.</translation>
    </message>
    <message>
        <source>sensor.missing</source>
        <translation>No Magic Mouse found. Connect it, then choose “Reconnect mouse”.</translation>
    </message>
    <message>
        <source>sensor.blocked</source>
        <translation>Magic Mouse found, but it could not be opened (error %1). Check the input permissions.</translation>
    </message>
    <message>
        <source>sensor.connected</source>
        <translation>Magic Mouse connected.</translation>
    </message>
    <message>
        <source>drive.kernel</source>
        <translation>Driven by the kernel's Magic Mouse driver.</translation>
    </message>
    <message>
        <source>drive.raw</source>
        <translation>Driven by Quillbrook through the mouse's raw HID node: this kernel's Magic Mouse driver does not know the model.</translation>
    </message>
    <message>
        <source>drive.plain</source>
        <translation>The kernel's generic HID driver holds it, as a plain mouse without touch data: the kernel's Magic Mouse driver knows this model from Linux 6.16.</translation>
    </message>
    <message>
        <source>touch.restored</source>
        <translation>The mouse's touch surface was off after a reconnection: switched it back on.</translation>
    </message>
    <message>
        <source>touch.restore_failed</source>
        <translation>The mouse's touch surface is off after a reconnection and could not be switched back on (error %1). Switch the mouse off and on.</translation>
    </message>
    <message>
        <source>error.enable</source>
        <translation>Gestures could not be switched on: connect the Magic Mouse and allow input control and input monitoring first.</translation>
    </message>
    <message>
        <source>error.paused</source>
        <translation>Gestures were paused because the mouse stopped responding. Switch them on again to continue.</translation>
    </message>
    <message>
        <source>error.action</source>
        <translation>“%1” failed (error %2).</translation>
    </message>
    <message>
        <source>shortcut.missing</source>
        <translation>This gesture has no recorded shortcut yet.</translation>
    </message>
    <message>
        <source>action.sent</source>
        <translation>Sent</translation>
    </message>
    <message>
        <source>action.failed</source>
        <translation>Failed (error %1)</translation>
    </message>
    <message>
        <source>gesture.tap</source>
        <translation>%1-finger tap</translation>
    </message>
    <message>
        <source>gesture.click</source>
        <translation>%1-finger click</translation>
    </message>
    <message>
        <source>record.title</source>
        <translation>Record shortcut</translation>
    </message>
    <message>
        <source>record.help</source>
        <translation>Press the key combination this gesture should send. It is saved when you click Save.</translation>
    </message>
    <message>
        <source>record.wait</source>
        <translation>Waiting for keys…</translation>
    </message>
    <message>
        <source>profile.name</source>
        <translation>Enter a name for the profile.</translation>
    </message>
    <message>
        <source>profile.save</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>profile.default</source>
        <translation>Default</translation>
    </message>
    <message>
        <source>key.space</source>
        <translation>Space</translation>
    </message>
    <message>
        <source>key.return</source>
        <translation>Enter</translation>
    </message>
    <message>
        <source>key.tab</source>
        <translation>Tab</translation>
    </message>
    <message>
        <source>key.delete</source>
        <translation>Backspace</translation>
    </message>
    <message>
        <source>key.escape</source>
        <translation>Esc</translation>
    </message>
    <message>
        <source>key.forwarddelete</source>
        <translation>Delete</translation>
    </message>
    <!-- The window on small screens, failed saves, help without a browser, deleting profiles, the recorder from the keyboard. -->
    <message>
        <source>error.save</source>
        <translation>Could not save the settings to %1. The change stays in effect and is saved with the next one that succeeds.</translation>
    </message>
    <message>
        <source>settings.saved</source>
        <translation>Settings saved.</translation>
    </message>
    <message>
        <source>error.settings.notfile</source>
        <translation>%1 is not a regular file and is left alone. The defaults are in use; changes are not saved.</translation>
    </message>
    <message>
        <source>error.settings.lock</source>
        <translation>%1 is not a regular file and is left alone. Changes are not saved while it is there.</translation>
    </message>
    <message>
        <source>error.settings.unreadable</source>
        <translation>Could not read %1 (error %2). The defaults are in use; the file is left as it is.</translation>
    </message>
    <message>
        <source>error.nodisplay</source>
        <translation>No display found: Quillbrook runs in a desktop session, on X11 (DISPLAY) or Wayland (WAYLAND_DISPLAY).</translation>
    </message>
    <message>
        <source>instance.elsewhere</source>
        <translation>%1 is not a socket and is left alone; the check for a running copy uses %2 instead.</translation>
    </message>
    <message>
        <source>instance.nowhere</source>
        <translation>No private directory for the check for a running copy: another copy may start beside this one.</translation>
    </message>
    <message>
        <source>profile.delete</source>
        <translation>Delete profile</translation>
    </message>
    <message>
        <source>profile.delete.confirm</source>
        <translation>Delete the profile “%1”? Its actions and recorded shortcuts are lost.</translation>
    </message>
    <message>
        <source>profile.delete.button</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>profile.copy</source>
        <translation>%1 %2</translation>
    </message>
    <message>
        <source>help.title</source>
        <translation>Quillbrook help</translation>
    </message>
    <message>
        <source>key.menu</source>
        <translation>Menu</translation>
    </message>
    <message>
        <source>record.keyboard</source>
        <translation>Once a shortcut is shown, Return saves it and Escape cancels. To record again, click the field or go back to it with Tab.</translation>
    </message>
    <message>
        <source>mouse.reconnected</source>
        <translation>Mouse reconnected</translation>
    </message>
    <message>
        <source>mouse.away</source>
        <translation>Mouse went away: waiting for it</translation>
    </message>
    <message>
        <source>reconnect.resume</source>
        <translation>Turn gestures back on when the mouse reconnects</translation>
    </message>
    <message>
        <source>battery</source>
        <translation>Battery: %1 %</translation>
    </message>
    <message>
        <source>battery.charging</source>
        <translation>Battery: %1 %, charging</translation>
    </message>
    <message>
        <source>battery.low.title</source>
        <translation>Magic Mouse battery low</translation>
    </message>
    <message>
        <source>battery.low</source>
        <translation>The Magic Mouse battery is at %1 %. Charge it soon.</translation>
    </message>
    <message>
        <source>section.swipe</source>
        <translation>Swipes with two fingers</translation>
    </message>
    <message>
        <source>swipe.left</source>
        <translation>To the left</translation>
    </message>
    <message>
        <source>swipe.right</source>
        <translation>To the right</translation>
    </message>
    <message>
        <source>section.scroll</source>
        <translation>Scrolling</translation>
    </message>
    <message>
        <source>scroll.system</source>
        <translation>System</translation>
    </message>
    <message>
        <source>scroll.smooth</source>
        <translation>Smooth</translation>
    </message>
    <message>
        <source>scroll.momentum</source>
        <translation>Smooth with momentum</translation>
    </message>
    <message>
        <source>scroll.speed</source>
        <translation>Speed:</translation>
    </message>
    <message>
        <source>scroll.speed.value</source>
        <translation>%1%</translation>
    </message>
    <message>
        <source>scroll.hint</source>
        <translation>System leaves scrolling to the mouse's driver, as before. Smooth scrolling follows the finger on the surface; with momentum the page glides on after a quick lift.</translation>
    </message>
    <message>
        <source>swipe.default</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>usage.title</source>
        <translation>Usage:</translation>
    </message>
    <message>
        <source>usage.tray</source>
        <translation>start in the tray, without the window, when the desktop has a tray</translation>
    </message>
    <message>
        <source>usage.gestures</source>
        <translation>switch the gestures of the running copy on or off</translation>
    </message>
    <message>
        <source>usage.profile</source>
        <translation>make NAME the active profile of the running copy</translation>
    </message>
    <message>
        <source>usage.quit</source>
        <translation>end the running copy</translation>
    </message>
    <message>
        <source>usage.selftest</source>
        <translation>check the tap recognizer, the profiles, the dispatch rules and the icon</translation>
    </message>
    <message>
        <source>usage.localization</source>
        <translation>print the language in use and sample texts</translation>
    </message>
    <message>
        <source>usage.probe</source>
        <translation>look for the Magic Mouse once and say what was found</translation>
    </message>
    <message>
        <source>usage.help</source>
        <translation>show this help</translation>
    </message>
    <message>
        <source>usage.version</source>
        <translation>show the version</translation>
    </message>
    <message>
        <source>usage.exit</source>
        <translation>The controls end with status 0 when done, 1 when the running copy refused (the reason is on standard error), 2 when used wrongly, 3 when no copy runs.</translation>
    </message>
    <message>
        <source>usage.more</source>
        <translation>Try “quillbrook --help”.</translation>
    </message>
    <message>
        <source>usage.error.gestures</source>
        <translation>--gestures needs on or off.</translation>
    </message>
    <message>
        <source>usage.error.profile</source>
        <translation>--profile needs the name of a profile.</translation>
    </message>
    <message>
        <source>control.notrunning</source>
        <translation>Quillbrook is not running.</translation>
    </message>
    <message>
        <source>control.noanswer</source>
        <translation>The running Quillbrook did not answer.</translation>
    </message>
    <message>
        <source>control.noprofile</source>
        <translation>There is no profile called “%1”.</translation>
    </message>
    <message>
        <source>control.ambiguous</source>
        <translation>Several profiles are called “%1”: rename one of them first.</translation>
    </message>
    <message>
        <source>control.busy</source>
        <translation>A Quillbrook dialog is open: close it first.</translation>
    </message>
    <message>
        <source>menu.resume</source>
        <translation>Gestures on</translation>
    </message>
    <message>
        <source>menu.help</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>menu.about</source>
        <translation>About Quillbrook</translation>
    </message>
    <message>
        <source>about.text</source>
        <translation>Turns taps and resting-finger clicks on an Apple Magic Mouse into the actions you choose.</translation>
    </message>
    <message>
        <source>about.license</source>
        <translation>Free software under the GNU General Public License, version 3 or later.</translation>
    </message>
    <message>
        <source>login.start</source>
        <translation>Start Quillbrook when I log in</translation>
    </message>
    <message>
        <source>login.gestures</source>
        <translation>Switch gestures on at start</translation>
    </message>
    <message>
        <source>error.autostart</source>
        <translation>The autostart entry %1 could not be written.</translation>
    </message>
    <message>
        <source>modifier.control</source>
        <translation>Ctrl</translation>
    </message>
    <message>
        <source>modifier.alt</source>
        <translation>Alt</translation>
    </message>
    <message>
        <source>modifier.shift</source>
        <translation>Shift</translation>
    </message>
    <message>
        <source>modifier.super</source>
        <translation>Super</translation>
    </message>
    <message>
        <source>modifier.altgr</source>
        <translation>AltGr</translation>
    </message>
    <message>
        <source>access.applying</source>
        <translation>Applying Quillbrook’s udev rule to the Magic Mouse and /dev/uinput…</translation>
    </message>
    <message>
        <source>access.applied</source>
        <translation>The device access was applied.</translation>
    </message>
    <message>
        <source>access.cancelled</source>
        <translation>The device access was not applied: the authentication was cancelled or refused.</translation>
    </message>
    <message>
        <source>access.failed</source>
        <translation>The device access could not be applied (the helper ended with status %1).</translation>
    </message>
    <message>
        <source>access.install.title</source>
        <translation>Install the udev rule?</translation>
    </message>
    <message>
        <source>access.install.text</source>
        <translation>Quillbrook’s udev rule is not installed, so this session may not use the Magic Mouse or post input. Install it now into /etc/udev/rules.d? An administrator’s password is asked for.</translation>
    </message>
    <message>
        <source>access.install.button</source>
        <translation>Install the rule</translation>
    </message>
    <message>
        <source>access.manual.title</source>
        <translation>Allowing input control and input monitoring</translation>
    </message>
    <message>
        <source>access.manual.short</source>
        <translation>Quillbrook cannot allow this by itself: see the steps it showed.</translation>
    </message>
    <message>
        <source>access.manual.install</source>
        <translation>Quillbrook cannot install its udev rule from here (pkexec or its helper is missing). Run these commands in a terminal, then switch the Magic Mouse off and on again:</translation>
    </message>
    <message>
        <source>access.manual.apply</source>
        <translation>The udev rule is installed but has not reached the devices that were there before it, and Quillbrook cannot apply it from here (pkexec or its helper is missing). Run these commands in a terminal, or restart the computer:</translation>
    </message>
    <message>
        <source>access.manual.uinput</source>
        <translation>/dev/uinput is missing: the uinput module is not loaded. Run this command in a terminal:</translation>
    </message>
    <message>
        <source>access.manual.session</source>
        <translation>The udev rule has reached the devices, but this session still may not use them: they are given to the session at the computer’s own screen and keyboard, not to one over SSH or in the background. Log in at the computer itself, or log out and back in once. Where there is no such session, adding your user to the group input works too (sudo usermod -aG input $USER, then log in again), but then every program of yours can read every keystroke.</translation>
    </message>
    <message>
        <source>extension.off</source>
        <translation>On GNOME, profiles follow the application in front only with the “Quillbrook focus reports” extension of GNOME Shell, which is switched off.</translation>
    </message>
    <message>
        <source>extension.missing</source>
        <translation>On GNOME, profiles follow the application in front only with the “Quillbrook focus reports” extension of GNOME Shell, which GNOME Shell has not loaded: log out and in once after installing Quillbrook.</translation>
    </message>
    <message>
        <source>extension.enable</source>
        <translation>Switch it on</translation>
    </message>
    <message>
        <source>extension.enabled</source>
        <translation>The extension is on: profiles now follow the application in front.</translation>
    </message>
    <message>
        <source>extension.failed</source>
        <translation>GNOME Shell did not switch the extension on. Try the Extensions application.</translation>
    </message>
</context>
</TS>
