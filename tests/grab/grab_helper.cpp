// SPDX-License-Identifier: GPL-3.0-or-later
// A process that connects the sensor, switches the tap on and waits to be killed: prints
// "grabbed" once the tap is on, or "failed <status>".
#include <cstdio>

#include <QCoreApplication>
#include <QMetaObject>

#include "bridge.h"
#include "grab_events.h"
#include "sensor.h"

namespace {
void ignoreFrames(std::int32_t, const std::int32_t*, const float*, const float*) {}

bool postToMain(std::function<void()> job) {
    return QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(job),
                                     Qt::QueuedConnection);
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    qb::Sensor sensor(&postToMain);
    if (!sensor.start(&ignoreFrames) ||
        !sensor.grabEnable([](std::uint32_t, qb::GrabEvent&) { return true; })) {
        std::printf("failed %s\n", sensor.status());
        return 1;
    }
    std::printf("grabbed\n");
    std::fflush(stdout);
    return QCoreApplication::exec();
}
