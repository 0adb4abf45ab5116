// SPDX-License-Identifier: GPL-3.0-or-later
#include "battery.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace qb {

namespace fs = std::filesystem;

namespace {

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.remove_suffix(1);
    }
    return text;
}

std::string_view nameOf(const std::string& eventNode) {
    const std::size_t slash = eventNode.rfind('/');
    return slash == std::string::npos ? std::string_view(eventNode)
                                      : std::string_view(eventNode).substr(slash + 1);
}

// "event" and a number: the only names looked up under the sysfs tree.
bool isEventName(std::string_view name) {
    constexpr std::string_view prefix = "event";
    if (!name.starts_with(prefix) || name.size() == prefix.size()) {
        return false;
    }
    name.remove_prefix(prefix.size());
    return std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A sysfs attribute's text; nothing when it cannot be read (the device did not answer).
std::optional<std::string> readAttribute(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    std::string text;
    char chunk[128];
    while (text.size() < 4096) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) {
            break;
        }
        text.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return text;
}

bool isHidDevice(const fs::path& device) {
    std::error_code error;
    const fs::path subsystem = fs::read_symlink(device / "subsystem", error);
    return !error && subsystem.filename() == "hid";
}

} // namespace

std::optional<BatteryState> parseBattery(std::string_view capacity, std::string_view status) {
    capacity = trimmed(capacity);
    int level = -1;
    const auto [end, error] =
        std::from_chars(capacity.data(), capacity.data() + capacity.size(), level);
    if (capacity.empty() || error != std::errc() || end != capacity.data() + capacity.size() ||
        level < 0 || level > 100) {
        return std::nullopt;
    }
    return BatteryState{level, trimmed(status) == "Charging"};
}

std::optional<BatteryState> readMouseBattery(const std::string& eventNode,
                                             const fs::path& sysRoot) {
    const std::string_view sysname = nameOf(eventNode);
    if (!isEventName(sysname)) {
        return std::nullopt;
    }
    std::error_code error;
    const fs::path devices = fs::canonical(sysRoot / "devices", error);
    if (error) {
        return std::nullopt;
    }
    // The class entry links to the node's device: .../<HID device>/input/inputN/eventN.
    fs::path device = fs::canonical(sysRoot / "class" / "input" / sysname, error);
    if (error) {
        return std::nullopt;
    }
    while (!isHidDevice(device)) {
        const fs::path parent = device.parent_path();
        if (parent == device || parent == devices ||
            !parent.native().starts_with(devices.native())) {
            return std::nullopt;
        }
        device = parent;
    }
    // The HID layer registers the battery as a power supply below the HID device.
    for (const fs::directory_entry& entry :
         fs::directory_iterator(device / "power_supply", error)) {
        const fs::path& supply = entry.path();
        const std::optional<std::string> type = readAttribute(supply / "type");
        if (!type || trimmed(*type) != "Battery") {
            continue;
        }
        const std::optional<std::string> capacity = readAttribute(supply / "capacity");
        if (!capacity) {
            continue; // the device did not answer; nothing is known
        }
        return parseBattery(*capacity, readAttribute(supply / "status").value_or(""));
    }
    return std::nullopt;
}

// Between the reader and its read threads. `post` is emptied under the mutex when the reader
// goes, so no thread posts through it afterwards; `owner` is the main thread's alone.
struct BatteryReader::Shared {
    std::mutex mutex;
    MainThreadPost post;
    BatteryReader* owner = nullptr;
};

BatteryReader::BatteryReader(MainThreadPost post, fs::path sysRoot)
    : shared_(std::make_shared<Shared>()), sysRoot_(std::move(sysRoot)) {
    shared_->post = std::move(post);
    shared_->owner = this;
}

BatteryReader::~BatteryReader() {
    const std::lock_guard lock(shared_->mutex);
    shared_->post = nullptr;
    shared_->owner = nullptr;
}

void BatteryReader::read(std::string eventNode, Done done) {
    Request request{std::move(eventNode), std::move(done)};
    if (running_) {
        waiting_ = std::move(request);
        return;
    }
    start(std::move(request));
}

void BatteryReader::start(Request request) {
    done_ = std::move(request.done);
    running_ = true;
    try {
        // Detached: a read the kernel holds up must hold up neither the main thread nor the
        // program's exit. The thread keeps only what it shares with the reader.
        std::thread([shared = shared_, root = sysRoot_, node = std::move(request.eventNode)] {
            const std::optional<BatteryState> state = readMouseBattery(node, root);
            const std::lock_guard lock(shared->mutex);
            if (shared->post) {
                shared->post([shared, state] {
                    if (BatteryReader* owner = shared->owner) {
                        owner->finished(state);
                    }
                });
            }
        }).detach();
    } catch (const std::system_error&) {
        // No thread to be had: nothing is read this time.
        running_ = false;
        done_ = nullptr;
    }
}

void BatteryReader::finished(std::optional<BatteryState> state) {
    running_ = false;
    Done done = std::exchange(done_, nullptr);
    if (waiting_) {
        Request next = std::move(*waiting_);
        waiting_.reset();
        start(std::move(next));
    }
    if (done) {
        done(state);
    }
}

} // namespace qb
