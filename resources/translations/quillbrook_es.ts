<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es" sourcelanguage="en">
<context>
    <name>Quillbrook</name>
    <message>
        <source>action.default</source>
        <translation>Comportamiento predeterminado</translation>
    </message>
    <message>
        <source>action.left</source>
        <translation>Clic izquierdo</translation>
    </message>
    <message>
        <source>action.right</source>
        <translation>Clic derecho</translation>
    </message>
    <message>
        <source>action.middle</source>
        <translation>Clic central</translation>
    </message>
    <message>
        <source>action.double</source>
        <translation>Doble clic</translation>
    </message>
    <message>
        <source>action.copy</source>
        <translation>Copiar</translation>
    </message>
    <message>
        <source>action.paste</source>
        <translation>Pegar</translation>
    </message>
    <message>
        <source>action.cut</source>
        <translation>Cortar</translation>
    </message>
    <message>
        <source>action.undo</source>
        <translation>Deshacer</translation>
    </message>
    <message>
        <source>action.redo</source>
        <translation>Rehacer</translation>
    </message>
    <message>
        <source>action.back</source>
        <translation>Atrás</translation>
    </message>
    <message>
        <source>action.forward</source>
        <translation>Adelante</translation>
    </message>
    <message>
        <source>action.mission</source>
        <translation>Vista general</translation>
    </message>
    <message>
        <source>action.desktop</source>
        <translation>Mostrar escritorio</translation>
    </message>
    <message>
        <source>action.custom</source>
        <translation>Atajo personalizado…</translation>
    </message>
    <message>
        <source>menu.open</source>
        <translation>Abrir Quillbrook</translation>
    </message>
    <message>
        <source>menu.quit</source>
        <translation>Salir de Quillbrook</translation>
    </message>
    <message>
        <source>menu.exit</source>
        <translation>Salir</translation>
    </message>
    <message>
        <source>menu.pause</source>
        <translation>Gestos desactivados</translation>
    </message>
    <message>
        <source>menu.active</source>
        <translation>Gestos activados</translation>
    </message>
    <message>
        <source>hero</source>
        <translation>Toques y clics en el Magic Mouse</translation>
    </message>
    <message>
        <source>intro</source>
        <translation>Toca la superficie del Magic Mouse con uno a cuatro dedos, o haz clic con los dedos apoyados en él, y Quillbrook ejecutará la acción que elijas para ese gesto.</translation>
    </message>
    <message>
        <source>permission.access</source>
        <translation>Permitir control…</translation>
    </message>
    <message>
        <source>permission.monitor</source>
        <translation>Permitir supervisión…</translation>
    </message>
    <message>
        <source>reconnect</source>
        <translation>Reconectar ratón</translation>
    </message>
    <message>
        <source>profile.label</source>
        <translation>Perfil:</translation>
    </message>
    <message>
        <source>profile.new</source>
        <translation>Nuevo perfil</translation>
    </message>
    <message>
        <source>profile.rename</source>
        <translation>Renombrar perfil</translation>
    </message>
    <message>
        <source>profile.duplicate</source>
        <translation>Duplicar perfil</translation>
    </message>
    <message>
        <source>profile.application</source>
        <translation>Perfil «%1» para %2</translation>
    </message>
    <message>
        <source>applications.button</source>
        <translation>Aplicaciones…</translation>
    </message>
    <message>
        <source>applications.title</source>
        <translation>Aplicaciones para «%1»</translation>
    </message>
    <message>
        <source>applications.hint</source>
        <translation>Mientras una aplicación marcada esté en primer plano, el perfil «%1» estará activo. Una aplicación vinculada a otro perfil pasa a este al marcarla.</translation>
    </message>
    <message>
        <source>applications.filter</source>
        <translation>Buscar aplicaciones</translation>
    </message>
    <message>
        <source>applications.running</source>
        <translation>%1 (en ejecución)</translation>
    </message>
    <message>
        <source>applications.elsewhere</source>
        <translation>vinculada a «%1»</translation>
    </message>
    <message>
        <source>enable</source>
        <translation>Activar gestos</translation>
    </message>
    <message>
        <source>section.click</source>
        <translation>Clics con los dedos apoyados en el ratón</translation>
    </message>
    <message>
        <source>section.tap</source>
        <translation>Toques</translation>
    </message>
    <message>
        <source>finger.one</source>
        <translation>1 dedo</translation>
    </message>
    <message>
        <source>finger.many</source>
        <translation>%1 dedos</translation>
    </message>
    <message>
        <source>record.button</source>
        <translation>Grabar atajo…</translation>
    </message>
    <message>
        <source>record.hint</source>
        <translation>Elige «Atajo personalizado…» para un gesto y graba la combinación de teclas que debe enviar.</translation>
    </message>
    <message>
        <source>test.desktop</source>
        <translation>Probar «Mostrar escritorio»</translation>
    </message>
    <message>
        <source>footer</source>
        <translation>Quillbrook sigue funcionando en la bandeja del sistema al cerrar esta ventana. Para salir, usa el menú de su icono.</translation>
    </message>
    <message>
        <source>footer.notray</source>
        <translation>Aquí no hay bandeja del sistema: al cerrar esta ventana, Quillbrook se cierra.</translation>
    </message>
    <message>
        <source>permissions</source>
        <translation>Control de entrada: %1 · Supervisión de entrada: %2</translation>
    </message>
    <message>
        <source>ok</source>
        <translation>permitido</translation>
    </message>
    <message>
        <source>pending</source>
        <translation>sin permiso</translation>
    </message>
    <message>
        <source>live</source>
        <translation>Dedos: %1   Último gesto: %2   Última acción: %3</translation>
    </message>
    <message>
        <source>sensor.not_started</source>
        <translation>El Magic Mouse aún no está conectado.</translation>
    </message>
    <message>
        <source>sensor.unavailable</source>
        <translation>No se pueden listar los dispositivos de entrada en este sistema (sin udev o /dev/input).</translation>
    </message>
    <message>
        <source>sensor.incompatible</source>
        <translation>Se encontró un Magic Mouse, pero su controlador no ofrece datos multitáctiles.</translation>
    </message>
    <message>
        <source>sensor.missing</source>
        <translation>No se encontró ningún Magic Mouse. Conéctalo y pulsa «Reconectar ratón».</translation>
    </message>
    <message>
        <source>sensor.blocked</source>
        <translation>Se encontró un Magic Mouse, pero no se pudo abrir (error %1). Revisa los permisos de entrada.</translation>
    </message>
    <message>
        <source>sensor.connected</source>
        <translation>Magic Mouse conectado.</translation>
    </message>
    <message>
        <source>drive.kernel</source>
        <translation>Controlado por el controlador Magic Mouse del kernel.</translation>
    </message>
    <message>
        <source>drive.raw</source>
        <translation>Controlado por Quillbrook a través del nodo HID sin procesar del ratón: el controlador Magic Mouse de este kernel no conoce el modelo.</translation>
    </message>
    <message>
        <source>drive.plain</source>
        <translation>El controlador HID genérico del kernel lo gestiona como un ratón sencillo sin datos táctiles: el controlador Magic Mouse del kernel conoce este modelo desde Linux 6.16.</translation>
    </message>
    <message>
        <source>touch.restored</source>
        <translation>La superficie táctil del ratón estaba apagada tras la reconexión: se ha vuelto a activar.</translation>
    </message>
    <message>
        <source>touch.restore_failed</source>
        <translation>La superficie táctil del ratón está apagada tras la reconexión y no se pudo volver a activar (error %1). Apaga y enciende el ratón.</translation>
    </message>
    <message>
        <source>error.enable</source>
        <translation>No se pudieron activar los gestos: conecta el Magic Mouse y permite antes el control y la supervisión de entrada.</translation>
    </message>
    <message>
        <source>error.paused</source>
        <translation>Los gestos se pausaron porque el ratón dejó de responder. Vuelve a activarlos para continuar.</translation>
    </message>
    <message>
        <source>error.action</source>
        <translation>«%1» falló (error %2).</translation>
    </message>
    <message>
        <source>shortcut.missing</source>
        <translation>Este gesto aún no tiene un atajo grabado.</translation>
    </message>
    <message>
        <source>action.sent</source>
        <translation>Enviado</translation>
    </message>
    <message>
        <source>action.failed</source>
        <translation>Falló (error %1)</translation>
    </message>
    <message>
        <source>gesture.tap</source>
        <translation>Toque (dedos: %1)</translation>
    </message>
    <message>
        <source>gesture.click</source>
        <translation>Clic (dedos: %1)</translation>
    </message>
    <message>
        <source>record.title</source>
        <translation>Grabar atajo</translation>
    </message>
    <message>
        <source>record.help</source>
        <translation>Pulsa la combinación de teclas que debe enviar este gesto. Se guarda al hacer clic en Guardar.</translation>
    </message>
    <message>
        <source>record.wait</source>
        <translation>Esperando teclas…</translation>
    </message>
    <message>
        <source>profile.name</source>
        <translation>Escribe un nombre para el perfil.</translation>
    </message>
    <message>
        <source>profile.save</source>
        <translation>Guardar</translation>
    </message>
    <message>
        <source>cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>profile.default</source>
        <translation>Predeterminado</translation>
    </message>
    <message>
        <source>key.space</source>
        <translation>Espacio</translation>
    </message>
    <message>
        <source>key.return</source>
        <translation>Intro</translation>
    </message>
    <message>
        <source>key.tab</source>
        <translation>Tab</translation>
    </message>
    <message>
        <source>key.delete</source>
        <translation>Retroceso</translation>
    </message>
    <message>
        <source>key.escape</source>
        <translation>Esc</translation>
    </message>
    <message>
        <source>key.forwarddelete</source>
        <translation>Supr</translation>
    </message>
    <!-- The window on small screens, failed saves, help without a browser, deleting profiles, the recorder from the keyboard. -->
    <message>
        <source>error.save</source>
        <translation>No se pudo guardar la configuración en %1. El cambio sigue vigente y se guardará con el próximo que se pueda escribir.</translation>
    </message>
    <message>
        <source>settings.saved</source>
        <translation>Configuración guardada.</translation>
    </message>
    <message>
        <source>error.settings.notfile</source>
        <translation>%1 no es un archivo normal y no se toca. Se usa la configuración predeterminada; los cambios no se guardan.</translation>
    </message>
    <message>
        <source>error.settings.lock</source>
        <translation>%1 no es un archivo normal y no se toca. Los cambios no se guardan mientras siga ahí.</translation>
    </message>
    <message>
        <source>error.settings.unreadable</source>
        <translation>No se pudo leer %1 (error %2). Se usa la configuración predeterminada; el archivo queda como está.</translation>
    </message>
    <message>
        <source>error.nodisplay</source>
        <translation>No se encontró ninguna pantalla: Quillbrook funciona en una sesión de escritorio, con X11 (DISPLAY) o Wayland (WAYLAND_DISPLAY).</translation>
    </message>
    <message>
        <source>instance.elsewhere</source>
        <translation>%1 no es un socket y no se toca; la comprobación de una copia en marcha usa %2 en su lugar.</translation>
    </message>
    <message>
        <source>instance.nowhere</source>
        <translation>No hay ningún directorio privado para comprobar si ya hay una copia en marcha: otra copia puede iniciarse junto a esta.</translation>
    </message>
    <message>
        <source>profile.delete</source>
        <translation>Eliminar perfil</translation>
    </message>
    <message>
        <source>profile.delete.confirm</source>
        <translation>¿Eliminar el perfil «%1»? Se perderán sus acciones y atajos grabados.</translation>
    </message>
    <message>
        <source>profile.delete.button</source>
        <translation>Eliminar</translation>
    </message>
    <message>
        <source>profile.copy</source>
        <translation>%1 %2</translation>
    </message>
    <message>
        <source>help.title</source>
        <translation>Ayuda de Quillbrook</translation>
    </message>
    <message>
        <source>key.menu</source>
        <translation>Menú</translation>
    </message>
    <message>
        <source>record.keyboard</source>
        <translation>Con el atajo a la vista, Intro lo guarda y Esc cancela. Para grabar otra vez, haga clic en el campo o vuelva a él con Tab.</translation>
    </message>
    <message>
        <source>mouse.reconnected</source>
        <translation>Ratón reconectado</translation>
    </message>
    <message>
        <source>mouse.away</source>
        <translation>El ratón se ha desconectado: esperándolo</translation>
    </message>
    <message>
        <source>reconnect.resume</source>
        <translation>Volver a activar los gestos cuando el ratón se reconecte</translation>
    </message>
    <message>
        <source>battery</source>
        <translation>Batería: %1 %</translation>
    </message>
    <message>
        <source>battery.charging</source>
        <translation>Batería: %1 %, cargando</translation>
    </message>
    <message>
        <source>battery.low.title</source>
        <translation>Batería del Magic Mouse baja</translation>
    </message>
    <message>
        <source>battery.low</source>
        <translation>La batería del Magic Mouse está al %1 %. Cárgala pronto.</translation>
    </message>
    <message>
        <source>section.swipe</source>
        <translation>Deslizar con dos dedos</translation>
    </message>
    <message>
        <source>swipe.left</source>
        <translation>Izquierda</translation>
    </message>
    <message>
        <source>swipe.right</source>
        <translation>Derecha</translation>
    </message>
    <message>
        <source>section.scroll</source>
        <translation>Desplazamiento</translation>
    </message>
    <message>
        <source>scroll.system</source>
        <translation>Sistema</translation>
    </message>
    <message>
        <source>scroll.smooth</source>
        <translation>Suave</translation>
    </message>
    <message>
        <source>scroll.momentum</source>
        <translation>Suave con inercia</translation>
    </message>
    <message>
        <source>scroll.speed</source>
        <translation>Velocidad:</translation>
    </message>
    <message>
        <source>scroll.speed.value</source>
        <translation>%1 %</translation>
    </message>
    <message>
        <source>scroll.hint</source>
        <translation>«Sistema» deja el desplazamiento al controlador del ratón, como hasta ahora. El desplazamiento suave sigue al dedo sobre la superficie; con inercia, la página sigue deslizándose tras levantar el dedo rápidamente.</translation>
    </message>
    <message>
        <source>swipe.default</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>usage.title</source>
        <translation>Uso:</translation>
    </message>
    <message>
        <source>usage.tray</source>
        <translation>iniciar en la bandeja, sin la ventana, si el escritorio tiene bandeja</translation>
    </message>
    <message>
        <source>usage.gestures</source>
        <translation>activar o desactivar los gestos de la copia en ejecución</translation>
    </message>
    <message>
        <source>usage.profile</source>
        <translation>hacer de NAME el perfil activo de la copia en ejecución</translation>
    </message>
    <message>
        <source>usage.quit</source>
        <translation>cerrar la copia en ejecución</translation>
    </message>
    <message>
        <source>usage.selftest</source>
        <translation>comprobar el reconocimiento de toques, los perfiles, las reglas de ejecución y el icono</translation>
    </message>
    <message>
        <source>usage.localization</source>
        <translation>mostrar el idioma en uso y textos de ejemplo</translation>
    </message>
    <message>
        <source>usage.probe</source>
        <translation>buscar el Magic Mouse una vez y decir lo que se encontró</translation>
    </message>
    <message>
        <source>usage.help</source>
        <translation>mostrar esta ayuda</translation>
    </message>
    <message>
        <source>usage.version</source>
        <translation>mostrar la versión</translation>
    </message>
    <message>
        <source>usage.exit</source>
        <translation>Los controles terminan con estado 0 si se hicieron, 1 si la copia en ejecución los rechazó (el motivo va a la salida de error), 2 si se usaron mal y 3 si no hay ninguna copia en ejecución.</translation>
    </message>
    <message>
        <source>usage.more</source>
        <translation>Prueba «quillbrook --help».</translation>
    </message>
    <message>
        <source>usage.error.gestures</source>
        <translation>--gestures necesita on u off.</translation>
    </message>
    <message>
        <source>usage.error.profile</source>
        <translation>--profile necesita el nombre de un perfil.</translation>
    </message>
    <message>
        <source>control.notrunning</source>
        <translation>Quillbrook no está en ejecución.</translation>
    </message>
    <message>
        <source>control.noanswer</source>
        <translation>El Quillbrook en ejecución no respondió.</translation>
    </message>
    <message>
        <source>control.noprofile</source>
        <translation>No hay ningún perfil llamado «%1».</translation>
    </message>
    <message>
        <source>control.ambiguous</source>
        <translation>Varios perfiles se llaman «%1»: cambia antes el nombre de uno.</translation>
    </message>
    <message>
        <source>control.busy</source>
        <translation>Hay un diálogo de Quillbrook abierto: ciérralo primero.</translation>
    </message>
    <message>
        <source>menu.resume</source>
        <translation>Activar los gestos</translation>
    </message>
    <message>
        <source>menu.help</source>
        <translation>Ayuda</translation>
    </message>
    <message>
        <source>menu.about</source>
        <translation>Acerca de Quillbrook</translation>
    </message>
    <message>
        <source>about.text</source>
        <translation>Convierte los toques y los clics con dedos apoyados en un Apple Magic Mouse en las acciones que elijas.</translation>
    </message>
    <message>
        <source>about.license</source>
        <translation>Software libre bajo la Licencia Pública General de GNU, versión 3 o posterior.</translation>
    </message>
    <message>
        <source>login.start</source>
        <translation>Iniciar Quillbrook al iniciar sesión</translation>
    </message>
    <message>
        <source>login.gestures</source>
        <translation>Activar los gestos al iniciar</translation>
    </message>
    <message>
        <source>error.autostart</source>
        <translation>No se pudo escribir la entrada de inicio automático %1.</translation>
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
        <translation>Mayús</translation>
    </message>
    <message>
        <source>modifier.super</source>
        <translation>Súper</translation>
    </message>
    <message>
        <source>modifier.altgr</source>
        <translation>AltGr</translation>
    </message>
    <message>
        <source>access.applying</source>
        <translation>Aplicando la regla de udev de Quillbrook al Magic Mouse y a /dev/uinput…</translation>
    </message>
    <message>
        <source>access.applied</source>
        <translation>Se aplicó el acceso a los dispositivos.</translation>
    </message>
    <message>
        <source>access.cancelled</source>
        <translation>No se aplicó el acceso a los dispositivos: la autenticación se canceló o se rechazó.</translation>
    </message>
    <message>
        <source>access.failed</source>
        <translation>No se pudo aplicar el acceso a los dispositivos (el programa auxiliar terminó con el estado %1).</translation>
    </message>
    <message>
        <source>access.install.title</source>
        <translation>¿Instalar la regla de udev?</translation>
    </message>
    <message>
        <source>access.install.text</source>
        <translation>La regla de udev de Quillbrook no está instalada, así que esta sesión no puede usar el Magic Mouse ni enviar entradas. ¿Instalarla ahora en /etc/udev/rules.d? Se pedirá la contraseña de un administrador.</translation>
    </message>
    <message>
        <source>access.install.button</source>
        <translation>Instalar la regla</translation>
    </message>
    <message>
        <source>access.manual.title</source>
        <translation>Permitir el control y la supervisión de la entrada</translation>
    </message>
    <message>
        <source>access.manual.short</source>
        <translation>Quillbrook no puede permitirlo por sí mismo: sigue los pasos que mostró.</translation>
    </message>
    <message>
        <source>access.manual.install</source>
        <translation>Quillbrook no puede instalar su regla de udev desde aquí (falta pkexec o su programa auxiliar). Ejecuta estas órdenes en una terminal y después apaga y vuelve a encender el Magic Mouse:</translation>
    </message>
    <message>
        <source>access.manual.apply</source>
        <translation>La regla de udev está instalada pero no ha llegado a los dispositivos que ya estaban, y Quillbrook no puede aplicarla desde aquí (falta pkexec o su programa auxiliar). Ejecuta estas órdenes en una terminal o reinicia el equipo:</translation>
    </message>
    <message>
        <source>access.manual.uinput</source>
        <translation>Falta /dev/uinput: el módulo uinput no está cargado. Ejecuta esta orden en una terminal:</translation>
    </message>
    <message>
        <source>access.manual.session</source>
        <translation>La regla de udev ha llegado a los dispositivos, pero esta sesión sigue sin poder usarlos: se dan a la sesión de la pantalla y el teclado del propio equipo, no a una por SSH o en segundo plano. Inicia sesión en el propio equipo, o cierra la sesión y vuelve a entrar una vez. Donde no haya tal sesión, añadir tu usuario al grupo input también sirve (sudo usermod -aG input $USER y vuelve a iniciar sesión), pero entonces cualquier programa tuyo puede leer todas las pulsaciones.</translation>
    </message>
    <message>
        <source>extension.off</source>
        <translation>En GNOME, los perfiles siguen a la aplicación en primer plano solo con la extensión «Quillbrook focus reports» de GNOME Shell, que está desactivada.</translation>
    </message>
    <message>
        <source>extension.missing</source>
        <translation>En GNOME, los perfiles siguen a la aplicación en primer plano solo con la extensión «Quillbrook focus reports» de GNOME Shell, que GNOME Shell no ha cargado: cierra la sesión y vuelve a entrar una vez después de instalar Quillbrook.</translation>
    </message>
    <message>
        <source>extension.enable</source>
        <translation>Activarla</translation>
    </message>
    <message>
        <source>extension.enabled</source>
        <translation>La extensión está activada: los perfiles siguen ahora a la aplicación en primer plano.</translation>
    </message>
    <message>
        <source>extension.failed</source>
        <translation>GNOME Shell no activó la extensión. Prueba con la aplicación Extensiones.</translation>
    </message>
</context>
</TS>
