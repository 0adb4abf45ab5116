#!/usr/bin/env bash
# Source checks over a Quillbrook tree: usage: source_checks.sh <check> <tree root>
#   no-shell       no code in src/ starts a program or a shell: no system, popen, exec*,
#                  posix_spawn, fork, wordexp, QProcess, "sh -c" or /bin/sh, but for the one
#                  program of its own it starts, the mouse's keeper: posix_spawn in
#                  src/bridge/mouse_keeper.cpp, of the executable every caller of
#                  MouseKeeper::attach takes from keeperExecutable() (beside the program or in
#                  its libexec directory), with node paths as arguments and no shell; and the
#                  permission buttons' root helper, through /usr/bin/pkexec in
#                  src/app/access_helper.cpp with deviceAccessHelper() and one fixed word as its
#                  arguments, which itself (src/helper/device_access.cpp) runs only programs of
#                  fixed paths with fixed literal arguments; the one
#                  thing the program opens outside itself, a page through
#                  QDesktopServices::openUrl, is always our own help page (helpSection over the
#                  data directory and a fixed section name), never a text that came from outside.
#   no-secrets     nothing is logged: no qDebug/qInfo/qWarning/qCritical/syslog anywhere in
#                  src/; standard output and error are written only by the command-line modes
#                  (run_modes, self-tests, icon check, the check macro), the access helper's
#                  program (src/helper/device_access.cpp) and the running program's one place
#                  for what keeps it from running as it should (console_message), and none of
#                  those lines prints a key code, shortcut, label, event or profile name.
#   udev-rule      every rule line of resources/desktop/*.rules either tags /dev/uinput
#                  (SUBSYSTEM=="misc", KERNEL=="uinput") or tags nodes of a Magic Mouse's HID
#                  device from the table below (event nodes of the five model and bus pairs
#                  bound to hid-magicmouse, the USB-C model's also under hid-generic; hidraw
#                  nodes of the Bluetooth mice hid-magicmouse drives and of the USB-C model);
#                  the only grant is TAG+="uaccess" (no MODE, GROUP, OWNER, RUN, PROGRAM or
#                  IMPORT).
set -uo pipefail
check=$1
root=$2
failed=0
fail() {
    echo "FAIL: $*" >&2
    failed=1
}

sources() { find "$root/src" -type f \( -name '*.cpp' -o -name '*.h' \) | sort; }

# A source file with comments removed (// to the end of the line), so prose may name things.
code_of() { sed -e 's://.*$::' "$1"; }

case "$check" in
no-shell)
    # A call of the C library's or std:: function, not a member such as QLocale::system().
    pattern='(^|[^[:alnum:]_:.>])(::|std::)?(system|popen|execl|execlp|execle|execv|execvp|execvpe|execve|fexecve|posix_spawnp?|fork|vfork|wordexp)[[:space:]]*\(|\bQProcess\b|startDetached|"sh -c|/bin/(ba)?sh\b'
    while read -r file; do
        while IFS= read -r hit; do
            case "$file:$hit" in
            */src/bridge/mouse_keeper.cpp:*"::posix_spawn(&pid, executable.c_str(), &actions, nullptr, argv.data(), environ);"*) ;;
            */src/app/access_helper.cpp:*) ;; # held to pkexec and the helper below
            */src/helper/device_access.cpp:*"::posix_spawn(&child, program, nullptr, nullptr, const_cast<char* const*>(arguments),"*) ;;
            *) fail "$file: starts a program: $hit" ;;
            esac
        done < <(code_of "$file" | grep -nE "$pattern")
        case "$file" in
        */src/app/access_helper.cpp)
            # pkexec of a fixed path, the helper of this installation, one of its two words.
            [[ $(code_of "$file" | grep -c 'setProgram(QStringLiteral("/usr/bin/pkexec"))') -eq 1 &&
               $(code_of "$file" | grep -c 'setProgram(') -eq 1 ]] ||
                fail "$file: runs something other than /usr/bin/pkexec"
            [[ $(code_of "$file" | grep -c 'setArguments({deviceAccessHelper(), word})') -eq 1 &&
               $(code_of "$file" | grep -c 'setArguments(') -eq 1 &&
               $(code_of "$file" | grep -c 'const QString word = install ? QStringLiteral("install") : QStringLiteral("apply");') -eq 1 ]] ||
                fail "$file: gives pkexec other arguments than the helper and its fixed word"
            ! code_of "$file" | grep -qE 'startDetached|execute[[:space:]]*\(|startCommand' ||
                fail "$file: starts a program another way"
            ;;
        */src/helper/device_access.cpp)
            # Every argument list it runs is made of string literals alone.
            while IFS= read -r hit; do
                fail "$file: runs a program with arguments that are not literals: $hit"
            done < <(code_of "$file" | grep -nE 'const char\* const arguments\[\] = \{' |
                grep -vE '= \{("[^"]*", )+nullptr\};')
            ;;
        esac
        while IFS= read -r hit; do
            fail "$file: starts a keeper that keeperExecutable() did not find: $hit"
        done < <(code_of "$file" | grep -nE 'MouseKeeper::attach[[:space:]]*\(' | grep -vE 'keeperExecutable\(\)|std::unique_ptr<MouseKeeper> MouseKeeper::attach')
        while IFS= read -r hit; do
            case "$hit" in
            *"platform_.openUrl(helpSection(dataDir_, QStringLiteral(\""*) ;;
            *"QDesktopServices::openUrl(url)"* | *"void openUrl(const QUrl& url)"* | *"void LinuxPlatform::openUrl(const QUrl& url) {"*) ;;
            *) fail "$file: opens something that is not our help page: $hit" ;;
            esac
        done < <(code_of "$file" | grep -nE 'openUrl[[:space:]]*\(')
    done < <(sources)
    ;;
no-secrets)
    while read -r file; do
        while IFS= read -r hit; do
            fail "$file: logs: $hit"
        done < <(code_of "$file" | grep -nE '\b(qDebug|qInfo|qWarning|qCritical|syslog|openlog)\b|qCDebug|qCInfo|qCWarning')
        printing=$(code_of "$file" | grep -nE 'std::(cout|cerr|clog)|printf[[:space:]]*\(|\bputs[[:space:]]*\(|write[[:space:]]*\((STDOUT|STDERR|1|2)\b')
        [[ -z "$printing" ]] && continue
        case "$(basename "$file")" in
        run_modes.cpp | icon_check.cpp | check.cpp | *_self_test.cpp | device_access.cpp | \
            console_message.cpp) ;;
        *) fail "$file: writes to standard output or error outside the command-line modes" ;;
        esac
        while IFS= read -r hit; do
            fail "$file: prints input or profile data: $hit"
        done < <(grep -iE 'keyCode|shortcut\(|label\(\)|GrabEvent|event\.|\.name\b|flags\(\)' <<<"$printing")
    done < <(sources)
    ;;
udev-rule)
    shopt -s nullglob
    rules=("$root"/resources/desktop/*.rules)
    [[ ${#rules[@]} -gt 0 ]] || fail "no udev rule in resources/desktop"
    # The only nodes a line may name, as SUBSYSTEM KERNEL KERNELS DRIVERS: the event nodes of
    # the five Magic Mouse model and bus pairs (the USB-C model's also under hid-generic), and
    # the hidraw nodes of the Bluetooth mice hid-magicmouse drives and of the USB-C model.
    allowed=(
        "input event* 0005:05AC:030D.* magicmouse"
        "input event* 0005:004C:0269.* magicmouse"
        "input event* 0003:05AC:0269.* magicmouse"
        "input event* 0005:004C:0323.* magicmouse|hid-generic"
        "input event* 0003:05AC:0323.* magicmouse|hid-generic"
        "hidraw hidraw* 0005:05AC:030D.* magicmouse"
        "hidraw hidraw* 0005:004C:0269.* magicmouse"
        "hidraw hidraw* 0005:004C:0323.* magicmouse|hid-generic"
        "hidraw hidraw* 0003:05AC:0323.* hid-generic"
    )
    value_of() { sed -nE "s/.*(^|[ ,])$1==\"([^\"]*)\".*/\2/p" <<<"$2"; }
    for file in "${rules[@]}"; do
        lines=0
        while IFS= read -r line; do
            [[ -z "${line//[[:space:]]/}" || "$line" =~ ^[[:space:]]*# ]] && continue
            lines=$((lines + 1))
            if grep -qE '\b(MODE|GROUP|OWNER|RUN|PROGRAM|IMPORT|ENV)\b|\bSYMLINK\b' <<<"$line"; then
                fail "$file: grants or runs more than the uaccess tag: $line"
            fi
            grep -qE 'TAG\+="uaccess"' <<<"$line" || fail "$file: a line without the uaccess tag: $line"
            # Everything but the matches and the tag itself.
            rest=$(sed -E 's/(SUBSYSTEMS?|KERNELS?|DRIVERS)=="[^"]*"//g; s/TAG\+="uaccess"//; s/OPTIONS\+="static_node=uinput"//; s/[ ,]//g' <<<"$line")
            [[ -z "$rest" ]] || fail "$file: unexpected keys: $rest"
            if grep -qE 'KERNEL=="uinput"' <<<"$line"; then
                grep -qE 'SUBSYSTEM=="misc"' <<<"$line" || fail "$file: uinput outside misc: $line"
                continue
            fi
            [[ $(value_of SUBSYSTEMS "$line") == hid ]] ||
                fail "$file: a node not matched on its HID device: $line"
            named="$(value_of SUBSYSTEM "$line") $(value_of KERNEL "$line") $(value_of KERNELS "$line") $(value_of DRIVERS "$line")"
            ok=0
            for node in "${allowed[@]}"; do
                [[ "$named" == "$node" ]] && ok=1
            done
            [[ $ok -eq 1 ]] ||
                fail "$file: names a node that is neither /dev/uinput nor a Magic Mouse's event or hidraw node: $line"
        done <"$file"
        [[ $lines -gt 0 ]] || fail "$file: no rule"
    done
    ;;
*)
    echo "unknown check $check" >&2
    exit 2
    ;;
esac
[[ $failed -eq 0 ]] && echo "PASS: $check"
exit $failed
