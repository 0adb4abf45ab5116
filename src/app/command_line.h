// SPDX-License-Identifier: GPL-3.0-or-later
// What a command line asks for: one of the run modes, and for the normal run or the controls
// of a running copy, their details.
#pragma once

#include <string>
#include <vector>

namespace qb {

enum class RunMode { selfTest, checkLocalization, probe, help, version, control, application };

// One request to the running copy (`--gestures on|off`, `--profile NAME`, `--quit`).
struct ControlCommand {
    enum class Kind { gesturesOn, gesturesOff, profile, quit };
    Kind kind = Kind::quit;
    std::string profile; // the profile's name, for Kind::profile
    bool operator==(const ControlCommand&) const = default;
};

struct CommandLine {
    RunMode mode = RunMode::application;
    // RunMode::control: the requests, in the order given.
    std::vector<ControlCommand> controls;
    // The normal run: `--tray`, a start without the window where a tray shows the program.
    bool trayOnly = false;
    // A control given without its value, or with one it does not take: nothing runs, the
    // text says what is wrong (the usage error's exit status is 2).
    std::string error;
};

// The whole argument list, program path included. Each switch matches only as a whole
// argument with exactly its letters, anywhere in the list. --self-test wins over
// --check-localization, which wins over --probe; then --help, then --version, then the
// controls (a control takes the next argument, or the part after "=", as its value). Other
// arguments are ignored.
CommandLine parseCommandLine(const std::vector<std::string>& arguments);

// The mode alone.
RunMode chooseMode(const std::vector<std::string>& arguments);

// The lines `--help` prints, in the user's language.
std::vector<std::string> usageLines();

} // namespace qb
