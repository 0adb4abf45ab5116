// SPDX-License-Identifier: GPL-3.0-or-later
// Connecting the sensor: choosing the Magic Mouse, opening it, making its clone.
#include "sensor.h"

#include <cstring>
#include <utility>

#include "clone_device.h"
#include "hid_mice.h"
#include "input_devices.h"
#include "main_thread_queue.h"
#include "sensor_reader.h"

namespace qb {

Sensor::Sensor(MainThreadPost post) : post_(std::move(post)) {}

Sensor::Sensor(MainThreadQueue& queue)
    : post_([&queue](std::function<void()> job) { return queue.post(std::move(job)); }),
      queue_(&queue) {}

Sensor::~Sensor() {
    stop();
}

void Sensor::setStatus(const char* key) {
    std::strncpy(status_.data(), key, status_.size() - 1);
    status_.back() = '\0';
}

bool Sensor::start(QBClient client) {
    stop();
    statusError_ = 0;
    knownNode_.clear();
    driveKey_ = "";
    const auto nodes = detail::enumerateInputNodes();
    if (!nodes) {
        setStatus("sensor.unavailable");
        return false;
    }
    const detail::InputNode* chosen = nullptr;
    const detail::InputNode* incompatible = nullptr;
    for (const auto& node : *nodes) {
        if (!mouseService(node.description)) {
            continue;
        }
        if (!QBHasSensorAxes(node.description)) {
            // e.g. a name match without the touch surface's axes, or the USB-C model under
            // the generic driver
            incompatible = incompatible != nullptr ? incompatible : &node;
            continue;
        }
        chosen = &node;
        break;
    }
    if (chosen == nullptr) {
        setStatus(incompatible != nullptr ? "sensor.incompatible" : "sensor.missing");
        if (incompatible != nullptr) {
            const auto mouse = detail::hidMouseOfEventNode(incompatible->devnode);
            if (mouse && mouse->driver != "magicmouse") {
                driveKey_ = "drive.plain";
            }
        }
        return false;
    }
    knownNode_ = chosen->devnode;
    int error = 0;
    reader_ = detail::SensorReader::open(chosen->devnode, chosen->devnum, error);
    if (!reader_) {
        statusError_ = error;
        setStatus("sensor.blocked");
        return false;
    }
    // The clone is made now, not when the grab begins: the desktop needs a moment to notice
    // a new device, and the packet that follows a grab would otherwise reach nobody. Without
    // one (no uinput access yet) the grab tries again when it is switched on. A sensor with
    // no way to the main thread can never grab (a probe): it makes none.
    if (post_) {
        ensureClone();
    }
    reader_->start(client, post_, clone_, queue_);
    setStatus("sensor.connected");
    driveKey_ = "drive.kernel";
    return true;
}

void Sensor::stop() {
    reader_.reset();
}

void Sensor::closeClone() {
    if (!reader_) {
        clone_.reset();
    }
}

bool Sensor::ensureClone() {
    if (!reader_) {
        return false;
    }
    if (clone_ && clone_->layout() == reader_->cloneLayout()) {
        return true;
    }
    // Another mouse than the clone was made for: a clone that held a button lets go of it as
    // it goes.
    clone_.reset();
    int error = 0;
    clone_ = detail::CloneDevice::create(reader_->cloneLayout(), error);
    return clone_ != nullptr;
}

} // namespace qb
