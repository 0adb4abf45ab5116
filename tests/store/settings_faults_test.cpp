// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file under faults, with the real INI store in a helper process over a temporary
// config home: truncated, garbage, huge, unreadable, in a read-only directory, and a process
// killed with SIGKILL at random moments while it saves. The program must start, keep working
// in memory, and lose nothing it could read.
//
// When the tests run as root, the helper runs as the user nobody: file permissions then
// restrict it the way they restrict a user's own program.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

constexpr uid_t nobody = 65534;

struct Outcome {
    int exitStatus = -1; // exit code, or -1 when killed or timed out
    bool killed = false; // ended by our SIGKILL
    std::string output;
    // "key rest of line" for each line of output
    [[nodiscard]] std::string get(const std::string& key) const {
        std::istringstream lines(output);
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind(key + " ", 0) == 0) {
                return line.substr(key.size() + 1);
            }
        }
        return "<missing " + key + ">";
    }
};

// A config home that the helper's user owns, removed at the end.
class ConfigHome {
public:
    ConfigHome() {
        std::string pattern = (fs::temp_directory_path() / "qb-settings-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp");
        }
        root_ = pattern;
        fs::create_directories(dir());
        handOver(root_);
        handOver(dir());
    }
    ~ConfigHome() {
        std::error_code ignored;
        // Directories made read-only by a test must be writable again to be removed.
        fs::permissions(dir(), fs::perms::owner_all, ignored);
        fs::remove_all(root_, ignored);
    }
    ConfigHome(const ConfigHome&) = delete;
    ConfigHome& operator=(const ConfigHome&) = delete;

    [[nodiscard]] const fs::path& root() const { return root_; }
    [[nodiscard]] fs::path dir() const { return root_ / "Quillbrook"; }
    [[nodiscard]] fs::path file() const { return dir() / "Quillbrook.conf"; }

    static bool asRoot() { return ::geteuid() == 0; }
    static void handOver(const fs::path& path) {
        if (asRoot() && ::chown(path.c_str(), nobody, nobody) != 0) {
            throw std::runtime_error("chown " + path.string());
        }
    }

private:
    fs::path root_;
};

// Runs the helper with `args`; with killAfter, SIGKILLs it after that long.
Outcome runHelper(const ConfigHome& home, const std::vector<std::string>& args,
                  std::optional<std::chrono::microseconds> killAfter = std::nullopt) {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe");
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        // Never reach kill() below with -1: that would signal every process we may signal.
        throw std::runtime_error("fork");
    }
    if (pid == 0) {
        ::dup2(pipeFds[1], STDOUT_FILENO);
        ::setenv("XDG_CONFIG_HOME", home.root().c_str(), 1);
        ::setenv("HOME", home.root().c_str(), 1);
        if (ConfigHome::asRoot() &&
            (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0)) {
            ::_exit(125);
        }
        std::vector<char*> argv;
        std::string helper = QB_SETTINGS_HELPER;
        argv.push_back(helper.data());
        std::vector<std::string> copies = args;
        for (auto& arg : copies) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        ::execv(helper.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);

    Outcome outcome;
    const auto start = std::chrono::steady_clock::now();
    // Nothing of ours may hang for ever: a helper stuck on a lock is a failure, not a wait.
    const auto limit =
        killAfter ? *killAfter : std::chrono::microseconds(std::chrono::seconds(120));
    bool open = true;
    while (open) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            limit - (std::chrono::steady_clock::now() - start));
        if (left.count() < 0) {
            break;
        }
        pollfd poller{pipeFds[0], POLLIN, 0};
        if (::poll(&poller, 1, static_cast<int>(left.count()) + 1) > 0) {
            char buffer[4096];
            const auto got = ::read(pipeFds[0], buffer, sizeof buffer);
            if (got > 0) {
                outcome.output.append(buffer, static_cast<std::size_t>(got));
            } else {
                open = false;
            }
        }
    }
    ::kill(pid, SIGKILL);
    // What it printed before it died is still in the pipe.
    for (char buffer[4096];;) {
        const auto got = ::read(pipeFds[0], buffer, sizeof buffer);
        if (got <= 0) {
            break;
        }
        outcome.output.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status)) {
        outcome.exitStatus = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) {
        outcome.killed = true;
    }
    return outcome;
}

std::string readFile(const fs::path& path) {
    std::error_code error;
    const auto size = fs::file_size(path, error);
    if (error) {
        return "<unreadable>";
    }
    std::string bytes(size, '\0');
    std::ifstream in(path, std::ios::binary);
    in.read(bytes.data(), static_cast<std::streamsize>(size));
    return bytes;
}

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    ConfigHome::handOver(path);
}

const std::string seededNames = "fixed 1|fixed 2|fixed 3|gen 0";

void seed(const ConfigHome& home) {
    const auto seeded = runHelper(home, {"seed", "3"});
    ASSERT_EQ(seeded.exitStatus, 0) << seeded.output;
    ASSERT_TRUE(fs::exists(home.file()));
}

// What every start over a damaged file must show: it ran to the end, the invariants held,
// and a change afterwards held in memory.
void expectStartedAndWorking(const Outcome& run) {
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_EQ(run.get("invariants"), "ok") << run.output;
    EXPECT_EQ(run.get("in memory"), "after fault 2") << run.output;
    EXPECT_EQ(run.get("invariants after change"), "ok") << run.output;
}

// Nothing readable is lost: either the stored list was used, or what was read under its key
// was copied aside unchanged. Bytes are what the store reads; a value the INI file gives back
// only as text (a list line cut before its closing quote) was readable too.
void expectNothingReadableLost(const Outcome& run) {
    if (run.get("names") == seededNames) {
        return;
    }
    auto before = run.get("before");
    if (before == "absent") {
        before = run.get("before as text");
    }
    if (before == "absent") {
        before = run.get("before as written");
    }
    if (before == "absent" || before.rfind("0:", 0) == 0) {
        return;
    }
    EXPECT_EQ(run.get("unreadable"), before) << run.output;
}

struct Damage {
    const char* name;
    // Turns the seeded file's bytes into the damaged ones.
    std::string (*apply)(const std::string& seeded);
    bool listSurvives; // the seeded profiles must still be read
};

// The case's name in test listings, which would otherwise show the struct's bytes (pointers
// that change from build to build).
void PrintTo(const Damage& damage, std::ostream* out) {
    *out << damage.name;
}

std::string garbageBytes(std::size_t size, std::uint32_t seedValue) {
    std::mt19937 random(seedValue);
    std::string bytes(size, '\0');
    for (auto& byte : bytes) {
        byte = static_cast<char>(random() & 0xFF);
    }
    return bytes;
}

std::string cutAt(const std::string& text, double fraction) {
    return text.substr(0, static_cast<std::size_t>(static_cast<double>(text.size()) * fraction));
}

// The list line, located in the seeded text, cut in its middle.
std::string cutInsideList(const std::string& text) {
    const auto at = text.find("workProfiles.v1=");
    return text.substr(0, at + (text.size() - at) / 2);
}

// The seeded text with the list line's value replaced.
std::string listLine(const std::string& text, const std::string& value) {
    const auto at = text.find("workProfiles.v1=");
    const auto end = text.find('\n', at);
    return text.substr(0, at) + "workProfiles.v1=" + value +
           (end == std::string::npos ? "\n" : text.substr(end));
}

const Damage damages[] = {
    {"empty file", [](const std::string&) { return std::string(); }, false},
    {"truncated to a tenth", [](const std::string& s) { return cutAt(s, 0.1); }, false},
    {"last newline cut", [](const std::string& s) { return s.substr(0, s.size() - 1); }, true},
    {"garbage", [](const std::string&) { return garbageBytes(4096, 1); }, false},
    {"garbage with NUL and CR bytes",
     [](const std::string&) { return std::string("\0\r\n[General]\r\n\0=\0\xff", 16); }, false},
    {"garbage appended", [](const std::string& s) { return s + garbageBytes(4096, 2); }, true},
    {"garbage list value",
     [](const std::string& s) {
         return listLine(s, "\"@ByteArray([{\\\"id\\\":\\\"zz\\\"}, \\xff\\0 \x01)\"");
     },
     false},
    {"huge: 10 MB key beside the profiles",
     [](const std::string& s) { return s + "junk=" + std::string(10 << 20, 'x') + "\n"; }, true},
    {"huge: 10 MB list value",
     [](const std::string& s) {
         return listLine(s, "@ByteArray([" + std::string(10 << 20, '[') + ")");
     },
     false},
    {"huge: 10 MB of garbage", [](const std::string&) { return garbageBytes(10 << 20, 3); }, false},
};

class DamagedFile : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedFile, StartsKeepsWorkingAndLosesNothingReadable) {
    ConfigHome home;
    seed(home);
    const auto seeded = readFile(home.file());
    ASSERT_NE(seeded.find("fixed 3"), std::string::npos);
    writeFile(home.file(), GetParam().apply(seeded));

    const auto run = runHelper(home, {"inspect"});
    expectStartedAndWorking(run);
    expectNothingReadableLost(run);
    if (std::getenv("QB_SHOW_HELPER") != nullptr) {
        std::cout << run.output;
    }
    if (GetParam().listSurvives) {
        EXPECT_EQ(run.get("names"), seededNames) << run.output;
        EXPECT_EQ(run.get("active"), "gen 0") << run.output;
    }
    EXPECT_EQ(run.get("change writes"), "4 ok 0 failed") << run.output;

    // The next start reads what this one wrote, including the copy set aside.
    const auto next = runHelper(home, {"inspect"});
    expectStartedAndWorking(next);
    EXPECT_EQ(next.get("active"), "after fault") << next.output;
    EXPECT_EQ(next.get("unreadable"), run.get("unreadable")) << next.output;
    if (GetParam().listSurvives && std::string(GetParam().name).find("10 MB key") == 0) {
        EXPECT_GT(fs::file_size(home.file()), 10U << 20) << "other keys are kept";
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, DamagedFile, ::testing::ValuesIn(damages),
                         [](const auto& testInfo) {
                             std::string name;
                             for (const char c : std::string(testInfo.param.name)) {
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

// A list value that QSettings reads back as text (a line cut before its closing quote, or
// unquoted bytes with a ';' in them) gives no bytes; the store must still copy it aside before
// it migrates over it.
TEST(SettingsFaults, ListValueReadAsTextIsCopiedAside) {
    const std::vector<std::string (*)(const std::string&)> damaged = {
        cutInsideList,
        [](const std::string& s) { return listLine(s, "@ByteArray(\\0\\x1\\xfe\\xff#;=)"); },
    };
    for (const auto damage : damaged) {
        ConfigHome home;
        seed(home);
        writeFile(home.file(), damage(readFile(home.file())));
        const auto run = runHelper(home, {"inspect"});
        expectStartedAndWorking(run);
        ASSERT_NE(run.get("before as text"), "absent") << run.output;
        expectNothingReadableLost(run);
    }
}

// FNV-1a as the helper prints it ("size:hash"), of bytes the test knows.
std::string digestOf(const std::string& bytes) {
    std::uint64_t hash = 14695981039346656037ULL;
    for (const char c : bytes) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    }
    char text[64];
    std::snprintf(text, sizeof text, "%zu:%016llx", bytes.size(),
                  static_cast<unsigned long long>(hash));
    return text;
}

// A list line with commas and no opening quote (a hand edit, another program's line) reads back
// through QSettings as a list of strings: neither bytes nor text. It must still be copied aside
// before the migration, byte for byte as the line is written, continuation lines included.
TEST(SettingsFaults, ListLineReadAsAStringListIsCopiedAsWritten) {
    const std::string profile = R"({"id": "0F0F0F0F-1111-4222-8333-444455556666", "name": "Work")";
    const std::string values[] = {
        "[" + profile + ", " + profile + "]",
        "@ByteArray([" + profile + "]), trailing, parts",
        "first part,\\\nsecond line, third",
        "crlf, line\\\r\nnext, line",
        " a, b ;, c",
    };
    for (const auto& value : values) {
        SCOPED_TRACE(value);
        ConfigHome home;
        seed(home);
        writeFile(home.file(), listLine(readFile(home.file()), value));
        const auto run = runHelper(home, {"inspect"});
        expectStartedAndWorking(run);
        EXPECT_EQ(run.get("before"), "absent") << run.output;
        EXPECT_EQ(run.get("before as text"), "absent") << run.output;
        EXPECT_EQ(run.get("unreadable"), digestOf(value)) << run.output;
        EXPECT_EQ(run.get("names"), "Default") << run.output;
        const auto next = runHelper(home, {"inspect"});
        EXPECT_EQ(next.get("unreadable"), digestOf(value)) << next.output;
    }
}

// A second damaged list is copied under a key of its own; the first copy stays as it was, and
// other keys of the file survive both migrations.
TEST(SettingsFaults, SecondDamageKeepsTheFirstCopy) {
    ConfigHome home;
    seed(home);
    const std::string first = "[{\"damaged\": 1}, 2]";
    const std::string second = "@ByteArray(\\xff\\xfe)";
    writeFile(home.file(), listLine(readFile(home.file()), first) + "[Other]\nkept=yes\n");
    const auto once = runHelper(home, {"inspect"});
    EXPECT_EQ(once.get("unreadable"), digestOf(first)) << once.output;

    writeFile(home.file(), listLine(readFile(home.file()), second));
    const auto twice = runHelper(home, {"inspect"});
    expectStartedAndWorking(twice);
    EXPECT_EQ(twice.get("unreadable"), digestOf(first)) << twice.output;
    EXPECT_EQ(twice.get("unreadable 2"), digestOf("\xff\xfe")) << twice.output;
    EXPECT_NE(readFile(home.file()).find("kept=yes"), std::string::npos);

    // The same damage once more adds no copy.
    writeFile(home.file(), listLine(readFile(home.file()), second));
    const auto again = runHelper(home, {"inspect"});
    EXPECT_EQ(again.get("unreadable 2"), digestOf("\xff\xfe")) << again.output;
    EXPECT_EQ(again.get("unreadable 3"), "<missing unreadable 3>") << again.output;
}

TEST(SettingsFaults, UnreadableFileStartsWorksAndIsNotReplaced) {
    ConfigHome home;
    seed(home);
    const auto seeded = readFile(home.file());
    fs::permissions(home.file(), fs::perms::none);

    const auto run = runHelper(home, {"inspect"});
    expectStartedAndWorking(run);
    EXPECT_EQ(run.get("before"), "absent") << run.output;
    // Said as it is (the window shows it at start), and no save replaces what was not read.
    EXPECT_EQ(run.get("problem"), "unreadable " + std::to_string(EACCES)) << run.output;
    EXPECT_EQ(run.get("change writes"), "0 ok 4 failed") << run.output;
    // The file the program could not read may still be the user's profiles: it must be there,
    // unchanged, afterwards.
    EXPECT_EQ(readFile(home.file()), seeded);
}

TEST(SettingsFaults, ReadOnlyDirectoryReadsProfilesAndFailsWritesGracefully) {
    ConfigHome home;
    seed(home);
    const auto seeded = readFile(home.file());
    fs::permissions(home.file(), fs::perms::owner_read | fs::perms::group_read);
    fs::permissions(home.dir(), fs::perms::owner_read | fs::perms::owner_exec);

    const auto run = runHelper(home, {"inspect"});
    expectStartedAndWorking(run);
    EXPECT_EQ(run.get("names"), seededNames) << run.output;
    EXPECT_EQ(run.get("change writes"), "0 ok 4 failed") << run.output;
    EXPECT_EQ(readFile(home.file()), seeded);
}

TEST(SettingsFaults, ReadOnlyDirectoryWithoutFileStartsWithDefaults) {
    ConfigHome home;
    fs::permissions(home.dir(), fs::perms::owner_read | fs::perms::owner_exec);
    const auto run = runHelper(home, {"inspect"});
    expectStartedAndWorking(run);
    EXPECT_EQ(run.get("names"), "Default") << run.output;
    EXPECT_EQ(run.get("change writes"), "0 ok 4 failed") << run.output;
    EXPECT_FALSE(fs::exists(home.file()));
}

// A save killed at any moment leaves the old state or the new one. The helper renames the
// active profile to "gen N" and prints N once that save returned; killed after printing N, the
// file must read back as "gen N" or "gen N+1" (the save in flight), with every other profile
// intact and nothing set aside as unreadable. The next start must also be able to write: a
// lock left behind by the killed process must not block it.
TEST(SettingsFaults, KilledWhileSavingLeavesOldOrNewState) {
    constexpr int kills = 200;
    ConfigHome home;
    seed(home);
    std::mt19937 random(20261218);
    // Kill moments spread over the helper's start-up and its first hundreds of saves.
    std::uniform_int_distribution<int> delayMicros(0, 60000);
    int longestRun = 0;
    // Each inspection ends by renaming the active profile "after fault": the state every round
    // starts from.
    ASSERT_EQ(runHelper(home, {"inspect"}).get("invariants"), "ok");
    for (int round = 0; round < kills; ++round) {
        const int delay = delayMicros(random);
        const auto killedRun = runHelper(home, {"loop"}, std::chrono::microseconds(delay));
        ASSERT_TRUE(killedRun.killed || killedRun.exitStatus == 0)
            << "round " << round << ": helper failed\n"
            << killedRun.output;
        ASSERT_EQ(killedRun.output.find("write failed"), std::string::npos) << killedRun.output;
        int last = 0;
        std::istringstream lines(killedRun.output);
        for (std::string line; std::getline(lines, line);) {
            last = std::stoi(line);
        }
        longestRun = std::max(longestRun, last);

        const auto after = runHelper(home, {"inspect"});
        const std::string context = "round " + std::to_string(round) + ", killed after " +
                                    std::to_string(delay) + " us, last save " +
                                    std::to_string(last) + "\n" + after.output;
        ASSERT_EQ(after.exitStatus, 0) << context;
        ASSERT_EQ(after.get("invariants"), "ok") << context;
        ASSERT_EQ(after.get("unreadable"), "absent") << context;
        const auto active = after.get("active");
        const auto oldState =
            last == 0 ? std::string("after fault") : "gen " + std::to_string(last);
        const auto newState = "gen " + std::to_string(last + 1);
        ASSERT_TRUE(active == oldState || active == newState) << context;
        ASSERT_EQ(after.get("names"), "fixed 1|fixed 2|fixed 3|" + active) << context;
        ASSERT_EQ(after.get("change writes"), "4 ok 0 failed") << context;
    }
    std::cout << kills << " kills; the longest run saved " << longestRun << " times\n";
}

} // namespace
