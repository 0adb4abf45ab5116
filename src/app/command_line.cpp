// SPDX-License-Identifier: GPL-3.0-or-later
#include "command_line.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "localization.h"

namespace qb {

namespace {

// Turns the argument list into a CommandLine and builds the help text. Parsing takes two passes:
// the first looks for the run-mode switches and returns at once on a match, the second walks the
// list from left to right and collects controls. In that walk isControl recognises a switch and
// valueOf then fetches its value, moving the shared index past an argument it consumes. The first
// bad value ends the walk with an error.
constexpr std::string_view gesturesSwitch = "--gestures";
constexpr std::string_view profileSwitch = "--profile";

// The value of a control at `at`: the part after "=" in "--name=value", else the next
// argument unless that is a switch itself. Nothing when there is none; `at` moves past what
// was taken.
std::optional<std::string> valueOf(const std::vector<std::string>& arguments, std::size_t& at,
                                   std::string_view name) {
    // The name itself is not compared here, so isControl must have matched this argument first.
    const std::string& argument = arguments[at];
    // "--profile=" gives an empty string rather than nothing, and the callers refuse it.
    if (argument.size() > name.size() && argument[name.size()] == '=') {
        return argument.substr(name.size() + 1);
    }
    // In "--profile --quit" the second switch is not swallowed as a name. A name that starts with
    // "--" can only be given in the "=" form.
    if (at + 1 < arguments.size() && !arguments[at + 1].starts_with("--")) {
        return arguments[++at];
    }
    return std::nullopt;
}

bool isControl(const std::string& argument, std::string_view name) {
    // The character after the name must be "=", so "--profiles" is no match for "--profile".
    return argument == name || (argument.size() > name.size() && argument.starts_with(name) &&
                                argument[name.size()] == '=');
}

} // namespace

CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
    const auto has = [&](const char* flag) {
        return std::find(arguments.begin(), arguments.end(), flag) != arguments.end();
    };
    CommandLine line;
    // The order of this list is the precedence, whatever the order typed. The first element names
    // std::pair because the list's type is deduced from it.
    for (const auto& [flag, mode] : {std::pair{"--self-test", RunMode::selfTest},
                                     {"--check-localization", RunMode::checkLocalization},
                                     {"--probe", RunMode::probe},
                                     {"--help", RunMode::help},
                                     {"--version", RunMode::version}}) {
        if (has(flag)) {
            line.mode = mode;
            return line;
        }
    }
    // The program path is never a control's value, nor a control of its own.
    for (std::size_t at = 1; at < arguments.size(); ++at) {
        const std::string& argument = arguments[at];
        if (argument == "--quit") {
            line.controls.push_back({ControlCommand::Kind::quit, {}});
        } else if (isControl(argument, gesturesSwitch)) {
            const std::optional<std::string> value = valueOf(arguments, at, gesturesSwitch);
            // An empty optional equals neither text, so a missing value also lands in the error
            // branch.
            if (value == "on" || value == "off") {
                line.controls.push_back({*value == "on" ? ControlCommand::Kind::gesturesOn
                                                        : ControlCommand::Kind::gesturesOff,
                                         {}});
            } else {
                line.error = L("usage.error.gestures").toStdString();
            }
        } else if (isControl(argument, profileSwitch)) {
            const std::optional<std::string> value = valueOf(arguments, at, profileSwitch);
            if (value && !value->empty()) {
                line.controls.push_back({ControlCommand::Kind::profile, *value});
            } else {
                line.error = L("usage.error.profile").toStdString();
            }
        } else if (argument == "--tray") {
            line.trayOnly = true;
        }
        // Controls collected earlier are dropped: "--quit --profile" yields an error and no quit
        // request.
        if (!line.error.empty()) {
            line.mode = RunMode::control;
            line.controls.clear();
            return line;
        }
    }
    // Any control outranks the normal run, even when --tray is given too.
    if (!line.controls.empty()) {
        line.mode = RunMode::control;
    }
    return line;
}

RunMode chooseMode(const std::vector<std::string>& arguments) {
    return parseCommandLine(arguments).mode;
}

std::vector<std::string> usageLines() {
    // The switches as typed, each with its description in the user's language.
    struct Entry {
        const char* synopsis;
        const char* key;
    };
    constexpr Entry entries[] = {
        {"--tray", "usage.tray"},
        {"--gestures on|off", "usage.gestures"},
        {"--profile NAME", "usage.profile"},
        {"--quit", "usage.quit"},
        {"--self-test", "usage.selftest"},
        {"--check-localization", "usage.localization"},
        {"--probe", "usage.probe"},
        {"--help", "usage.help"},
        {"--version", "usage.version"},
    };
    std::vector<std::string> lines;
    lines.push_back(L("usage.title").toStdString() + " quillbrook [--tray]");
    lines.emplace_back("       quillbrook --gestures on|off | --profile NAME | --quit");
    lines.emplace_back("       quillbrook --self-test | --check-localization | --probe | --help "
                       "| --version");
    lines.emplace_back();
    // The longest synopsis sets the column: "--check-localization" has 20 characters, so "--tray"
    // is padded with 14 spaces and every description starts after 24.
    std::size_t width = 0;
    for (const Entry& entry : entries) {
        width = std::max(width, std::string_view(entry.synopsis).size());
    }
    for (const Entry& entry : entries) {
        std::string synopsis = entry.synopsis;
        synopsis.resize(width, ' ');
        lines.push_back("  " + synopsis + "  " + L(entry.key).toStdString());
    }
    lines.emplace_back();
    lines.push_back(L("usage.exit").toStdString());
    return lines;
}

} // namespace qb
