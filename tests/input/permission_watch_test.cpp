// SPDX-License-Identifier: GPL-3.0-or-later
// The permission answers kept between inotify reports: a device directory of real files in a
// temporary directory, changed step by step (nodes made and removed, modes changed, an access
// ACL granted and taken away as udev's seat rules do), each answer read through the event loop.
// access() checks the real uid: run as root, the test makes "nobody" its real uid meanwhile
// (the effective uid stays root, so it can make the changes and take its uid back).
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include "permissions.h"
#include "timeouts.h"

namespace {

namespace fs = std::filesystem;

constexpr uid_t nobody = 65534;

// The real uid a permission check looks at: nobody's while the test runs as root.
class RealUid {
public:
    RealUid() {
        if (::getuid() == 0 && ::setreuid(nobody, static_cast<uid_t>(-1)) == 0) {
            switched_ = true;
        }
    }
    ~RealUid() {
        if (switched_) {
            [[maybe_unused]] const int rc = ::setreuid(0, static_cast<uid_t>(-1));
        }
    }
    RealUid(const RealUid&) = delete;
    RealUid& operator=(const RealUid&) = delete;
    // Whose access the checks see: a named ACL entry grants it only to a user who is not the
    // file's owner.
    [[nodiscard]] uid_t checked() const { return ::getuid(); }
    [[nodiscard]] bool notTheOwner() const { return switched_; }

private:
    bool switched_ = false;
};

// An access ACL in the kernel's xattr form: the owner as the mode says, `user` with read and
// write, nobody else. What udev's uaccess rule gives the seat's user.
bool grantAcl(const fs::path& path, uid_t user) {
    struct Entry {
        std::uint16_t tag;
        std::uint16_t perm;
        std::uint32_t id;
    };
    struct Acl {
        std::uint32_t version = 2;
        Entry entries[5];
    } acl{2,
          {{0x01, 0, static_cast<std::uint32_t>(-1)},
           {0x02, 6, user},
           {0x04, 0, static_cast<std::uint32_t>(-1)},
           {0x10, 6, static_cast<std::uint32_t>(-1)},
           {0x20, 0, static_cast<std::uint32_t>(-1)}}};
    return ::setxattr(path.c_str(), "system.posix_acl_access", &acl, sizeof acl, 0) == 0;
}

class PermissionWatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "qb-permissions-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dev_ = pattern;
        // Others must be able to enter it, for a real uid of nobody.
        fs::permissions(dev_, fs::perms::owner_all | fs::perms::group_exec |
                                  fs::perms::others_exec | fs::perms::group_read |
                                  fs::perms::others_read);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dev_, ec);
    }

    static void make(const fs::path& path, mode_t mode) {
        const int fd = ::creat(path.c_str(), 0600);
        ASSERT_GE(fd, 0) << path;
        ::close(fd);
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    }
    // A character device node that opens for writing, standing in for uinput: /dev/null's.
    // Only root may make one.
    static void makeNode(const fs::path& path, mode_t mode, dev_t device = ::makedev(1, 3)) {
        ASSERT_EQ(::mknod(path.c_str(), S_IFCHR | 0600, device), 0) << path;
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    }
    static bool mayMakeNodes() { return ::geteuid() == 0; }
    static void makeDirectory(const fs::path& path) {
        ASSERT_EQ(::mkdir(path.c_str(), 0755), 0) << path;
    }

    // Runs the event loop until `answer` gives `expected`, for at most a second (scaled).
    static bool becomes(const std::function<bool()>& answer, bool expected) {
        QElapsedTimer clock;
        clock.start();
        const auto limit = qb::test::scaled(std::chrono::milliseconds(1000)).count();
        for (;;) {
            QCoreApplication::processEvents();
            if (answer() == expected) {
                return true;
            }
            if (clock.elapsed() > limit) {
                return false;
            }
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        }
    }

    struct Step {
        const char* what;
        std::function<void()> change;
        bool expected;
    };

    void run(const std::vector<Step>& steps, const std::function<bool()>& answer) {
        for (const Step& step : steps) {
            step.change();
            EXPECT_TRUE(becomes(answer, step.expected))
                << step.what << ": the answer stayed " << !step.expected;
        }
    }

    fs::path dev_;
};

TEST_F(PermissionWatchTest, PostingFollowsTheUinputNode) {
    if (!mayMakeNodes()) {
        GTEST_SKIP() << "the stand-in for uinput is a character device, which only root makes";
    }
    qb::PermissionWatch watch(dev_.string());
    ASSERT_TRUE(watch.watching());
    RealUid uid;
    ASSERT_FALSE(watch.mayPostInput());
    const fs::path uinput = dev_ / "uinput";
    std::vector<Step> steps = {
        {"made writable", [&] { makeNode(uinput, 0666); }, true},
        {"made read-only", [&] { ::chmod(uinput.c_str(), 0444); }, false},
        {"opened again", [&] { ::chmod(uinput.c_str(), 0666); }, true},
        {"closed", [&] { ::chmod(uinput.c_str(), 0600); }, !uid.notTheOwner()},
    };
    // The seat's ACL, where the filesystem keeps one and the checked user is not the owner.
    if (uid.notTheOwner() && grantAcl(uinput, uid.checked())) {
        ::chmod(uinput.c_str(), 0600); // the ACL's mask went into the mode: close it again
        ::removexattr(uinput.c_str(), "system.posix_acl_access");
        steps.push_back({"granted by an ACL", [&] { grantAcl(uinput, uid.checked()); }, true});
        steps.push_back({"its ACL taken away",
                         [&] {
                             ::removexattr(uinput.c_str(), "system.posix_acl_access");
                             ::chmod(uinput.c_str(), 0600);
                         },
                         false});
    }
    steps.push_back({"removed", [&] { fs::remove(uinput); }, false});
    steps.push_back({"made in input/ when input/ came later",
                     [&] {
                         makeDirectory(dev_ / "input");
                         makeNode(dev_ / "input" / "uinput", 0666);
                     },
                     true});
    steps.push_back({"input/ removed", [&] { fs::remove_all(dev_ / "input"); }, false});
    run(steps, [&] { return watch.mayPostInput(); });
}

TEST_F(PermissionWatchTest, WatchingFollowsTheEventNodes) {
    qb::PermissionWatch watch(dev_.string());
    ASSERT_TRUE(watch.watching());
    RealUid uid;
    const fs::path input = dev_ / "input";
    const fs::path event3 = input / "event3";
    const std::string mouse = (input / "event7").string();
    std::string known; // the sensor's node: none yet
    ASSERT_FALSE(watch.mayWatchInput(known));
    const std::vector<Step> steps = {
        {"input/ made, empty", [&] { makeDirectory(input); }, false},
        {"a readable node appears", [&] { make(event3, 0644); }, true},
        {"that node closed", [&] { ::chmod(event3.c_str(), 0000); }, false},
        {"that node opened", [&] { ::chmod(event3.c_str(), 0644); }, true},
        {"the mouse known, its node not there yet", [&] { known = mouse; }, true},
        {"the mouse's node appears closed", [&] { make(mouse, 0000); }, false},
        {"the mouse's node opened", [&] { ::chmod(mouse.c_str(), 0644); }, true},
        {"the mouse's node closed", [&] { ::chmod(mouse.c_str(), 0000); }, false},
        {"the mouse's node gone: the other one counts", [&] { fs::remove(mouse); }, true},
        {"the other one gone too", [&] { fs::remove(event3); }, false},
        {"input/ removed and made again with a node",
         [&] {
             fs::remove_all(input);
             makeDirectory(input);
             make(input / "event0", 0644);
         },
         true},
        {"a node that is no event node changes nothing", [&] { make(input / "mouse0", 0000); },
         true},
    };
    run(steps, [&] { return watch.mayWatchInput(known); });
}

// A major number no driver has here: a node of it opens with ENXIO.
std::optional<unsigned> freeCharacterMajor() {
    std::ifstream devices("/proc/devices");
    std::set<unsigned> taken;
    bool character = false;
    for (std::string line; std::getline(devices, line);) {
        if (line == "Character devices:") {
            character = true;
        } else if (line == "Block devices:") {
            character = false;
        } else if (character && !line.empty()) {
            taken.insert(static_cast<unsigned>(std::stoul(line)));
        }
    }
    for (unsigned major : {60U, 61U, 62U, 63U, 120U, 121U, 122U, 123U}) { // for local use
        if (taken.count(major) == 0) {
            return major;
        }
    }
    return std::nullopt;
}

// What stands at uinput's place: only a character device that opens counts.
TEST_F(PermissionWatchTest, PostingNeedsANodeThatOpens) {
    if (!mayMakeNodes()) {
        GTEST_SKIP() << "the nodes are character devices, which only root makes";
    }
    const std::optional<unsigned> unused = freeCharacterMajor();
    ASSERT_TRUE(unused) << "no free character major among those for local use";
    const fs::path uinput = dev_ / "uinput";
    struct Case {
        const char* what;
        std::function<void()> plant;
        bool may;
    };
    const Case cases[] = {
        {"an empty file", [&] { make(uinput, 0666); }, false},
        {"a FIFO",
         [&] {
             ASSERT_EQ(::mkfifo(uinput.c_str(), 0600), 0);
             ASSERT_EQ(::chmod(uinput.c_str(), 0666), 0);
         },
         false},
        {"a directory",
         [&] {
             makeDirectory(uinput);
             ASSERT_EQ(::chmod(uinput.c_str(), 0777), 0);
         },
         false},
        {"a device node without a driver", [&] { makeNode(uinput, 0666, ::makedev(*unused, 0)); },
         false},
        {"a device node that opens", [&] { makeNode(uinput, 0666); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.plant();
        qb::PermissionWatch watch(dev_.string());
        RealUid uid;
        EXPECT_EQ(watch.mayPostInput(), c.may);
        std::error_code ec;
        fs::remove_all(uinput, ec);
    }
}

TEST_F(PermissionWatchTest, WithoutAWatchEveryQueryAsks) {
    if (!mayMakeNodes()) {
        GTEST_SKIP() << "the stand-in for uinput is a character device, which only root makes";
    }
    const fs::path missing = dev_ / "not-yet";
    qb::PermissionWatch watch(missing.string());
    EXPECT_FALSE(watch.watching());
    RealUid uid;
    EXPECT_FALSE(watch.mayPostInput());
    makeDirectory(missing);
    makeNode(missing / "uinput", 0666);
    EXPECT_TRUE(watch.mayPostInput());
    EXPECT_FALSE(watch.mayWatchInput({}));
    makeDirectory(missing / "input");
    make(missing / "input" / "event1", 0644);
    EXPECT_TRUE(watch.mayWatchInput({}));
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
