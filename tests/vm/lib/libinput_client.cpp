// SPDX-License-Identifier: GPL-3.0-or-later
#include "vmtest/libinput_client.h"

#include <cerrno>
#include <fstream>
#include <regex>
#include <stdexcept>
#include <system_error>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "child_process.h"

namespace qb::vmtest {

namespace {

// The dispatcher runs the tool from libinput's own directory of helpers.
constexpr const char* dispatcher = "/usr/bin/libinput";
constexpr const char* tool = "/usr/libexec/libinput/libinput-debug-events";
constexpr const char* udevData = "/run/udev/data";

// Time left in whole milliseconds, rounded down and never negative: 1.9 ms gives 1, a deadline
// already past gives 0.
std::chrono::milliseconds until(Deadline deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return std::max(left, std::chrono::milliseconds(0));
}

// A directory that already exists is fine, so this can be repeated. It makes one level only, which
// is why the caller makes /run/udev before the data directory in it.
void makeDirectory(const std::string& path) {
    if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) {
        throw std::system_error(errno, std::generic_category(), "mkdir " + path);
    }
}

} // namespace

void describeToUdev(const std::string& node, const std::vector<std::string>& properties) {
    struct stat info {};
    if (::stat(node.c_str(), &info) != 0) {
        throw std::system_error(errno, std::generic_category(), "stat " + node);
    }
    makeDirectory("/run/udev");
    makeDirectory(udevData);
    // The entry is named after the device number, not the path: a character device with major 13
    // and minor 68 gets /run/udev/data/c13:68.
    const std::string entry = std::string(udevData) + "/c" + std::to_string(major(info.st_rdev)) +
                              ":" + std::to_string(minor(info.st_rdev));
    // Truncating drops the properties an earlier call wrote for the same device.
    std::ofstream out(entry, std::ios::trunc);
    // I: when udevd initialized it (microseconds of CLOCK_MONOTONIC); E: the properties.
    out << "I:1\n";
    for (const std::string& property : properties) {
        out << "E:" << property << "\n";
    }
    // Closing flushes the buffer, so the check below also catches a write that fails only then.
    // The stream keeps no errno to pass on, hence the fixed EIO.
    out.close();
    if (!out) {
        throw std::system_error(EIO, std::generic_category(), "write " + entry);
    }
}

std::optional<LibinputWheel> parseWheelLine(const std::string& line) {
    // " event4   POINTER_SCROLL_WHEEL    +1.234s	vert 3.75/30.0* horiz 0.00/0.0 (wheel)"
    static const std::regex wheel(
        R"(POINTER_SCROLL_WHEEL\s.*vert (-?[0-9.]+)/(-?[0-9.]+)(\*?) horiz (-?[0-9.]+)/(-?[0-9.]+)(\*?))");
    std::smatch match;
    if (!std::regex_search(line, match, wheel)) {
        return std::nullopt;
    }
    // The sample line above gives vertical 3.75, vertical120 30 and hasVertical true; its
    // horizontal pair has no star, so hasHorizontal is false.
    LibinputWheel event;
    event.vertical = std::stod(match[1]);
    event.vertical120 = std::stod(match[2]);
    event.hasVertical = match[3] == "*";
    event.horizontal = std::stod(match[4]);
    event.horizontal120 = std::stod(match[5]);
    event.hasHorizontal = match[6] == "*";
    return event;
}

// Returns a message for the first program that cannot be executed, or nullopt when both can. The
// dispatcher alone is not enough, since it starts the tool.
std::optional<std::string> LibinputEvents::missing() {
    for (const char* path : {dispatcher, tool}) {
        if (::access(path, X_OK) != 0) {
            return std::string(path) + " is not in the VM (libinput-tools on the host)";
        }
    }
    return std::nullopt;
}

// Returns only once the tool has reported the device as added, so that events sent afterwards are
// not missed. Lines read before that are not parsed for wheel events.
LibinputEvents::LibinputEvents(const std::string& node, Deadline deadline)
    : tool_(std::make_unique<test::ChildProcess>(
          std::vector<std::string>{dispatcher, "debug-events", "--device", node})) {
    // "/dev/input/event4" becomes "event4". Without a slash, npos + 1 wraps to 0 and the whole
    // string is kept.
    const std::string eventName = node.substr(node.rfind('/') + 1);
    while (Clock::now() < deadline) {
        const auto line = tool_->nextLine(until(deadline));
        if (!line) {
            break;
        }
        if (line->find("DEVICE_ADDED") != std::string::npos &&
            line->find(eventName) != std::string::npos) {
            return;
        }
    }
    throw std::runtime_error("libinput did not add " + node + " (" + tool_->howItEnded() +
                             "), it printed:\n" + transcript());
}

LibinputEvents::~LibinputEvents() {
    tool_->stop(std::chrono::seconds(5));
}

// Stops at count events, at the deadline or when no further line comes, so the result may be
// shorter than count. Lines that are not wheel events are consumed and skipped.
std::vector<LibinputWheel> LibinputEvents::wheelEvents(std::size_t count, Deadline deadline) {
    std::vector<LibinputWheel> events;
    while (events.size() < count && Clock::now() < deadline) {
        const auto line = tool_->nextLine(until(deadline));
        if (!line) {
            break;
        }
        if (auto event = parseWheelLine(*line)) {
            events.push_back(*event);
        }
    }
    return events;
}

std::string LibinputEvents::transcript() const {
    return tool_->output();
}

} // namespace qb::vmtest
