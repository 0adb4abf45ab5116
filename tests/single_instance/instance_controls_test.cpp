// SPDX-License-Identifier: GPL-3.0-or-later
// The controls of a later start (`--gestures on|off`, `--profile NAME`, `--quit`): the lines
// on the socket, and the running copy's answers over the real socket from another thread, as a
// later start asks: done, refused with the reason, and nobody running.
#include <chrono>
#include <future>
#include <thread>

#include <QCoreApplication>
#include <QLabel>
#include <QTimer>

#include <gtest/gtest.h>

#include "controller_fixture.h"
#include "instance_commands.h"
#include "localization.h"
#include "run_modes.h"
#include "single_instance.h"
#include "timeouts.h"

namespace {

using qb::ControlAnswer;
using qb::ControlCommand;
using qb::test::ControllerFixture;
using Kind = ControlCommand::Kind;

// Each command is written and parsed back, and must come out equal. The profile names are picked
// to strain the encoding: a percent sign, quotes, an accent, a line feed and outer spaces, which a
// parser that trims or splits on blanks would lose.
TEST(ControlLines, RoundTripAndStrictness) {
    for (const ControlCommand& command :
         {ControlCommand{Kind::gesturesOn, {}}, ControlCommand{Kind::gesturesOff, {}},
          ControlCommand{Kind::quit, {}}, ControlCommand{Kind::profile, "Work"},
          ControlCommand{Kind::profile, "Soirée 100% \"libre\"\nsecond line"},
          ControlCommand{Kind::profile, " leading and trailing "}}) {
        const QByteArray line = qb::formatCommand(command);
        SCOPED_TRACE(line.toStdString());
        EXPECT_TRUE(line.endsWith('\n'));
        EXPECT_EQ(line.count('\n'), 1); // a name's own line feed is encoded
        EXPECT_EQ(qb::parseCommand(line), command);
    }
    // The refusal with an empty reason has to survive too. Since a bare "refused" line is rejected
    // further down, such an answer needs a written form of its own.
    for (const ControlAnswer& answer :
         {ControlAnswer{true, {}}, ControlAnswer{false, QStringLiteral("No “Work”.\nTwo lines")},
          ControlAnswer{false, {}}}) {
        EXPECT_EQ(qb::parseAnswer(qb::formatAnswer(answer)), answer);
    }
    // What a peer that is not a later start of ours might send.
    for (const char* junk : {"gestures on", "gestures on\ngestures off\n", "gestures maybe\n",
                             "GESTURES ON\n", "profile \n", "profile Work Two\n",
                             "profile %FF%FE\n", "profile a%0Ab\n\n", "quit now\n", "show\n", ""}) {
        SCOPED_TRACE(junk);
        // Parsing takes exactly one finished line: without the line feed, or with a second line
        // after it, there is no command. The bytes %FF%FE are well-formed percent encoding but not
        // valid UTF-8, so decoding alone is not enough to accept a name.
        EXPECT_FALSE(qb::parseCommand(QByteArray(junk)).has_value());
    }
    // In the last entry %C3 is the first byte of a two-byte UTF-8 character whose second byte
    // never comes.
    for (const char* junk : {"ok", "OK\n", "refused\n", "refused a b\n", "refused %C3\n"}) {
        SCOPED_TRACE(junk);
        EXPECT_FALSE(qb::parseAnswer(QByteArray(junk)).has_value());
    }
}

// A later start's question, from a thread of its own while the running copy's main loop
// turns, as between two processes.
qb::SingleInstance::Asked ask(const QString& socket, const ControlCommand& command) {
    // The question runs on a worker because this thread has to keep turning the events that let
    // the running copy answer. The instance is created inside the lambda, so it belongs to the
    // thread that uses it, and the captures are copies.
    auto asked = std::async(std::launch::async, [socket, command] {
        qb::SingleInstance later(socket);
        return later.ask(qb::formatCommand(command));
    });
    const auto deadline =
        std::chrono::steady_clock::now() + qb::test::scaled(std::chrono::seconds(10));
    // The 5 ms wait doubles as the pause between rounds of event processing, so the loop does not
    // spin at full speed.
    while (asked.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready &&
           std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents();
    }
    // A wait of zero only reads the state, so a missed deadline is recorded as a failure before
    // get() waits for the worker.
    EXPECT_EQ(asked.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    return asked.get();
}

ControlAnswer answerTo(ControllerFixture& f, const ControlCommand& command) {
    const qb::SingleInstance::Asked asked = ask(f.home.filePath("instance.socket"), command);
    EXPECT_EQ(asked.from, qb::SingleInstance::Asked::From::answered);
    const std::optional<ControlAnswer> answer = qb::parseAnswer(asked.reply);
    EXPECT_TRUE(answer.has_value()) << asked.reply.toStdString();
    // An unreadable reply has already failed the test above; the default answer merely avoids
    // reading an empty optional.
    return answer.value_or(ControlAnswer{});
}

struct Running : ControllerFixture {
    // The launch is checked with EXPECT because a googletest ASSERT returns from the function,
    // which a constructor does not allow.
    Running() : ControllerFixture(false) { EXPECT_TRUE(c().applicationDidFinishLaunching()); }
};

TEST(Controls, GesturesOnAreSwitchedWithTheChecksOfTheCheckbox) {
    struct Case {
        const char* name;
        bool mouse;
        bool post;
        bool watch;
        bool grab;
        bool done;
        QString reason;
    };
    // The first value stands for the post permission and the second for the watch permission. With
    // posting allowed and watching not, the expected text is built from "ok" and "pending", in
    // whatever language is loaded.
    const QString bothMissing = qb::L("permissions", qb::L("pending"), qb::L("pending"));
    const QString monitoringMissing = qb::L("permissions", qb::L("ok"), qb::L("pending"));
    const std::vector<Case> cases = {
        {"all there", true, true, true, true, true, {}},
        {"no mouse", false, true, true, true, false, qb::L("sensor.missing", 0)},
        {"no permission", true, false, false, true, false, bothMissing},
        {"no input monitoring", true, true, false, true, false, monitoringMissing},
        {"the grab fails", true, true, true, false, false, qb::L("error.enable")},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // A new running copy for each row starts with gestures off and a grab count of zero, so no
        // row sees what the one before it did.
        Running f;
        f.platform.sensorConnects = row.mouse;
        f.platform.status = row.mouse ? "sensor.connected" : "sensor.missing";
        f.platform.postAllowed = row.post;
        f.platform.watchAllowed = row.watch;
        f.platform.grabSucceeds = row.grab;
        // The launch already happened in the constructor, before these platform values were set,
        // so the controller has to look at the sensor again.
        f.c().reconnect();
        const ControlAnswer answer = answerTo(f, {Kind::gesturesOn, {}});
        EXPECT_EQ(answer.done, row.done);
        EXPECT_EQ(answer.reason, row.reason);
        EXPECT_EQ(f.c().gesturesOn(), row.done);
        // Only a switch-on that went as far as the grab touches it.
        EXPECT_EQ(f.platform.grabEnables, row.mouse && row.post && row.watch ? 1 : 0);
        if (row.done) {
            EXPECT_TRUE(answerTo(f, {Kind::gesturesOn, {}}).done); // already on: nothing to do
            // The count is still 1 after two requests: the second was answered as done without
            // grabbing again.
            EXPECT_EQ(f.platform.grabEnables, 1);
            EXPECT_TRUE(answerTo(f, {Kind::gesturesOff, {}}).done);
            EXPECT_FALSE(f.c().gesturesOn());
            EXPECT_FALSE(f.platform.grabOn);
        }
    }
}

TEST(Controls, ProfileByItsName) {
    Running f;
    qb::ProfileStore& store = f.c().profiles();
    store.add("Work", false);
    store.add("Travail du soir", false);
    store.add("Twice", false);
    // The same name is added twice on purpose, so that asking for it cannot settle on one profile.
    store.add("Twice", false);
    const std::vector<qb::WorkProfile> all = store.profiles();
    // Starting from the first profile makes the switch below a real change, whichever profile was
    // current after the additions.
    store.select(all.front().id);

    EXPECT_TRUE(answerTo(f, {Kind::profile, "Travail du soir"}).done);
    EXPECT_EQ(store.current().name, "Travail du soir");
    EXPECT_EQ(store.chosenID(), store.activeID()); // the user's choice, saved as such
    EXPECT_EQ(f.stored().active->name, "Travail du soir");

    const ControlAnswer missing = answerTo(f, {Kind::profile, "work"}); // letter case counts
    EXPECT_FALSE(missing.done);
    EXPECT_EQ(missing.reason, qb::L("control.noprofile", QStringLiteral("work")));
    const ControlAnswer twice = answerTo(f, {Kind::profile, "Twice"});
    EXPECT_FALSE(twice.done);
    EXPECT_EQ(twice.reason, qb::L("control.ambiguous", QStringLiteral("Twice")));
    EXPECT_EQ(store.current().name, "Travail du soir");

    // A dialog open on the active profile keeps it.
    f.view().setRecording(true);
    // "Work" exists once and is not the current profile, so neither a missing nor an ambiguous
    // name can explain this refusal.
    const ControlAnswer busy = answerTo(f, {Kind::profile, "Work"});
    EXPECT_FALSE(busy.done);
    EXPECT_EQ(busy.reason, qb::L("control.busy"));
    EXPECT_EQ(store.current().name, "Travail du soir");
}

TEST(Controls, QuitEndsTheMainLoopAfterTheAnswer) {
    Running f;
    const QString socket = f.home.filePath("instance.socket");
    // No hand-written event loop is needed here, since exec() below serves the question while the
    // worker waits.
    auto asked = std::async(std::launch::async, [socket] {
        qb::SingleInstance later(socket);
        return later.ask(qb::formatCommand({Kind::quit, {}}));
    });
    // As the context object of the timer it cancels the pending call when it is destroyed;
    // otherwise the exit could hit the loop of a later test.
    const QObject deadline; // the time-out goes with the test
    QTimer::singleShot(qb::test::scaled(std::chrono::seconds(10)), &deadline,
                       [] { QCoreApplication::exit(2); });
    // The status tells the two endings apart: 0 comes from the quit command, 2 from the time-out.
    EXPECT_EQ(QCoreApplication::exec(), 0);
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(qb::parseAnswer(asked.get().reply), (ControlAnswer{true, {}}));
    EXPECT_EQ(f.platform.sensorStops, 1); // the orderly end: the sensor stopped
}

TEST(Controls, ExitStatusOfTheCommandLine) {
    Running f;
    const QString socket = f.home.filePath("instance.socket");
    const auto statusOf = [&](const std::vector<std::string>& switches) {
        // The program's name comes first, as in argv, ahead of the switches under test.
        std::vector<std::string> arguments{"quillbrook"};
        arguments.insert(arguments.end(), switches.begin(), switches.end());
        const qb::CommandLine line = qb::parseCommandLine(arguments);
        auto status =
            std::async(std::launch::async, [socket, line] { return qb::runControl(line, socket); });
        while (status.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) {
            QCoreApplication::processEvents();
        }
        return status.get();
    };
    // The default profile is asked for by its translated name, because profiles are matched by the
    // name they carry.
    EXPECT_EQ(statusOf({"--profile", qb::L("profile.default").toStdString()}), qb::controlDone);
    EXPECT_EQ(statusOf({"--profile=Nobody"}), qb::controlRefused);
    // Without a sensor, switching on is refused while switching off still succeeds.
    f.platform.sensorConnects = false;
    f.c().reconnect();
    EXPECT_EQ(statusOf({"--gestures", "on"}), qb::controlRefused);
    EXPECT_EQ(statusOf({"--gestures", "off"}), qb::controlDone);
    // The first refusal ends the run: the quit after it is not sent.
    EXPECT_EQ(statusOf({"--gestures", "on", "--quit"}), qb::controlRefused);
    EXPECT_EQ(statusOf({"--gestures"}), qb::controlUsage);
    EXPECT_EQ(statusOf({"--profile"}), qb::controlUsage);

    // The fresh directory holds no socket, so nobody can answer. The call can therefore run
    // directly on this thread, with no events to turn meanwhile.
    QTemporaryDir nobody;
    EXPECT_EQ(qb::runControl(qb::parseCommandLine({"quillbrook", "--quit"}),
                             nobody.filePath("instance.socket")),
              qb::controlNoCopy);
}

} // namespace
