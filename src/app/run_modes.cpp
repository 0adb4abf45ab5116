// SPDX-License-Identifier: GPL-3.0-or-later
#include "run_modes.h"

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>

#include "bridge.h"
#include "check.h"
#include "gestures.h"
#include "icon_check.h"
#include "localization.h"
#include "profile_store.h"
#include "sensor.h"
#include "settings_store.h"

namespace qb {

namespace {

// Standard output is UTF-8 whatever the locale: the texts come from UTF-8 translations.
void printLine(const QString& line) {
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// A reader that stops early (`--self-test | head -1`) must not end the process by SIGPIPE
// half-way: the self-test still has its suites to remove. Writes then fail quietly instead.
void ignoreBrokenPipe() {
    std::signal(SIGPIPE, SIG_IGN);
}

// The named suites a run opens, removed again when the run ends whichever way it returns,
// also when a test returned before removing its own.
class RemovedSuites final : public KeyValueSuites {
public:
    ~RemovedSuites() override {
        for (const std::string& name : opened_) {
            suites_.remove(name);
        }
    }
    RemovedSuites() = default;
    RemovedSuites(const RemovedSuites&) = delete;
    RemovedSuites& operator=(const RemovedSuites&) = delete;

    std::unique_ptr<KeyValueStore> open(const std::string& name) override {
        opened_.insert(name);
        return suites_.open(name);
    }
    void remove(const std::string& name) override {
        suites_.remove(name);
        opened_.erase(name);
    }

private:
    SettingsSuites suites_;
    std::set<std::string> opened_;
};

// The probe reports only whether the sensor could be started; frames are of no interest.
void ignoreFrames(std::int32_t, const std::int32_t*, const float*, const float*) {}

} // namespace

int runSelfTest(const QString& dataDir) {
    ignoreBrokenPipe();
    runTests();
    {
        // Suites beside the user's settings file, never the settings themselves; the test's
        // suite is deleted after its PASS line.
        RemovedSuites suites;
        profileTests(suites);
    }
    dispatchTests();
    iconTests(dataDir);
    return 0;
}

int runLocalizationCheck() {
    ignoreBrokenPipe();
    printLine(QStringLiteral("Language: ") + localizationName());
    printLine(L("hero"));
    printLine(L("record.hint"));
    printLine(L("finger.many", 3));
    printLine(L("sensor.blocked", 42));
    printLine(L("permissions", L("ok"), L("pending")));
    printLine(L("error.action", choices().value(13), 42));

    // An untranslated first action name comes back as its key.
    QB_CHECK(choices().size() == 15);
    QB_CHECK(!choices().contains(QStringLiteral("action.default")));
    return 0;
}

int runProbe() {
    ignoreBrokenPipe();
    // No way to the main thread: the probe takes in no frames and never grabs.
    Sensor sensor{MainThreadPost{}};
    const bool connected = sensor.start(&ignoreFrames);
    QString line = QStringLiteral("Sensor: ") + QString::number(connected ? 1 : 0) +
                   QStringLiteral(" · ") +
                   L(sensor.status(), static_cast<std::int64_t>(sensor.statusError()));
    // Which way the mouse is driven, beside the status: the kernel's driver, or the program
    // through the raw HID node, or a driver that gives it nothing.
    if (*sensor.driveKey() != '\0') {
        line += QStringLiteral(" · ") + L(sensor.driveKey());
    }
    printLine(line);
    return 0;
}

} // namespace qb
