<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de" sourcelanguage="en">
<context>
    <name>Quillbrook</name>
    <message>
        <source>action.default</source>
        <translation>Standardverhalten</translation>
    </message>
    <message>
        <source>action.left</source>
        <translation>Linksklick</translation>
    </message>
    <message>
        <source>action.right</source>
        <translation>Rechtsklick</translation>
    </message>
    <message>
        <source>action.middle</source>
        <translation>Mittelklick</translation>
    </message>
    <message>
        <source>action.double</source>
        <translation>Doppelklick</translation>
    </message>
    <message>
        <source>action.copy</source>
        <translation>Kopieren</translation>
    </message>
    <message>
        <source>action.paste</source>
        <translation>Einfügen</translation>
    </message>
    <message>
        <source>action.cut</source>
        <translation>Ausschneiden</translation>
    </message>
    <message>
        <source>action.undo</source>
        <translation>Rückgängig</translation>
    </message>
    <message>
        <source>action.redo</source>
        <translation>Wiederholen</translation>
    </message>
    <message>
        <source>action.back</source>
        <translation>Zurück</translation>
    </message>
    <message>
        <source>action.forward</source>
        <translation>Vorwärts</translation>
    </message>
    <message>
        <source>action.mission</source>
        <translation>Übersicht</translation>
    </message>
    <message>
        <source>action.desktop</source>
        <translation>Arbeitsfläche anzeigen</translation>
    </message>
    <message>
        <source>action.custom</source>
        <translation>Eigenes Tastenkürzel…</translation>
    </message>
    <message>
        <source>menu.open</source>
        <translation>Quillbrook öffnen</translation>
    </message>
    <message>
        <source>menu.quit</source>
        <translation>Quillbrook beenden</translation>
    </message>
    <message>
        <source>menu.exit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>menu.pause</source>
        <translation>Gesten aus</translation>
    </message>
    <message>
        <source>menu.active</source>
        <translation>Gesten an</translation>
    </message>
    <message>
        <source>hero</source>
        <translation>Magic Mouse: Tippen und Klicken</translation>
    </message>
    <message>
        <source>intro</source>
        <translation>Tippen Sie mit einem bis vier Fingern auf die Oberfläche Ihrer Magic Mouse oder klicken Sie mit aufliegenden Fingern – Quillbrook führt die Aktion aus, die Sie für diese Geste wählen.</translation>
    </message>
    <message>
        <source>permission.access</source>
        <translation>Eingabesteuerung erlauben…</translation>
    </message>
    <message>
        <source>permission.monitor</source>
        <translation>Eingabeüberwachung erlauben…</translation>
    </message>
    <message>
        <source>reconnect</source>
        <translation>Maus neu verbinden</translation>
    </message>
    <message>
        <source>profile.label</source>
        <translation>Profil:</translation>
    </message>
    <message>
        <source>profile.new</source>
        <translation>Neues Profil</translation>
    </message>
    <message>
        <source>profile.rename</source>
        <translation>Profil umbenennen</translation>
    </message>
    <message>
        <source>profile.duplicate</source>
        <translation>Profil duplizieren</translation>
    </message>
    <message>
        <source>profile.application</source>
        <translation>Profil „%1“ für %2</translation>
    </message>
    <message>
        <source>applications.button</source>
        <translation>Anwendungen…</translation>
    </message>
    <message>
        <source>applications.title</source>
        <translation>Anwendungen für „%1“</translation>
    </message>
    <message>
        <source>applications.hint</source>
        <translation>Solange eine angekreuzte Anwendung im Vordergrund ist, ist das Profil „%1“ aktiv. Eine Anwendung, die an ein anderes Profil gebunden ist, wechselt hierher, wenn Sie sie ankreuzen.</translation>
    </message>
    <message>
        <source>applications.filter</source>
        <translation>Anwendungen suchen</translation>
    </message>
    <message>
        <source>applications.running</source>
        <translation>%1 (läuft)</translation>
    </message>
    <message>
        <source>applications.elsewhere</source>
        <translation>an „%1“ gebunden</translation>
    </message>
    <message>
        <source>enable</source>
        <translation>Gesten aktivieren</translation>
    </message>
    <message>
        <source>section.click</source>
        <translation>Klicks mit aufliegenden Fingern</translation>
    </message>
    <message>
        <source>section.tap</source>
        <translation>Tippen</translation>
    </message>
    <message>
        <source>finger.one</source>
        <translation>1 Finger</translation>
    </message>
    <message>
        <source>finger.many</source>
        <translation>%1 Finger</translation>
    </message>
    <message>
        <source>record.button</source>
        <translation>Tastenkürzel aufnehmen…</translation>
    </message>
    <message>
        <source>record.hint</source>
        <translation>Wählen Sie für eine Geste „Eigenes Tastenkürzel…“ und nehmen Sie dann die Tastenkombination auf, die sie senden soll.</translation>
    </message>
    <message>
        <source>test.desktop</source>
        <translation>„Arbeitsfläche anzeigen“ testen</translation>
    </message>
    <message>
        <source>footer</source>
        <translation>Quillbrook läuft im Systemabschnitt der Leiste weiter, wenn Sie dieses Fenster schließen. Zum Beenden das Menü des Symbols dort verwenden.</translation>
    </message>
    <message>
        <source>footer.notray</source>
        <translation>Hier gibt es keinen Systemabschnitt in der Leiste: Wenn Sie dieses Fenster schließen, wird Quillbrook beendet.</translation>
    </message>
    <message>
        <source>permissions</source>
        <translation>Eingabesteuerung: %1 · Eingabeüberwachung: %2</translation>
    </message>
    <message>
        <source>ok</source>
        <translation>erlaubt</translation>
    </message>
    <message>
        <source>pending</source>
        <translation>nicht erlaubt</translation>
    </message>
    <message>
        <source>live</source>
        <translation>Finger: %1   Letzte Geste: %2   Letzte Aktion: %3</translation>
    </message>
    <message>
        <source>sensor.not_started</source>
        <translation>Magic Mouse noch nicht verbunden.</translation>
    </message>
    <message>
        <source>sensor.unavailable</source>
        <translation>Eingabegeräte lassen sich auf diesem System nicht auflisten (kein udev oder /dev/input).</translation>
    </message>
    <message>
        <source>sensor.incompatible</source>
        <translation>Magic Mouse gefunden, aber ihr Treiber liefert keine Multitouch-Daten.</translation>
    </message>
    <message>
        <source>sensor.missing</source>
        <translation>Keine Magic Mouse gefunden. Verbinden Sie sie und wählen Sie dann „Maus neu verbinden“.</translation>
    </message>
    <message>
        <source>sensor.blocked</source>
        <translation>Magic Mouse gefunden, sie ließ sich aber nicht öffnen (Fehler %1). Prüfen Sie die Eingabeberechtigungen.</translation>
    </message>
    <message>
        <source>sensor.connected</source>
        <translation>Magic Mouse verbunden.</translation>
    </message>
    <message>
        <source>drive.kernel</source>
        <translation>Vom Magic-Mouse-Treiber des Kernels gesteuert.</translation>
    </message>
    <message>
        <source>drive.raw</source>
        <translation>Von Quillbrook über den rohen HID-Knoten der Maus gesteuert: Der Magic-Mouse-Treiber dieses Kernels kennt das Modell nicht.</translation>
    </message>
    <message>
        <source>drive.plain</source>
        <translation>Der allgemeine HID-Treiber des Kernels steuert sie als einfache Maus ohne Berührungsdaten: Der Magic-Mouse-Treiber des Kernels kennt dieses Modell ab Linux 6.16.</translation>
    </message>
    <message>
        <source>touch.restored</source>
        <translation>Die Berührungsfläche der Maus war nach dem erneuten Verbinden aus: wieder eingeschaltet.</translation>
    </message>
    <message>
        <source>touch.restore_failed</source>
        <translation>Die Berührungsfläche der Maus ist nach dem erneuten Verbinden aus und ließ sich nicht wieder einschalten (Fehler %1). Schalten Sie die Maus aus und wieder ein.</translation>
    </message>
    <message>
        <source>error.enable</source>
        <translation>Gesten konnten nicht aktiviert werden: Verbinden Sie zuerst die Magic Mouse und erlauben Sie Eingabesteuerung und Eingabeüberwachung.</translation>
    </message>
    <message>
        <source>error.paused</source>
        <translation>Die Gesten wurden angehalten, weil die Maus nicht mehr reagiert hat. Aktivieren Sie sie erneut, um fortzufahren.</translation>
    </message>
    <message>
        <source>error.action</source>
        <translation>„%1“ ist fehlgeschlagen (Fehler %2).</translation>
    </message>
    <message>
        <source>shortcut.missing</source>
        <translation>Für diese Geste ist noch kein Tastenkürzel aufgenommen.</translation>
    </message>
    <message>
        <source>action.sent</source>
        <translation>Gesendet</translation>
    </message>
    <message>
        <source>action.failed</source>
        <translation>Fehlgeschlagen (Fehler %1)</translation>
    </message>
    <message>
        <source>gesture.tap</source>
        <translation>%1-Finger-Tippen</translation>
    </message>
    <message>
        <source>gesture.click</source>
        <translation>%1-Finger-Klick</translation>
    </message>
    <message>
        <source>record.title</source>
        <translation>Tastenkürzel aufnehmen</translation>
    </message>
    <message>
        <source>record.help</source>
        <translation>Drücken Sie die Tastenkombination, die diese Geste senden soll. Sie wird gespeichert, wenn Sie auf „Speichern“ klicken.</translation>
    </message>
    <message>
        <source>record.wait</source>
        <translation>Warte auf Tasten…</translation>
    </message>
    <message>
        <source>profile.name</source>
        <translation>Geben Sie einen Namen für das Profil ein.</translation>
    </message>
    <message>
        <source>profile.save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>profile.default</source>
        <translation>Standard</translation>
    </message>
    <message>
        <source>key.space</source>
        <translation>Leertaste</translation>
    </message>
    <message>
        <source>key.return</source>
        <translation>Eingabe</translation>
    </message>
    <message>
        <source>key.tab</source>
        <translation>Tab</translation>
    </message>
    <message>
        <source>key.delete</source>
        <translation>Rücktaste</translation>
    </message>
    <message>
        <source>key.escape</source>
        <translation>Esc</translation>
    </message>
    <message>
        <source>key.forwarddelete</source>
        <translation>Entf</translation>
    </message>
    <!-- The window on small screens, failed saves, help without a browser, deleting profiles, the recorder from the keyboard. -->
    <message>
        <source>error.save</source>
        <translation>Die Einstellungen konnten nicht in %1 gespeichert werden. Die Änderung bleibt wirksam und wird mit der nächsten gelungenen gespeichert.</translation>
    </message>
    <message>
        <source>settings.saved</source>
        <translation>Einstellungen gespeichert.</translation>
    </message>
    <message>
        <source>error.settings.notfile</source>
        <translation>%1 ist keine gewöhnliche Datei und bleibt unangetastet. Es gelten die Standardwerte; Änderungen werden nicht gespeichert.</translation>
    </message>
    <message>
        <source>error.settings.lock</source>
        <translation>%1 ist keine gewöhnliche Datei und bleibt unangetastet. Solange es dort liegt, werden Änderungen nicht gespeichert.</translation>
    </message>
    <message>
        <source>error.settings.unreadable</source>
        <translation>%1 konnte nicht gelesen werden (Fehler %2). Es gelten die Standardwerte; die Datei bleibt, wie sie ist.</translation>
    </message>
    <message>
        <source>error.nodisplay</source>
        <translation>Keine Anzeige gefunden: Quillbrook läuft in einer Desktop-Sitzung, unter X11 (DISPLAY) oder Wayland (WAYLAND_DISPLAY).</translation>
    </message>
    <message>
        <source>instance.elsewhere</source>
        <translation>%1 ist kein Socket und bleibt unangetastet; die Prüfung auf eine laufende Kopie verwendet stattdessen %2.</translation>
    </message>
    <message>
        <source>instance.nowhere</source>
        <translation>Kein privates Verzeichnis für die Prüfung auf eine laufende Kopie: Eine weitere Kopie kann neben dieser starten.</translation>
    </message>
    <message>
        <source>profile.delete</source>
        <translation>Profil löschen</translation>
    </message>
    <message>
        <source>profile.delete.confirm</source>
        <translation>Das Profil „%1“ löschen? Seine Aktionen und aufgenommenen Tastenkürzel gehen verloren.</translation>
    </message>
    <message>
        <source>profile.delete.button</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>profile.copy</source>
        <translation>%1 %2</translation>
    </message>
    <message>
        <source>help.title</source>
        <translation>Quillbrook-Hilfe</translation>
    </message>
    <message>
        <source>key.menu</source>
        <translation>Menü</translation>
    </message>
    <message>
        <source>record.keyboard</source>
        <translation>Sobald ein Kürzel angezeigt wird, speichert es die Eingabetaste, Esc bricht ab. Zum erneuten Aufnehmen das Feld anklicken oder mit Tab dorthin zurückkehren.</translation>
    </message>
    <message>
        <source>mouse.reconnected</source>
        <translation>Maus wieder verbunden</translation>
    </message>
    <message>
        <source>mouse.away</source>
        <translation>Maus getrennt: warte auf sie</translation>
    </message>
    <message>
        <source>reconnect.resume</source>
        <translation>Gesten wieder einschalten, wenn die Maus sich neu verbindet</translation>
    </message>
    <message>
        <source>battery</source>
        <translation>Batterie: %1 %</translation>
    </message>
    <message>
        <source>battery.charging</source>
        <translation>Batterie: %1 %, wird geladen</translation>
    </message>
    <message>
        <source>battery.low.title</source>
        <translation>Batterie der Magic Mouse schwach</translation>
    </message>
    <message>
        <source>battery.low</source>
        <translation>Die Batterie der Magic Mouse steht bei %1 %. Laden Sie sie bald.</translation>
    </message>
    <message>
        <source>section.swipe</source>
        <translation>Wischen mit zwei Fingern</translation>
    </message>
    <message>
        <source>swipe.left</source>
        <translation>Nach links</translation>
    </message>
    <message>
        <source>swipe.right</source>
        <translation>Nach rechts</translation>
    </message>
    <message>
        <source>section.scroll</source>
        <translation>Bildlauf</translation>
    </message>
    <message>
        <source>scroll.system</source>
        <translation>System</translation>
    </message>
    <message>
        <source>scroll.smooth</source>
        <translation>Sanft</translation>
    </message>
    <message>
        <source>scroll.momentum</source>
        <translation>Sanft mit Schwung</translation>
    </message>
    <message>
        <source>scroll.speed</source>
        <translation>Geschwindigkeit:</translation>
    </message>
    <message>
        <source>scroll.speed.value</source>
        <translation>%1 %</translation>
    </message>
    <message>
        <source>scroll.hint</source>
        <translation>„System“ überlässt den Bildlauf wie bisher dem Treiber der Maus. Sanfter Bildlauf folgt dem Finger auf der Oberfläche; mit Schwung gleitet die Seite nach einem schnellen Abheben weiter.</translation>
    </message>
    <message>
        <source>swipe.default</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>usage.title</source>
        <translation>Aufruf:</translation>
    </message>
    <message>
        <source>usage.tray</source>
        <translation>im Systemabschnitt der Leiste starten, ohne Fenster, wenn die Arbeitsumgebung einen hat</translation>
    </message>
    <message>
        <source>usage.gestures</source>
        <translation>die Gesten der laufenden Instanz ein- oder ausschalten</translation>
    </message>
    <message>
        <source>usage.profile</source>
        <translation>NAME zum aktiven Profil der laufenden Instanz machen</translation>
    </message>
    <message>
        <source>usage.quit</source>
        <translation>die laufende Instanz beenden</translation>
    </message>
    <message>
        <source>usage.selftest</source>
        <translation>Tipperkennung, Profile, Ausführungsregeln und Symbol prüfen</translation>
    </message>
    <message>
        <source>usage.localization</source>
        <translation>die verwendete Sprache und Beispieltexte ausgeben</translation>
    </message>
    <message>
        <source>usage.probe</source>
        <translation>einmal nach der Magic Mouse suchen und das Ergebnis nennen</translation>
    </message>
    <message>
        <source>usage.help</source>
        <translation>diese Hilfe anzeigen</translation>
    </message>
    <message>
        <source>usage.version</source>
        <translation>die Version anzeigen</translation>
    </message>
    <message>
        <source>usage.exit</source>
        <translation>Die Steuerbefehle enden mit Status 0, wenn erledigt, 1, wenn die laufende Instanz abgelehnt hat (der Grund steht in der Standardfehlerausgabe), 2 bei falscher Verwendung, 3, wenn keine Instanz läuft.</translation>
    </message>
    <message>
        <source>usage.more</source>
        <translation>Siehe „quillbrook --help“.</translation>
    </message>
    <message>
        <source>usage.error.gestures</source>
        <translation>--gestures braucht on oder off.</translation>
    </message>
    <message>
        <source>usage.error.profile</source>
        <translation>--profile braucht den Namen eines Profils.</translation>
    </message>
    <message>
        <source>control.notrunning</source>
        <translation>Quillbrook läuft nicht.</translation>
    </message>
    <message>
        <source>control.noanswer</source>
        <translation>Das laufende Quillbrook hat nicht geantwortet.</translation>
    </message>
    <message>
        <source>control.noprofile</source>
        <translation>Es gibt kein Profil namens „%1“.</translation>
    </message>
    <message>
        <source>control.ambiguous</source>
        <translation>Mehrere Profile heißen „%1“: Benennen Sie zuerst eines davon um.</translation>
    </message>
    <message>
        <source>control.busy</source>
        <translation>Ein Dialog von Quillbrook ist geöffnet: Schließen Sie ihn zuerst.</translation>
    </message>
    <message>
        <source>menu.resume</source>
        <translation>Gesten an</translation>
    </message>
    <message>
        <source>menu.help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>menu.about</source>
        <translation>Über Quillbrook</translation>
    </message>
    <message>
        <source>about.text</source>
        <translation>Setzt Tippen und Klicks mit aufliegenden Fingern auf der Apple Magic Mouse in die Aktionen um, die Sie wählen.</translation>
    </message>
    <message>
        <source>about.license</source>
        <translation>Freie Software unter der GNU General Public License, Version 3 oder neuer.</translation>
    </message>
    <message>
        <source>login.start</source>
        <translation>Quillbrook bei der Anmeldung starten</translation>
    </message>
    <message>
        <source>login.gestures</source>
        <translation>Gesten beim Start einschalten</translation>
    </message>
    <message>
        <source>error.autostart</source>
        <translation>Der Autostart-Eintrag %1 konnte nicht geschrieben werden.</translation>
    </message>
    <message>
        <source>modifier.control</source>
        <translation>Strg</translation>
    </message>
    <message>
        <source>modifier.alt</source>
        <translation>Alt</translation>
    </message>
    <message>
        <source>modifier.shift</source>
        <translation>Umschalt</translation>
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
        <translation>Die udev-Regel von Quillbrook wird auf die Magic Mouse und /dev/uinput angewendet…</translation>
    </message>
    <message>
        <source>access.applied</source>
        <translation>Der Gerätezugriff wurde angewendet.</translation>
    </message>
    <message>
        <source>access.cancelled</source>
        <translation>Der Gerätezugriff wurde nicht angewendet: Die Authentifizierung wurde abgebrochen oder abgelehnt.</translation>
    </message>
    <message>
        <source>access.failed</source>
        <translation>Der Gerätezugriff konnte nicht angewendet werden (das Hilfsprogramm endete mit Status %1).</translation>
    </message>
    <message>
        <source>access.install.title</source>
        <translation>udev-Regel installieren?</translation>
    </message>
    <message>
        <source>access.install.text</source>
        <translation>Die udev-Regel von Quillbrook ist nicht installiert, daher darf diese Sitzung die Magic Mouse nicht nutzen und keine Eingaben senden. Jetzt nach /etc/udev/rules.d installieren? Dazu wird das Passwort eines Administrators abgefragt.</translation>
    </message>
    <message>
        <source>access.install.button</source>
        <translation>Regel installieren</translation>
    </message>
    <message>
        <source>access.manual.title</source>
        <translation>Eingabesteuerung und Eingabeüberwachung erlauben</translation>
    </message>
    <message>
        <source>access.manual.short</source>
        <translation>Quillbrook kann das nicht selbst erlauben: Folgen Sie den angezeigten Schritten.</translation>
    </message>
    <message>
        <source>access.manual.install</source>
        <translation>Quillbrook kann seine udev-Regel von hier aus nicht installieren (pkexec oder das Hilfsprogramm fehlt). Führen Sie diese Befehle in einem Terminal aus und schalten Sie die Magic Mouse danach aus und wieder ein:</translation>
    </message>
    <message>
        <source>access.manual.apply</source>
        <translation>Die udev-Regel ist installiert, hat aber die Geräte, die schon vorher da waren, noch nicht erreicht, und Quillbrook kann sie von hier aus nicht anwenden (pkexec oder das Hilfsprogramm fehlt). Führen Sie diese Befehle in einem Terminal aus oder starten Sie den Rechner neu:</translation>
    </message>
    <message>
        <source>access.manual.uinput</source>
        <translation>/dev/uinput fehlt: Das Modul uinput ist nicht geladen. Führen Sie diesen Befehl in einem Terminal aus:</translation>
    </message>
    <message>
        <source>access.manual.session</source>
        <translation>Die udev-Regel hat die Geräte erreicht, aber diese Sitzung darf sie trotzdem nicht nutzen: Sie gehören der Sitzung am Bildschirm und an der Tastatur des Rechners selbst, nicht einer über SSH oder im Hintergrund. Melden Sie sich am Rechner selbst an oder einmal ab und wieder an. Wo es keine solche Sitzung gibt, hilft auch die Gruppe input (sudo usermod -aG input $USER, danach neu anmelden), aber dann kann jedes Ihrer Programme jeden Tastendruck mitlesen.</translation>
    </message>
    <message>
        <source>extension.off</source>
        <translation>Unter GNOME folgen die Profile der Anwendung im Vordergrund nur mit der GNOME-Shell-Erweiterung „Quillbrook focus reports“, die ausgeschaltet ist.</translation>
    </message>
    <message>
        <source>extension.missing</source>
        <translation>Unter GNOME folgen die Profile der Anwendung im Vordergrund nur mit der GNOME-Shell-Erweiterung „Quillbrook focus reports“, die GNOME Shell nicht geladen hat: Melden Sie sich nach der Installation von Quillbrook einmal ab und wieder an.</translation>
    </message>
    <message>
        <source>extension.enable</source>
        <translation>Einschalten</translation>
    </message>
    <message>
        <source>extension.enabled</source>
        <translation>Die Erweiterung ist an: Die Profile folgen jetzt der Anwendung im Vordergrund.</translation>
    </message>
    <message>
        <source>extension.failed</source>
        <translation>GNOME Shell hat die Erweiterung nicht eingeschaltet. Versuchen Sie es mit der Anwendung „Erweiterungen“.</translation>
    </message>
</context>
</TS>
