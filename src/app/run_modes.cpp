// SPDX-License-Identifier: GPL-3.0-or-later
#include "run_modes.h"

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <optional>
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
#include "single_instance.h"

namespace qb {

namespace {

// Standard output is UTF-8 whatever the locale: the texts come from UTF-8 translations.
void printLine(const QString& line, std::FILE* stream = stdout) {
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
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

int runHelp() {
    ignoreBrokenPipe();
    for (const std::string& line : usageLines()) {
        printLine(QString::fromStdString(line));
    }
    return 0;
}

int runVersion() {
    ignoreBrokenPipe();
    printLine(QStringLiteral("Quillbrook " QB_VERSION));
    return 0;
}

int runControl(const CommandLine& line, const QString& instanceName) {
    ignoreBrokenPipe();
    if (!line.error.empty()) {
        printLine(QString::fromStdString(line.error), stderr);
        printLine(L("usage.more"), stderr);
        return controlUsage;
    }
    SingleInstance instance(instanceName);
    for (const ControlCommand& command : line.controls) {
        const SingleInstance::Asked asked = instance.ask(formatCommand(command));
        switch (asked.from) {
        case SingleInstance::Asked::From::nobody:
            printLine(L("control.notrunning"), stderr);
            return controlNoCopy;
        case SingleInstance::Asked::From::noAnswer:
            printLine(L("control.noanswer"), stderr);
            return controlRefused;
        case SingleInstance::Asked::From::answered:
            break;
        }
        const std::optional<ControlAnswer> answer = parseAnswer(asked.reply);
        if (!answer) {
            printLine(L("control.noanswer"), stderr);
            return controlRefused;
        }
        if (!answer->done) {
            printLine(answer->reason, stderr);
            return controlRefused;
        }
    }
    return controlDone;
}

} // namespace qb
