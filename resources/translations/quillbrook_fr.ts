<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr" sourcelanguage="en">
<context>
    <name>Quillbrook</name>
    <message>
        <source>action.default</source>
        <translation>Comportement par défaut</translation>
    </message>
    <message>
        <source>action.left</source>
        <translation>Clic gauche</translation>
    </message>
    <message>
        <source>action.right</source>
        <translation>Clic droit</translation>
    </message>
    <message>
        <source>action.middle</source>
        <translation>Clic milieu</translation>
    </message>
    <message>
        <source>action.double</source>
        <translation>Double-clic</translation>
    </message>
    <message>
        <source>action.copy</source>
        <translation>Copier</translation>
    </message>
    <message>
        <source>action.paste</source>
        <translation>Coller</translation>
    </message>
    <message>
        <source>action.cut</source>
        <translation>Couper</translation>
    </message>
    <message>
        <source>action.undo</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>action.redo</source>
        <translation>Rétablir</translation>
    </message>
    <message>
        <source>action.back</source>
        <translation>Précédent</translation>
    </message>
    <message>
        <source>action.forward</source>
        <translation>Suivant</translation>
    </message>
    <message>
        <source>action.mission</source>
        <translation>Vue d’ensemble</translation>
    </message>
    <message>
        <source>action.desktop</source>
        <translation>Afficher le bureau</translation>
    </message>
    <message>
        <source>action.custom</source>
        <translation>Raccourci personnalisé…</translation>
    </message>
    <message>
        <source>menu.open</source>
        <translation>Ouvrir Quillbrook</translation>
    </message>
    <message>
        <source>menu.quit</source>
        <translation>Quitter Quillbrook</translation>
    </message>
    <message>
        <source>menu.exit</source>
        <translation>Quitter</translation>
    </message>
    <message>
        <source>menu.pause</source>
        <translation>Gestes désactivés</translation>
    </message>
    <message>
        <source>menu.active</source>
        <translation>Gestes activés</translation>
    </message>
    <message>
        <source>hero</source>
        <translation>Tapes et clics sur la Magic Mouse</translation>
    </message>
    <message>
        <source>intro</source>
        <translation>Tapez sur la surface de votre Magic Mouse avec un à quatre doigts, ou cliquez avec les doigts posés dessus : Quillbrook exécute l’action que vous choisissez pour ce geste.</translation>
    </message>
    <message>
        <source>permission.access</source>
        <translation>Autoriser le contrôle…</translation>
    </message>
    <message>
        <source>permission.monitor</source>
        <translation>Autoriser la surveillance…</translation>
    </message>
    <message>
        <source>reconnect</source>
        <translation>Reconnecter la souris</translation>
    </message>
    <message>
        <source>profile.label</source>
        <translation>Profil :</translation>
    </message>
    <message>
        <source>profile.new</source>
        <translation>Nouveau profil</translation>
    </message>
    <message>
        <source>profile.rename</source>
        <translation>Renommer le profil</translation>
    </message>
    <message>
        <source>profile.duplicate</source>
        <translation>Dupliquer le profil</translation>
    </message>
    <message>
        <source>profile.application</source>
        <translation>Profil « %1 » pour %2</translation>
    </message>
    <message>
        <source>applications.button</source>
        <translation>Applications…</translation>
    </message>
    <message>
        <source>applications.title</source>
        <translation>Applications pour « %1 »</translation>
    </message>
    <message>
        <source>applications.hint</source>
        <translation>Tant qu’une application cochée est au premier plan, le profil « %1 » est actif. Une application liée à un autre profil passe à celui-ci quand vous la cochez.</translation>
    </message>
    <message>
        <source>applications.filter</source>
        <translation>Rechercher des applications</translation>
    </message>
    <message>
        <source>applications.running</source>
        <translation>%1 (en cours)</translation>
    </message>
    <message>
        <source>applications.elsewhere</source>
        <translation>liée à « %1 »</translation>
    </message>
    <message>
        <source>enable</source>
        <translation>Activer les gestes</translation>
    </message>
    <message>
        <source>section.click</source>
        <translation>Clics avec les doigts posés sur la souris</translation>
    </message>
    <message>
        <source>section.tap</source>
        <translation>Tapes</translation>
    </message>
    <message>
        <source>finger.one</source>
        <translation>1 doigt</translation>
    </message>
    <message>
        <source>finger.many</source>
        <translation>%1 doigts</translation>
    </message>
    <message>
        <source>record.button</source>
        <translation>Enregistrer un raccourci…</translation>
    </message>
    <message>
        <source>record.hint</source>
        <translation>Choisissez « Raccourci personnalisé… » pour un geste, puis enregistrez la combinaison de touches qu’il doit envoyer.</translation>
    </message>
    <message>
        <source>test.desktop</source>
        <translation>Tester « Afficher le bureau »</translation>
    </message>
    <message>
        <source>footer</source>
        <translation>Quillbrook reste actif dans la zone de notification quand vous fermez cette fenêtre. Pour quitter, utilisez le menu de son icône.</translation>
    </message>
    <message>
        <source>footer.notray</source>
        <translation>Il n’y a pas de zone de notification ici : fermer cette fenêtre quitte Quillbrook.</translation>
    </message>
    <message>
        <source>permissions</source>
        <translation>Contrôle des entrées : %1 · Surveillance des entrées : %2</translation>
    </message>
    <message>
        <source>ok</source>
        <translation>autorisé</translation>
    </message>
    <message>
        <source>pending</source>
        <translation>non autorisé</translation>
    </message>
    <message>
        <source>live</source>
        <translation>Doigts : %1   Dernier geste : %2   Dernière action : %3</translation>
    </message>
    <message>
        <source>sensor.not_started</source>
        <translation>Magic Mouse pas encore connectée.</translation>
    </message>
    <message>
        <source>sensor.unavailable</source>
        <translation>Impossible de lister les périphériques d’entrée sur ce système (ni udev ni /dev/input).</translation>
    </message>
    <message>
        <source>sensor.incompatible</source>
        <translation>Magic Mouse trouvée, mais son pilote ne fournit aucune donnée multipoint.</translation>
    </message>
    <message>
        <source>sensor.missing</source>
        <translation>Aucune Magic Mouse trouvée. Connectez-la, puis cliquez sur « Reconnecter la souris ».</translation>
    </message>
    <message>
        <source>sensor.blocked</source>
        <translation>Magic Mouse trouvée, mais impossible de l’ouvrir (erreur %1). Vérifiez les autorisations d’entrée.</translation>
    </message>
    <message>
        <source>sensor.connected</source>
        <translation>Magic Mouse connectée.</translation>
    </message>
    <message>
        <source>drive.kernel</source>
        <translation>Piloté par le pilote Magic Mouse du noyau.</translation>
    </message>
    <message>
        <source>drive.raw</source>
        <translation>Piloté par Quillbrook via le nœud HID brut de la souris : le pilote Magic Mouse de ce noyau ne connaît pas ce modèle.</translation>
    </message>
    <message>
        <source>drive.plain</source>
        <translation>Le pilote HID générique du noyau la gère comme une simple souris sans données tactiles : le pilote Magic Mouse du noyau connaît ce modèle à partir de Linux 6.16.</translation>
    </message>
    <message>
        <source>touch.restored</source>
        <translation>La surface tactile de la souris était éteinte après la reconnexion : elle a été rallumée.</translation>
    </message>
    <message>
        <source>touch.restore_failed</source>
        <translation>La surface tactile de la souris est éteinte après la reconnexion et n’a pas pu être rallumée (erreur %1). Éteignez puis rallumez la souris.</translation>
    </message>
    <message>
        <source>error.enable</source>
        <translation>Impossible d’activer les gestes : connectez la Magic Mouse et autorisez d’abord le contrôle et la surveillance des entrées.</translation>
    </message>
    <message>
        <source>error.paused</source>
        <translation>Les gestes ont été suspendus, car la souris ne répondait plus. Réactivez-les pour continuer.</translation>
    </message>
    <message>
        <source>error.action</source>
        <translation>« %1 » a échoué (erreur %2).</translation>
    </message>
    <message>
        <source>shortcut.missing</source>
        <translation>Ce geste n’a pas encore de raccourci enregistré.</translation>
    </message>
    <message>
        <source>action.sent</source>
        <translation>Envoyé</translation>
    </message>
    <message>
        <source>action.failed</source>
        <translation>Échec (erreur %1)</translation>
    </message>
    <message>
        <source>gesture.tap</source>
        <translation>Tape (doigts : %1)</translation>
    </message>
    <message>
        <source>gesture.click</source>
        <translation>Clic (doigts : %1)</translation>
    </message>
    <message>
        <source>record.title</source>
        <translation>Enregistrer un raccourci</translation>
    </message>
    <message>
        <source>record.help</source>
        <translation>Appuyez sur la combinaison de touches que ce geste doit envoyer. Elle est enregistrée quand vous cliquez sur Enregistrer.</translation>
    </message>
    <message>
        <source>record.wait</source>
        <translation>En attente des touches…</translation>
    </message>
    <message>
        <source>profile.name</source>
        <translation>Saisissez un nom pour le profil.</translation>
    </message>
    <message>
        <source>profile.save</source>
        <translation>Enregistrer</translation>
    </message>
    <message>
        <source>cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>profile.default</source>
        <translation>Par défaut</translation>
    </message>
    <message>
        <source>key.space</source>
        <translation>Espace</translation>
    </message>
    <message>
        <source>key.return</source>
        <translation>Entrée</translation>
    </message>
    <message>
        <source>key.tab</source>
        <translation>Tab</translation>
    </message>
    <message>
        <source>key.delete</source>
        <translation>Retour arrière</translation>
    </message>
    <message>
        <source>key.escape</source>
        <translation>Échap</translation>
    </message>
    <message>
        <source>key.forwarddelete</source>
        <translation>Suppr</translation>
    </message>
    <!-- The window on small screens, failed saves, help without a browser, deleting profiles, the recorder from the keyboard. -->
    <message>
        <source>error.save</source>
        <translation>Impossible d’enregistrer les réglages dans %1. La modification reste en vigueur et sera enregistrée avec la prochaine qui réussit.</translation>
    </message>
    <message>
        <source>settings.saved</source>
        <translation>Réglages enregistrés.</translation>
    </message>
    <message>
        <source>error.settings.notfile</source>
        <translation>%1 n’est pas un fichier ordinaire et reste tel quel. Les réglages par défaut s’appliquent ; les modifications ne sont pas enregistrées.</translation>
    </message>
    <message>
        <source>error.settings.lock</source>
        <translation>%1 n’est pas un fichier ordinaire et reste tel quel. Tant qu’il est là, les modifications ne sont pas enregistrées.</translation>
    </message>
    <message>
        <source>error.settings.unreadable</source>
        <translation>Impossible de lire %1 (erreur %2). Les réglages par défaut s’appliquent ; le fichier reste tel quel.</translation>
    </message>
    <message>
        <source>error.nodisplay</source>
        <translation>Aucun affichage trouvé : Quillbrook fonctionne dans une session de bureau, sous X11 (DISPLAY) ou Wayland (WAYLAND_DISPLAY).</translation>
    </message>
    <message>
        <source>instance.elsewhere</source>
        <translation>%1 n’est pas un socket et reste tel quel ; la vérification d’une copie déjà lancée utilise %2 à la place.</translation>
    </message>
    <message>
        <source>instance.nowhere</source>
        <translation>Aucun dossier privé pour vérifier si une copie est déjà lancée : une autre copie peut démarrer à côté de celle-ci.</translation>
    </message>
    <message>
        <source>profile.delete</source>
        <translation>Supprimer le profil</translation>
    </message>
    <message>
        <source>profile.delete.confirm</source>
        <translation>Supprimer le profil « %1 » ? Ses actions et raccourcis enregistrés seront perdus.</translation>
    </message>
    <message>
        <source>profile.delete.button</source>
        <translation>Supprimer</translation>
    </message>
    <message>
        <source>profile.copy</source>
        <translation>%1 %2</translation>
    </message>
    <message>
        <source>help.title</source>
        <translation>Aide de Quillbrook</translation>
    </message>
    <message>
        <source>key.menu</source>
        <translation>Menu</translation>
    </message>
    <message>
        <source>record.keyboard</source>
        <translation>Une fois le raccourci affiché, Entrée l’enregistre et Échap annule. Pour enregistrer à nouveau, cliquez dans le champ ou revenez-y avec Tab.</translation>
    </message>
    <message>
        <source>mouse.reconnected</source>
        <translation>Souris reconnectée</translation>
    </message>
    <message>
        <source>mouse.away</source>
        <translation>La souris est partie : en attente de son retour</translation>
    </message>
    <message>
        <source>reconnect.resume</source>
        <translation>Réactiver les gestes quand la souris se reconnecte</translation>
    </message>
    <message>
        <source>battery</source>
        <translation>Batterie : %1 %</translation>
    </message>
    <message>
        <source>battery.charging</source>
        <translation>Batterie : %1 %, en charge</translation>
    </message>
    <message>
        <source>battery.low.title</source>
        <translation>Batterie de la Magic Mouse faible</translation>
    </message>
    <message>
        <source>battery.low</source>
        <translation>La batterie de la Magic Mouse est à %1 %. Rechargez-la bientôt.</translation>
    </message>
    <message>
        <source>section.swipe</source>
        <translation>Balayages à deux doigts</translation>
    </message>
    <message>
        <source>swipe.left</source>
        <translation>À gauche</translation>
    </message>
    <message>
        <source>swipe.right</source>
        <translation>À droite</translation>
    </message>
    <message>
        <source>section.scroll</source>
        <translation>Défilement</translation>
    </message>
    <message>
        <source>scroll.system</source>
        <translation>Système</translation>
    </message>
    <message>
        <source>scroll.smooth</source>
        <translation>Fluide</translation>
    </message>
    <message>
        <source>scroll.momentum</source>
        <translation>Fluide avec inertie</translation>
    </message>
    <message>
        <source>scroll.speed</source>
        <translation>Vitesse :</translation>
    </message>
    <message>
        <source>scroll.speed.value</source>
        <translation>%1 %</translation>
    </message>
    <message>
        <source>scroll.hint</source>
        <translation>« Système » laisse le défilement au pilote de la souris, comme avant. Le défilement fluide suit le doigt sur la surface ; avec inertie, la page continue de glisser après un lever rapide.</translation>
    </message>
    <message>
        <source>swipe.default</source>
        <translation>%1 : %2</translation>
    </message>
    <message>
        <source>usage.title</source>
        <translation>Utilisation :</translation>
    </message>
    <message>
        <source>usage.tray</source>
        <translation>démarrer dans la zone de notification, sans la fenêtre, si le bureau en a une</translation>
    </message>
    <message>
        <source>usage.gestures</source>
        <translation>activer ou désactiver les gestes de l’instance en cours</translation>
    </message>
    <message>
        <source>usage.profile</source>
        <translation>faire de NAME le profil actif de l’instance en cours</translation>
    </message>
    <message>
        <source>usage.quit</source>
        <translation>quitter l’instance en cours</translation>
    </message>
    <message>
        <source>usage.selftest</source>
        <translation>vérifier la reconnaissance des tapes, les profils, les règles d’exécution et l’icône</translation>
    </message>
    <message>
        <source>usage.localization</source>
        <translation>afficher la langue utilisée et des textes d’exemple</translation>
    </message>
    <message>
        <source>usage.probe</source>
        <translation>chercher la Magic Mouse une fois et dire ce qui a été trouvé</translation>
    </message>
    <message>
        <source>usage.help</source>
        <translation>afficher cette aide</translation>
    </message>
    <message>
        <source>usage.version</source>
        <translation>afficher la version</translation>
    </message>
    <message>
        <source>usage.exit</source>
        <translation>Les commandes se terminent avec le code 0 si c’est fait, 1 si l’instance en cours a refusé (la raison est sur la sortie d’erreur), 2 en cas de mauvais usage, 3 si aucune instance ne tourne.</translation>
    </message>
    <message>
        <source>usage.more</source>
        <translation>Essayez « quillbrook --help ».</translation>
    </message>
    <message>
        <source>usage.error.gestures</source>
        <translation>--gestures attend on ou off.</translation>
    </message>
    <message>
        <source>usage.error.profile</source>
        <translation>--profile attend le nom d’un profil.</translation>
    </message>
    <message>
        <source>control.notrunning</source>
        <translation>Quillbrook n’est pas lancé.</translation>
    </message>
    <message>
        <source>control.noanswer</source>
        <translation>L’instance de Quillbrook en cours n’a pas répondu.</translation>
    </message>
    <message>
        <source>control.noprofile</source>
        <translation>Il n’y a pas de profil nommé « %1 ».</translation>
    </message>
    <message>
        <source>control.ambiguous</source>
        <translation>Plusieurs profils s’appellent « %1 » : renommez-en d’abord un.</translation>
    </message>
    <message>
        <source>control.busy</source>
        <translation>Une boîte de dialogue de Quillbrook est ouverte : fermez-la d’abord.</translation>
    </message>
    <message>
        <source>menu.resume</source>
        <translation>Activer les gestes</translation>
    </message>
    <message>
        <source>menu.help</source>
        <translation>Aide</translation>
    </message>
    <message>
        <source>menu.about</source>
        <translation>À propos de Quillbrook</translation>
    </message>
    <message>
        <source>about.text</source>
        <translation>Transforme les tapes et les clics doigts posés sur une Apple Magic Mouse en actions de votre choix.</translation>
    </message>
    <message>
        <source>about.license</source>
        <translation>Logiciel libre sous licence publique générale GNU, version 3 ou ultérieure.</translation>
    </message>
    <message>
        <source>login.start</source>
        <translation>Lancer Quillbrook à l’ouverture de session</translation>
    </message>
    <message>
        <source>login.gestures</source>
        <translation>Activer les gestes au démarrage</translation>
    </message>
    <message>
        <source>error.autostart</source>
        <translation>L’entrée de démarrage automatique %1 n’a pas pu être écrite.</translation>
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
        <translation>Maj</translation>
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
        <translation>Application de la règle udev de Quillbrook à la Magic Mouse et à /dev/uinput…</translation>
    </message>
    <message>
        <source>access.applied</source>
        <translation>L’accès aux périphériques a été appliqué.</translation>
    </message>
    <message>
        <source>access.cancelled</source>
        <translation>L’accès aux périphériques n’a pas été appliqué : l’authentification a été annulée ou refusée.</translation>
    </message>
    <message>
        <source>access.failed</source>
        <translation>L’accès aux périphériques n’a pas pu être appliqué (l’assistant s’est terminé avec le code %1).</translation>
    </message>
    <message>
        <source>access.install.title</source>
        <translation>Installer la règle udev ?</translation>
    </message>
    <message>
        <source>access.install.text</source>
        <translation>La règle udev de Quillbrook n’est pas installée : cette session ne peut ni utiliser la Magic Mouse ni envoyer d’entrées. L’installer maintenant dans /etc/udev/rules.d ? Le mot de passe d’un administrateur sera demandé.</translation>
    </message>
    <message>
        <source>access.install.button</source>
        <translation>Installer la règle</translation>
    </message>
    <message>
        <source>access.manual.title</source>
        <translation>Autoriser le contrôle et la surveillance des entrées</translation>
    </message>
    <message>
        <source>access.manual.short</source>
        <translation>Quillbrook ne peut pas l’autoriser lui-même : suivez les étapes affichées.</translation>
    </message>
    <message>
        <source>access.manual.install</source>
        <translation>Quillbrook ne peut pas installer sa règle udev d’ici (pkexec ou son assistant manque). Lancez ces commandes dans un terminal, puis éteignez et rallumez la Magic Mouse :</translation>
    </message>
    <message>
        <source>access.manual.apply</source>
        <translation>La règle udev est installée mais n’a pas atteint les périphériques présents avant elle, et Quillbrook ne peut pas l’appliquer d’ici (pkexec ou son assistant manque). Lancez ces commandes dans un terminal, ou redémarrez l’ordinateur :</translation>
    </message>
    <message>
        <source>access.manual.uinput</source>
        <translation>/dev/uinput manque : le module uinput n’est pas chargé. Lancez cette commande dans un terminal :</translation>
    </message>
    <message>
        <source>access.manual.session</source>
        <translation>La règle udev a atteint les périphériques, mais cette session ne peut toujours pas les utiliser : ils sont donnés à la session de l’écran et du clavier de l’ordinateur lui-même, pas à une session par SSH ou en arrière-plan. Ouvrez une session sur l’ordinateur lui-même, ou fermez-la et rouvrez-la une fois. S’il n’y a pas de telle session, ajouter votre utilisateur au groupe input fonctionne aussi (sudo usermod -aG input $USER, puis reconnectez-vous), mais alors chacun de vos programmes peut lire chaque frappe.</translation>
    </message>
    <message>
        <source>extension.off</source>
        <translation>Sous GNOME, les profils ne suivent l’application au premier plan qu’avec l’extension « Quillbrook focus reports » de GNOME Shell, qui est désactivée.</translation>
    </message>
    <message>
        <source>extension.missing</source>
        <translation>Sous GNOME, les profils ne suivent l’application au premier plan qu’avec l’extension « Quillbrook focus reports » de GNOME Shell, que GNOME Shell n’a pas chargée : fermez la session et rouvrez-la une fois après avoir installé Quillbrook.</translation>
    </message>
    <message>
        <source>extension.enable</source>
        <translation>L’activer</translation>
    </message>
    <message>
        <source>extension.enabled</source>
        <translation>L’extension est activée : les profils suivent maintenant l’application au premier plan.</translation>
    </message>
    <message>
        <source>extension.failed</source>
        <translation>GNOME Shell n’a pas activé l’extension. Essayez avec l’application Extensions.</translation>
    </message>
</context>
</TS>
