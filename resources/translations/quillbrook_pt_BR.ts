<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt_BR" sourcelanguage="en">
<context>
    <name>Quillbrook</name>
    <message>
        <source>action.default</source>
        <translation>Comportamento padrão</translation>
    </message>
    <message>
        <source>action.left</source>
        <translation>Clique esquerdo</translation>
    </message>
    <message>
        <source>action.right</source>
        <translation>Clique direito</translation>
    </message>
    <message>
        <source>action.middle</source>
        <translation>Clique do meio</translation>
    </message>
    <message>
        <source>action.double</source>
        <translation>Clique duplo</translation>
    </message>
    <message>
        <source>action.copy</source>
        <translation>Copiar</translation>
    </message>
    <message>
        <source>action.paste</source>
        <translation>Colar</translation>
    </message>
    <message>
        <source>action.cut</source>
        <translation>Recortar</translation>
    </message>
    <message>
        <source>action.undo</source>
        <translation>Desfazer</translation>
    </message>
    <message>
        <source>action.redo</source>
        <translation>Refazer</translation>
    </message>
    <message>
        <source>action.back</source>
        <translation>Voltar</translation>
    </message>
    <message>
        <source>action.forward</source>
        <translation>Avançar</translation>
    </message>
    <message>
        <source>action.mission</source>
        <translation>Visão geral</translation>
    </message>
    <message>
        <source>action.desktop</source>
        <translation>Mostrar área de trabalho</translation>
    </message>
    <message>
        <source>action.custom</source>
        <translation>Atalho personalizado…</translation>
    </message>
    <message>
        <source>menu.open</source>
        <translation>Abrir o Quillbrook</translation>
    </message>
    <message>
        <source>menu.quit</source>
        <translation>Sair do Quillbrook</translation>
    </message>
    <message>
        <source>menu.exit</source>
        <translation>Sair</translation>
    </message>
    <message>
        <source>menu.pause</source>
        <translation>Gestos desligados</translation>
    </message>
    <message>
        <source>menu.active</source>
        <translation>Gestos ligados</translation>
    </message>
    <message>
        <source>hero</source>
        <translation>Toques e cliques no Magic Mouse</translation>
    </message>
    <message>
        <source>intro</source>
        <translation>Toque na superfície do Magic Mouse com um a quatro dedos, ou clique com os dedos apoiados nele, e o Quillbrook executa a ação que você escolher para esse gesto.</translation>
    </message>
    <message>
        <source>permission.access</source>
        <translation>Permitir controle…</translation>
    </message>
    <message>
        <source>permission.monitor</source>
        <translation>Permitir monitoramento…</translation>
    </message>
    <message>
        <source>reconnect</source>
        <translation>Reconectar mouse</translation>
    </message>
    <message>
        <source>profile.label</source>
        <translation>Perfil:</translation>
    </message>
    <message>
        <source>profile.new</source>
        <translation>Novo perfil</translation>
    </message>
    <message>
        <source>profile.rename</source>
        <translation>Renomear perfil</translation>
    </message>
    <message>
        <source>profile.duplicate</source>
        <translation>Duplicar perfil</translation>
    </message>
    <message>
        <source>profile.application</source>
        <translation>Perfil “%1” para %2</translation>
    </message>
    <message>
        <source>applications.button</source>
        <translation>Aplicativos…</translation>
    </message>
    <message>
        <source>applications.title</source>
        <translation>Aplicativos para “%1”</translation>
    </message>
    <message>
        <source>applications.hint</source>
        <translation>Enquanto um aplicativo marcado estiver em primeiro plano, o perfil “%1” fica ativo. Um aplicativo vinculado a outro perfil passa para este quando você o marca.</translation>
    </message>
    <message>
        <source>applications.filter</source>
        <translation>Buscar aplicativos</translation>
    </message>
    <message>
        <source>applications.running</source>
        <translation>%1 (em execução)</translation>
    </message>
    <message>
        <source>applications.elsewhere</source>
        <translation>vinculado a “%1”</translation>
    </message>
    <message>
        <source>enable</source>
        <translation>Ativar gestos</translation>
    </message>
    <message>
        <source>section.click</source>
        <translation>Cliques com os dedos apoiados no mouse</translation>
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
        <translation>Gravar atalho…</translation>
    </message>
    <message>
        <source>record.hint</source>
        <translation>Escolha “Atalho personalizado…” para um gesto e grave a combinação de teclas que ele deve enviar.</translation>
    </message>
    <message>
        <source>test.desktop</source>
        <translation>Testar “Mostrar área de trabalho”</translation>
    </message>
    <message>
        <source>footer</source>
        <translation>O Quillbrook continua na bandeja do sistema quando você fecha esta janela. Para sair, use o menu do ícone na bandeja.</translation>
    </message>
    <message>
        <source>footer.notray</source>
        <translation>Não há bandeja do sistema aqui: fechar esta janela encerra o Quillbrook.</translation>
    </message>
    <message>
        <source>permissions</source>
        <translation>Controle de entrada: %1 · Monitoramento de entrada: %2</translation>
    </message>
    <message>
        <source>ok</source>
        <translation>permitido</translation>
    </message>
    <message>
        <source>pending</source>
        <translation>não permitido</translation>
    </message>
    <message>
        <source>live</source>
        <translation>Dedos: %1   Último gesto: %2   Última ação: %3</translation>
    </message>
    <message>
        <source>sensor.not_started</source>
        <translation>Magic Mouse ainda não conectado.</translation>
    </message>
    <message>
        <source>sensor.unavailable</source>
        <translation>Não é possível listar os dispositivos de entrada neste sistema (sem udev ou /dev/input).</translation>
    </message>
    <message>
        <source>sensor.incompatible</source>
        <translation>Magic Mouse encontrado, mas o driver dele não informa dados multitoque.</translation>
    </message>
    <message>
        <source>sensor.missing</source>
        <translation>Nenhum Magic Mouse encontrado. Conecte-o e clique em “Reconectar mouse”.</translation>
    </message>
    <message>
        <source>sensor.blocked</source>
        <translation>Magic Mouse encontrado, mas não foi possível abri-lo (erro %1). Verifique as permissões de entrada.</translation>
    </message>
    <message>
        <source>sensor.connected</source>
        <translation>Magic Mouse conectado.</translation>
    </message>
    <message>
        <source>drive.kernel</source>
        <translation>Controlado pelo driver Magic Mouse do kernel.</translation>
    </message>
    <message>
        <source>drive.raw</source>
        <translation>Controlado pelo Quillbrook pelo nó HID bruto do mouse: o driver Magic Mouse deste kernel não conhece o modelo.</translation>
    </message>
    <message>
        <source>drive.plain</source>
        <translation>O driver HID genérico do kernel o controla como um mouse simples, sem dados de toque: o driver Magic Mouse do kernel conhece este modelo a partir do Linux 6.16.</translation>
    </message>
    <message>
        <source>touch.restored</source>
        <translation>A superfície de toque do mouse estava desligada após a reconexão: foi religada.</translation>
    </message>
    <message>
        <source>touch.restore_failed</source>
        <translation>A superfície de toque do mouse está desligada após a reconexão e não pôde ser religada (erro %1). Desligue e ligue o mouse.</translation>
    </message>
    <message>
        <source>error.enable</source>
        <translation>Não foi possível ativar os gestos: conecte o Magic Mouse e permita antes o controle e o monitoramento de entrada.</translation>
    </message>
    <message>
        <source>error.paused</source>
        <translation>Os gestos foram pausados porque o mouse parou de responder. Ative-os de novo para continuar.</translation>
    </message>
    <message>
        <source>error.action</source>
        <translation>“%1” falhou (erro %2).</translation>
    </message>
    <message>
        <source>shortcut.missing</source>
        <translation>Este gesto ainda não tem um atalho gravado.</translation>
    </message>
    <message>
        <source>action.sent</source>
        <translation>Enviado</translation>
    </message>
    <message>
        <source>action.failed</source>
        <translation>Falhou (erro %1)</translation>
    </message>
    <message>
        <source>gesture.tap</source>
        <translation>Toque (dedos: %1)</translation>
    </message>
    <message>
        <source>gesture.click</source>
        <translation>Clique (dedos: %1)</translation>
    </message>
    <message>
        <source>record.title</source>
        <translation>Gravar atalho</translation>
    </message>
    <message>
        <source>record.help</source>
        <translation>Pressione a combinação de teclas que este gesto deve enviar. Ela é salva quando você clica em Salvar.</translation>
    </message>
    <message>
        <source>record.wait</source>
        <translation>Aguardando teclas…</translation>
    </message>
    <message>
        <source>profile.name</source>
        <translation>Digite um nome para o perfil.</translation>
    </message>
    <message>
        <source>profile.save</source>
        <translation>Salvar</translation>
    </message>
    <message>
        <source>cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>profile.default</source>
        <translation>Padrão</translation>
    </message>
    <message>
        <source>key.space</source>
        <translation>Espaço</translation>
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
        <translation>Não foi possível salvar as configurações em %1. A alteração continua valendo e será salva com a próxima que der certo.</translation>
    </message>
    <message>
        <source>settings.saved</source>
        <translation>Configurações salvas.</translation>
    </message>
    <message>
        <source>error.settings.notfile</source>
        <translation>%1 não é um arquivo comum e não é alterado. Valem as configurações padrão; as alterações não são salvas.</translation>
    </message>
    <message>
        <source>error.settings.lock</source>
        <translation>%1 não é um arquivo comum e não é alterado. Enquanto ele estiver lá, as alterações não são salvas.</translation>
    </message>
    <message>
        <source>error.settings.unreadable</source>
        <translation>Não foi possível ler %1 (erro %2). Valem as configurações padrão; o arquivo fica como está.</translation>
    </message>
    <message>
        <source>error.nodisplay</source>
        <translation>Nenhuma tela encontrada: o Quillbrook funciona em uma sessão de desktop, no X11 (DISPLAY) ou no Wayland (WAYLAND_DISPLAY).</translation>
    </message>
    <message>
        <source>instance.elsewhere</source>
        <translation>%1 não é um socket e não é alterado; a verificação de uma cópia em execução usa %2 no lugar.</translation>
    </message>
    <message>
        <source>instance.nowhere</source>
        <translation>Nenhum diretório privado para verificar se já há uma cópia em execução: outra cópia pode iniciar ao lado desta.</translation>
    </message>
    <message>
        <source>profile.delete</source>
        <translation>Excluir perfil</translation>
    </message>
    <message>
        <source>profile.delete.confirm</source>
        <translation>Excluir o perfil “%1”? Suas ações e atalhos gravados serão perdidos.</translation>
    </message>
    <message>
        <source>profile.delete.button</source>
        <translation>Excluir</translation>
    </message>
    <message>
        <source>profile.copy</source>
        <translation>%1 %2</translation>
    </message>
    <message>
        <source>help.title</source>
        <translation>Ajuda do Quillbrook</translation>
    </message>
    <message>
        <source>key.menu</source>
        <translation>Menu</translation>
    </message>
    <message>
        <source>record.keyboard</source>
        <translation>Com o atalho exibido, Enter o salva e Esc cancela. Para gravar de novo, clique no campo ou volte a ele com Tab.</translation>
    </message>
    <message>
        <source>mouse.reconnected</source>
        <translation>Mouse reconectado</translation>
    </message>
    <message>
        <source>mouse.away</source>
        <translation>O mouse se desconectou: aguardando seu retorno</translation>
    </message>
    <message>
        <source>reconnect.resume</source>
        <translation>Reativar os gestos quando o mouse se reconectar</translation>
    </message>
    <message>
        <source>battery</source>
        <translation>Bateria: %1 %</translation>
    </message>
    <message>
        <source>battery.charging</source>
        <translation>Bateria: %1 %, carregando</translation>
    </message>
    <message>
        <source>battery.low.title</source>
        <translation>Bateria do Magic Mouse fraca</translation>
    </message>
    <message>
        <source>battery.low</source>
        <translation>A bateria do Magic Mouse está em %1 %. Carregue-a em breve.</translation>
    </message>
    <message>
        <source>section.swipe</source>
        <translation>Deslizar com dois dedos</translation>
    </message>
    <message>
        <source>swipe.left</source>
        <translation>Esquerda</translation>
    </message>
    <message>
        <source>swipe.right</source>
        <translation>Direita</translation>
    </message>
    <message>
        <source>section.scroll</source>
        <translation>Rolagem</translation>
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
        <translation>Suave com inércia</translation>
    </message>
    <message>
        <source>scroll.speed</source>
        <translation>Velocidade:</translation>
    </message>
    <message>
        <source>scroll.speed.value</source>
        <translation>%1%</translation>
    </message>
    <message>
        <source>scroll.hint</source>
        <translation>“Sistema” deixa a rolagem com o driver do mouse, como antes. A rolagem suave acompanha o dedo na superfície; com inércia, a página continua deslizando depois de levantar o dedo rapidamente.</translation>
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
        <translation>iniciar na bandeja, sem a janela, quando a área de trabalho tiver bandeja</translation>
    </message>
    <message>
        <source>usage.gestures</source>
        <translation>ligar ou desligar os gestos da cópia em execução</translation>
    </message>
    <message>
        <source>usage.profile</source>
        <translation>tornar NAME o perfil ativo da cópia em execução</translation>
    </message>
    <message>
        <source>usage.quit</source>
        <translation>encerrar a cópia em execução</translation>
    </message>
    <message>
        <source>usage.selftest</source>
        <translation>verificar o reconhecimento de toques, os perfis, as regras de execução e o ícone</translation>
    </message>
    <message>
        <source>usage.localization</source>
        <translation>mostrar o idioma em uso e textos de exemplo</translation>
    </message>
    <message>
        <source>usage.probe</source>
        <translation>procurar o Magic Mouse uma vez e dizer o que foi encontrado</translation>
    </message>
    <message>
        <source>usage.help</source>
        <translation>mostrar esta ajuda</translation>
    </message>
    <message>
        <source>usage.version</source>
        <translation>mostrar a versão</translation>
    </message>
    <message>
        <source>usage.exit</source>
        <translation>Os controles terminam com status 0 quando feitos, 1 quando a cópia em execução recusou (o motivo vai para a saída de erro), 2 quando usados de forma errada e 3 quando nenhuma cópia está em execução.</translation>
    </message>
    <message>
        <source>usage.more</source>
        <translation>Experimente “quillbrook --help”.</translation>
    </message>
    <message>
        <source>usage.error.gestures</source>
        <translation>--gestures precisa de on ou off.</translation>
    </message>
    <message>
        <source>usage.error.profile</source>
        <translation>--profile precisa do nome de um perfil.</translation>
    </message>
    <message>
        <source>control.notrunning</source>
        <translation>O Quillbrook não está em execução.</translation>
    </message>
    <message>
        <source>control.noanswer</source>
        <translation>O Quillbrook em execução não respondeu.</translation>
    </message>
    <message>
        <source>control.noprofile</source>
        <translation>Não há nenhum perfil chamado “%1”.</translation>
    </message>
    <message>
        <source>control.ambiguous</source>
        <translation>Vários perfis se chamam “%1”: renomeie um deles primeiro.</translation>
    </message>
    <message>
        <source>control.busy</source>
        <translation>Há uma caixa de diálogo do Quillbrook aberta: feche-a primeiro.</translation>
    </message>
    <message>
        <source>menu.resume</source>
        <translation>Ligar os gestos</translation>
    </message>
    <message>
        <source>menu.help</source>
        <translation>Ajuda</translation>
    </message>
    <message>
        <source>menu.about</source>
        <translation>Sobre o Quillbrook</translation>
    </message>
    <message>
        <source>about.text</source>
        <translation>Transforma toques e cliques com dedos apoiados no Apple Magic Mouse nas ações que você escolher.</translation>
    </message>
    <message>
        <source>about.license</source>
        <translation>Software livre sob a Licença Pública Geral GNU, versão 3 ou posterior.</translation>
    </message>
    <message>
        <source>login.start</source>
        <translation>Iniciar o Quillbrook ao entrar na sessão</translation>
    </message>
    <message>
        <source>login.gestures</source>
        <translation>Ligar os gestos ao iniciar</translation>
    </message>
    <message>
        <source>error.autostart</source>
        <translation>Não foi possível gravar a entrada de início automático %1.</translation>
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
        <translation>Aplicando a regra do udev do Quillbrook ao Magic Mouse e a /dev/uinput…</translation>
    </message>
    <message>
        <source>access.applied</source>
        <translation>O acesso aos dispositivos foi aplicado.</translation>
    </message>
    <message>
        <source>access.cancelled</source>
        <translation>O acesso aos dispositivos não foi aplicado: a autenticação foi cancelada ou recusada.</translation>
    </message>
    <message>
        <source>access.failed</source>
        <translation>Não foi possível aplicar o acesso aos dispositivos (o auxiliar terminou com o status %1).</translation>
    </message>
    <message>
        <source>access.install.title</source>
        <translation>Instalar a regra do udev?</translation>
    </message>
    <message>
        <source>access.install.text</source>
        <translation>A regra do udev do Quillbrook não está instalada, então esta sessão não pode usar o Magic Mouse nem enviar entradas. Instalá-la agora em /etc/udev/rules.d? A senha de um administrador será pedida.</translation>
    </message>
    <message>
        <source>access.install.button</source>
        <translation>Instalar a regra</translation>
    </message>
    <message>
        <source>access.manual.title</source>
        <translation>Permitir o controle e o monitoramento da entrada</translation>
    </message>
    <message>
        <source>access.manual.short</source>
        <translation>O Quillbrook não pode permitir isso sozinho: siga os passos mostrados.</translation>
    </message>
    <message>
        <source>access.manual.install</source>
        <translation>O Quillbrook não pode instalar sua regra do udev daqui (falta o pkexec ou o seu auxiliar). Execute estes comandos em um terminal e depois desligue e ligue o Magic Mouse:</translation>
    </message>
    <message>
        <source>access.manual.apply</source>
        <translation>A regra do udev está instalada, mas não chegou aos dispositivos que já existiam, e o Quillbrook não pode aplicá-la daqui (falta o pkexec ou o seu auxiliar). Execute estes comandos em um terminal ou reinicie o computador:</translation>
    </message>
    <message>
        <source>access.manual.uinput</source>
        <translation>/dev/uinput não existe: o módulo uinput não está carregado. Execute este comando em um terminal:</translation>
    </message>
    <message>
        <source>access.manual.session</source>
        <translation>A regra do udev chegou aos dispositivos, mas esta sessão ainda não pode usá-los: eles são dados à sessão da tela e do teclado do próprio computador, não a uma por SSH ou em segundo plano. Entre no próprio computador, ou saia e entre de novo uma vez. Onde não houver tal sessão, adicionar seu usuário ao grupo input também funciona (sudo usermod -aG input $USER e entre de novo), mas então qualquer programa seu pode ler todas as teclas digitadas.</translation>
    </message>
    <message>
        <source>extension.off</source>
        <translation>No GNOME, os perfis só seguem o aplicativo em primeiro plano com a extensão “Quillbrook focus reports” do GNOME Shell, que está desligada.</translation>
    </message>
    <message>
        <source>extension.missing</source>
        <translation>No GNOME, os perfis só seguem o aplicativo em primeiro plano com a extensão “Quillbrook focus reports” do GNOME Shell, que o GNOME Shell não carregou: saia da sessão e entre de novo uma vez depois de instalar o Quillbrook.</translation>
    </message>
    <message>
        <source>extension.enable</source>
        <translation>Ligá-la</translation>
    </message>
    <message>
        <source>extension.enabled</source>
        <translation>A extensão está ligada: os perfis agora seguem o aplicativo em primeiro plano.</translation>
    </message>
    <message>
        <source>extension.failed</source>
        <translation>O GNOME Shell não ligou a extensão. Tente pelo aplicativo Extensões.</translation>
    </message>
</context>
</TS>
