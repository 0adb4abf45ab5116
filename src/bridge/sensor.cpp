// SPDX-License-Identifier: GPL-3.0-or-later
// QBStart and friends: the one sensor connection of the process, kept in module state and
// used from the main thread only.
#include <array>
#include <cstring>
#include <memory>
#include <string>

#include <QCoreApplication>
#include <QMetaObject>

#include "bridge.h"
#include "input_devices.h"
#include "sensor_internal.h"
#include "sensor_reader.h"

namespace {

std::array<char, 256> status{"sensor.not_started"};
std::int32_t statusError = 0;
std::unique_ptr<qb::detail::SensorReader> reader;
std::string knownNode; // the Magic Mouse's node found by the last start, opened or not

bool postToMain(std::function<void()> job) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) {
        return false;
    }
    return QMetaObject::invokeMethod(app, std::move(job), Qt::QueuedConnection);
}

void setStatus(const char* key) {
    std::strncpy(status.data(), key, status.size() - 1);
    status.back() = '\0';
}

} // namespace

std::int32_t QBStart(QBClient client) {
    QBStop();
    statusError = 0;
    knownNode.clear();
    const auto nodes = qb::detail::enumerateInputNodes();
    if (!nodes) {
        setStatus("sensor.unavailable");
        return 0;
    }
    const qb::detail::InputNode* chosen = nullptr;
    bool incompatible = false;
    for (const auto& node : *nodes) {
        if (!mouseService(node.description)) {
            continue;
        }
        if (!QBHasSensorAxes(node.description)) {
            incompatible = true; // e.g. a name match without the touch surface's axes
            continue;
        }
        chosen = &node;
        break;
    }
    if (chosen == nullptr) {
        setStatus(incompatible ? "sensor.incompatible" : "sensor.missing");
        return 0;
    }
    knownNode = chosen->devnode;
    int error = 0;
    reader =
        qb::detail::SensorReader::open(chosen->devnode, chosen->devnum, client, &postToMain, error);
    if (!reader) {
        statusError = error;
        setStatus("sensor.blocked");
        return 0;
    }
    setStatus("sensor.connected");
    return 1;
}

void QBStop() {
    reader.reset();
}

const char* QBStatus() {
    return status.data();
}

std::int32_t QBStatusError() {
    return statusError;
}

namespace qb::detail {

SensorReader* currentReader() {
    return reader.get();
}

const std::string& knownSensorNode() {
    return knownNode;
}

} // namespace qb::detail
