// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up and resident memory on the host, each beside its floor from the same run, printed as
// "BENCH <name> <value> <unit>" lines (tests/e2e/run-bench.sh runs it; figures, not a test).
//
// The benchmark makes the desktop itself, private to the run: an Xvfb without a window
// manager, a session bus, an empty system bus, and on the session bus a minimal tray
// (org.kde.StatusNotifierWatcher with a host registered, as a panel provides it), so that nothing
// of the user's desktop takes part and every program meets the same desktop. Then it starts, in
// turn, the program and its floor, a Qt Widgets hello window with a tray icon
// (`qb_e2e_bare_window --hello`, the same Qt), and beside them the same hello window at the size
// of the program's window (it paints as many pixels: the share of the window's size in each
// figure), warm (the first round is not counted), and stamps from just before the fork:
//   window mapped:  the X server's MapNotify of the first top-level window it maps;
//   window painted: the first damage (the DAMAGE extension, on the root window) inside that
//                   window after its map: its first frame is on the screen;
//   tray item:      the item's RegisterStatusNotifierItem call at the tray;
//   tray icon:      the reply to the tray's GetAll of the item's properties (what a panel asks
//                   before it paints the item: IconName, IconPixmap, ...).
// Then resident memory (VmRSS, once it holds still for a second) of each with its window open,
// and again after the window is closed as a window manager closes it (WM_DELETE_WINDOW); the
// program hides its window then, since a tray is there.
//
//   qb_e2e_bench_startup [PROGRAM [FLOOR]]
// QB_BENCH_STARTS sets the counted rounds (20). The environment passes on (LANGUAGE, LC_ALL,
// XDG_CURRENT_DESKTOP...), but for the display, the buses and the directories, which are the
// run's own: the program starts with the settings its first start wrote, as on a second login.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTimer>

#include "child_process.h"

namespace {

using Clock = std::chrono::steady_clock;
using qb::test::ChildProcess;
using std::chrono::milliseconds;

const QString watcherName = QStringLiteral("org.kde.StatusNotifierWatcher");

void figure(const std::string& name, double value, const char* unit) {
    std::printf("BENCH %s %.3f %s\n", name.c_str(), value, unit);
    std::fflush(stdout);
}

double percentile(std::vector<double> values, double p) {
    if (values.empty()) {
        return NAN;
    }
    std::sort(values.begin(), values.end());
    const auto index =
        static_cast<std::size_t>(std::lround(p / 100.0 * static_cast<double>(values.size() - 1)));
    return values[index];
}

double msSince(Clock::time_point start, Clock::time_point end) {
    return std::chrono::duration<double, std::milli>(end - start).count();
}

int setting(const char* name, int fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && std::atoi(value) > 0 ? std::atoi(value) : fallback;
}

// The tray a panel provides, as little of it as a StatusNotifierItem needs to appear: the
// watcher with a host registered, and the host's first question to a new item.
class Tray : public QDBusVirtualObject {
public:
    explicit Tray(QDBusConnection bus) : bus_(std::move(bus)) {}

    std::optional<Clock::time_point> registered;
    std::optional<Clock::time_point> answered;
    QString iconName;
    bool iconPixmaps = false;

    void reset() {
        registered.reset();
        answered.reset();
        iconName.clear();
        iconPixmaps = false;
    }

    QString introspect(const QString& /*path*/) const override {
        return QStringLiteral(
            "<interface name=\"org.kde.StatusNotifierWatcher\">"
            "<method name=\"RegisterStatusNotifierItem\"><arg name=\"service\" type=\"s\" "
            "direction=\"in\"/></method>"
            "<method name=\"RegisterStatusNotifierHost\"><arg name=\"service\" type=\"s\" "
            "direction=\"in\"/></method>"
            "<property name=\"RegisteredStatusNotifierItems\" type=\"as\" access=\"read\"/>"
            "<property name=\"IsStatusNotifierHostRegistered\" type=\"b\" access=\"read\"/>"
            "<property name=\"ProtocolVersion\" type=\"i\" access=\"read\"/>"
            "<signal name=\"StatusNotifierItemRegistered\"><arg type=\"s\"/></signal>"
            "<signal name=\"StatusNotifierItemUnregistered\"><arg type=\"s\"/></signal>"
            "<signal name=\"StatusNotifierHostRegistered\"/>"
            "</interface>");
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        const QString member = message.member();
        if (member == QStringLiteral("RegisterStatusNotifierItem")) {
            registered = Clock::now();
            const QString service = message.arguments().value(0).toString();
            connection.send(message.createReply());
            askItem(service.startsWith(QLatin1Char('/')) ? message.service() : service,
                    service.startsWith(QLatin1Char('/')) ? service
                                                         : QStringLiteral("/StatusNotifierItem"));
            return true;
        }
        if (member == QStringLiteral("RegisterStatusNotifierHost")) {
            connection.send(message.createReply());
            return true;
        }
        if (member == QStringLiteral("Get") || member == QStringLiteral("GetAll")) {
            const QVariantMap properties{
                {QStringLiteral("RegisteredStatusNotifierItems"), QStringList()},
                {QStringLiteral("IsStatusNotifierHostRegistered"), true},
                {QStringLiteral("ProtocolVersion"), 0}};
            if (member == QStringLiteral("GetAll")) {
                connection.send(message.createReply(QVariant::fromValue(properties)));
            } else {
                const QString name = message.arguments().value(1).toString();
                connection.send(properties.contains(name)
                                    ? message.createReply(
                                          QVariant::fromValue(QDBusVariant(properties.value(name))))
                                    : message.createErrorReply(QDBusError::InvalidArgs, name));
            }
            return true;
        }
        return false;
    }

private:
    void askItem(const QString& service, const QString& path) {
        QDBusMessage getAll = QDBusMessage::createMethodCall(
            service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("GetAll"));
        getAll << QStringLiteral("org.kde.StatusNotifierItem");
        auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(getAll, 5000));
        QObject::connect(
            pending, &QDBusPendingCallWatcher::finished, [this](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                const QDBusMessage reply = finished->reply();
                if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
                    return;
                }
                answered = Clock::now();
                const QVariantMap properties = qdbus_cast<QVariantMap>(reply.arguments().first());
                iconName = properties.value(QStringLiteral("IconName")).toString();
                // a(iiay): at least one picture in the demarshalled argument
                iconPixmaps = properties.contains(QStringLiteral("IconPixmap"));
            });
    }

    QDBusConnection bus_;
};

// The benchmark's view of the X server: which top-level window maps, and when it is first
// drawn into.
class Screen {
public:
    explicit Screen(const std::string& display) {
        connection_ = xcb_connect(display.c_str(), nullptr);
        if (xcb_connection_has_error(connection_) != 0) {
            throw std::runtime_error("cannot connect to the X server " + display);
        }
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
        const xcb_query_extension_reply_t* damage =
            xcb_get_extension_data(connection_, &xcb_damage_id);
        if (damage == nullptr || damage->present == 0) {
            throw std::runtime_error("the X server has no DAMAGE extension");
        }
        damageEvent_ = damage->first_event;
        free(xcb_damage_query_version_reply(connection_,
                                            xcb_damage_query_version(connection_, 1, 1), nullptr));
        // Damage of the root window covers what is drawn into every window on it.
        xcb_damage_create(connection_, xcb_generate_id(connection_), root_,
                          XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
        xcb_flush(connection_);
        deleteWindow_ = atom("WM_DELETE_WINDOW");
        protocols_ = atom("WM_PROTOCOLS");
    }
    ~Screen() { xcb_disconnect(connection_); }
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    [[nodiscard]] int fd() const { return xcb_get_file_descriptor(connection_); }

    std::optional<Clock::time_point> mapped;
    std::optional<Clock::time_point> painted;
    std::optional<Clock::time_point> unmapped;
    xcb_window_t window = XCB_NONE;
    int mappedWidth = 0;
    int mappedHeight = 0;

    void reset() {
        mapped.reset();
        painted.reset();
        unmapped.reset();
        window = XCB_NONE;
        geometry_.clear();
    }

    void readEvents() {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            const Clock::time_point now = Clock::now();
            const auto type = static_cast<std::uint8_t>(event->response_type & 0x7f);
            if (type == XCB_CREATE_NOTIFY) {
                const auto* created = reinterpret_cast<xcb_create_notify_event_t*>(event);
                if (created->parent == root_ && created->override_redirect == 0) {
                    geometry_[created->window] = {created->x, created->y, created->width,
                                                  created->height};
                }
            } else if (type == XCB_CONFIGURE_NOTIFY) {
                const auto* configured = reinterpret_cast<xcb_configure_notify_event_t*>(event);
                if (geometry_.contains(configured->window)) {
                    geometry_[configured->window] = {configured->x, configured->y,
                                                     configured->width, configured->height};
                }
            } else if (type == XCB_MAP_NOTIFY) {
                const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
                if (!mapped && geometry_.contains(map->window)) {
                    mapped = now;
                    window = map->window;
                    mappedWidth = geometry_[window].width;
                    mappedHeight = geometry_[window].height;
                }
            } else if (type == XCB_UNMAP_NOTIFY) {
                const auto* unmap = reinterpret_cast<xcb_unmap_notify_event_t*>(event);
                if (mapped && unmap->window == window) {
                    unmapped = now;
                }
            } else if (type == damageEvent_ + XCB_DAMAGE_NOTIFY) {
                const auto* damage = reinterpret_cast<xcb_damage_notify_event_t*>(event);
                if (mapped && !painted && inside(damage->area, geometry_[window])) {
                    painted = now;
                }
            }
            free(event);
        }
    }

    // What a window manager sends when the user closes the window.
    void close(xcb_window_t target) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = target;
        message.type = protocols_;
        message.data.data32[0] = deleteWindow_;
        message.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(connection_, 0, target, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&message));
        xcb_flush(connection_);
    }

private:
    xcb_atom_t atom(const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection_,
            xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
            nullptr);
        const xcb_atom_t value = reply != nullptr ? reply->atom : XCB_NONE;
        free(reply);
        return value;
    }

    static bool inside(const xcb_rectangle_t& area, const xcb_rectangle_t& window) {
        return area.x < window.x + window.width && window.x < area.x + area.width &&
               area.y < window.y + window.height && window.y < area.y + area.height;
    }

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = XCB_NONE;
    std::uint8_t damageEvent_ = 0;
    xcb_atom_t deleteWindow_ = XCB_NONE;
    xcb_atom_t protocols_ = XCB_NONE;
    std::map<xcb_window_t, xcb_rectangle_t> geometry_;
};

// The run's desktop: its directories, Xvfb, the session bus and the tray on it.
class Desktop {
public:
    Desktop() {
        if (!dir_.isValid()) {
            throw std::runtime_error("no temporary directory");
        }
        for (const char* sub : {"run", "home", "config", "cache", "data"}) {
            QDir(dir_.path()).mkpath(QString::fromLatin1(sub));
        }
        QFile::setPermissions(QString::fromStdString(path("run")), QFileDevice::ReadOwner |
                                                                       QFileDevice::WriteOwner |
                                                                       QFileDevice::ExeOwner);
        xServer_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{"Xvfb", "-displayfd", "1", "-screen", "0", "1920x1080x24",
                                     "-nolisten", "tcp"},
            std::vector<std::string>{}, ChildProcess::Stderr::apart);
        const std::optional<std::string> number = xServer_->nextLine(milliseconds(20000));
        if (!number) {
            throw std::runtime_error("Xvfb did not start: " + xServer_->output());
        }
        display_ = ":" + *number;
        bus_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{"dbus-daemon", "--session", "--nofork", "--print-address=1"},
            std::vector<std::string>{}, ChildProcess::Stderr::apart);
        const std::optional<std::string> address = bus_->nextLine(milliseconds(20000));
        if (!address) {
            throw std::runtime_error("dbus-daemon did not start: " + bus_->output());
        }
        busAddress_ = *address;
        // The system bus a desktop has (logind's, for sleep and the login session), empty.
        systemBus_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{"dbus-daemon", "--session", "--nofork", "--print-address=1"},
            std::vector<std::string>{}, ChildProcess::Stderr::apart);
        const std::optional<std::string> systemAddress = systemBus_->nextLine(milliseconds(20000));
        if (!systemAddress) {
            throw std::runtime_error("dbus-daemon did not start: " + systemBus_->output());
        }
        // Everything started from here on lives in this desktop only.
        setenv("DISPLAY", display_.c_str(), 1);
        setenv("DBUS_SESSION_BUS_ADDRESS", busAddress_.c_str(), 1);
        setenv("DBUS_SYSTEM_BUS_ADDRESS", systemAddress->c_str(), 1);
        setenv("XDG_RUNTIME_DIR", path("run").c_str(), 1);
        setenv("HOME", path("home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", path("config").c_str(), 1);
        setenv("XDG_CACHE_HOME", path("cache").c_str(), 1);
        setenv("XDG_DATA_HOME", path("data").c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("DESKTOP_STARTUP_ID");
        unsetenv("XDG_ACTIVATION_TOKEN");
        unsetenv("SESSION_MANAGER");

        connection_ = QDBusConnection::connectToBus(QString::fromStdString(busAddress_),
                                                    QStringLiteral("tray"));
        tray_ = std::make_unique<Tray>(connection_);
        if (!connection_.isConnected() ||
            !connection_.registerVirtualObject(QStringLiteral("/StatusNotifierWatcher"),
                                               tray_.get()) ||
            !connection_.registerService(watcherName)) {
            throw std::runtime_error("cannot serve the tray on the session bus");
        }
        screen_ = std::make_unique<Screen>(display_);
        xEvents_ = std::make_unique<QSocketNotifier>(screen_->fd(), QSocketNotifier::Read);
        QObject::connect(xEvents_.get(), &QSocketNotifier::activated,
                         [this] { screen_->readEvents(); });
    }
    ~Desktop() {
        xEvents_.reset();
        screen_.reset();
        connection_.unregisterService(watcherName);
        QDBusConnection::disconnectFromBus(QStringLiteral("tray"));
    }
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    [[nodiscard]] std::string path(const char* sub) const {
        return QDir(dir_.path()).filePath(QString::fromLatin1(sub)).toStdString();
    }
    Tray& tray() { return *tray_; }
    Screen& screen() { return *screen_; }

    // Runs the bus and the X server's events until `done` holds or `wait` passes.
    template <typename Done> bool runUntil(Done done, milliseconds wait) {
        const Clock::time_point deadline = Clock::now() + wait;
        while (!done()) {
            if (Clock::now() >= deadline) {
                return false;
            }
            // Woken at once by the X server (the notifier), the bus or the deadline.
            QTimer wake;
            wake.setSingleShot(true);
            wake.start(std::chrono::duration_cast<milliseconds>(deadline - Clock::now()) +
                       milliseconds(1));
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            screen_->readEvents();
        }
        return true;
    }

private:
    QTemporaryDir dir_;
    std::unique_ptr<ChildProcess> xServer_;
    std::unique_ptr<ChildProcess> bus_;
    std::unique_ptr<ChildProcess> systemBus_;
    std::string display_;
    std::string busAddress_;
    QDBusConnection connection_{QString()};
    std::unique_ptr<Tray> tray_;
    std::unique_ptr<Screen> screen_;
    std::unique_ptr<QSocketNotifier> xEvents_;
};

struct Start {
    double mapped = NAN;
    double painted = NAN;
    double trayItem = NAN;
    double trayIcon = NAN;
};

double residentMiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stod(line.substr(6)) / 1024.0;
        }
    }
    return NAN;
}

// Resident memory once it holds still: the same value over a second (at most 20 s).
double settledResidentMiB(Desktop& desktop, ChildProcess& child) {
    double last = -1;
    int same = 0;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(20);
    while (same < 4 && Clock::now() < deadline) {
        desktop.runUntil([] { return false; }, milliseconds(250));
        child.drain(milliseconds(0));
        const double now = residentMiB(child.pid());
        same = now == last ? same + 1 : 0;
        last = now;
    }
    return last;
}

class Contestant {
public:
    Contestant(std::string name, std::vector<std::string> argv)
        : name_(std::move(name)), argv_(std::move(argv)) {}
    [[nodiscard]] const std::string& name() const { return name_; }

    // Starts it and waits until its window is painted and its tray item has its icon; the
    // child stays running for the caller.
    std::unique_ptr<ChildProcess> start(Desktop& desktop, Start& times) {
        desktop.tray().reset();
        desktop.screen().reset();
        desktop.screen().readEvents();
        const Clock::time_point begin = Clock::now();
        auto child = std::make_unique<ChildProcess>(argv_);
        const bool up = desktop.runUntil(
            [&] {
                child->drain(milliseconds(0));
                return desktop.screen().painted && desktop.tray().answered;
            },
            milliseconds(20000));
        if (!up) {
            throw std::runtime_error(name_ + ": no painted window and tray item within 20 s (" +
                                     (desktop.screen().mapped ? "mapped" : "not mapped") + ", " +
                                     (desktop.tray().registered ? "item" : "no item") +
                                     "): " + child->howItEnded() + "\n" + child->output());
        }
        times.mapped = msSince(begin, *desktop.screen().mapped);
        times.painted = msSince(begin, *desktop.screen().painted);
        times.trayItem = msSince(begin, *desktop.tray().registered);
        times.trayIcon = msSince(begin, *desktop.tray().answered);
        if (desktop.tray().iconName.isEmpty() && !desktop.tray().iconPixmaps) {
            throw std::runtime_error(name_ + ": its tray item has no icon");
        }
        return child;
    }

    void stop(Desktop& desktop, std::unique_ptr<ChildProcess> child) {
        child->stop(milliseconds(5000));
        // Let the bus see the item's owner go before the next start.
        desktop.runUntil([] { return false; }, milliseconds(50));
    }

private:
    std::string name_;
    std::vector<std::string> argv_;
};

const std::vector<std::pair<const char*, double Start::*>> fields{
    {"window_mapped", &Start::mapped},
    {"window_painted", &Start::painted},
    {"tray_item", &Start::trayItem},
    {"tray_icon", &Start::trayIcon}};

void printStarts(const std::string& name, const std::vector<Start>& starts) {
    for (const auto& [what, field] : fields) {
        std::vector<double> values;
        for (const Start& start : starts) {
            values.push_back(start.*field);
        }
        figure("startup_" + name + "_to_" + what + "_p50", percentile(values, 50), "ms");
        figure("startup_" + name + "_to_" + what + "_min", percentile(values, 0), "ms");
        figure("startup_" + name + "_to_" + what + "_p90", percentile(values, 90), "ms");
    }
}

int run(const std::string& program, const std::string& floor) {
    // The program as installed: the desktop finds its icons, desktop entry and metainfo in the
    // share/ beside its bin/ (run-bench.sh installs it into a prefix of its own).
    const QString share = QDir::cleanPath(
        QFileInfo(QString::fromStdString(program)).absolutePath() + QStringLiteral("/../share"));
    const QByteArray dataDirs = qgetenv("XDG_DATA_DIRS");
    qputenv("XDG_DATA_DIRS",
            share.toLocal8Bit() + ':' +
                (dataDirs.isEmpty() ? QByteArray("/usr/local/share:/usr/share") : dataDirs));
    Desktop desktop;
    // A command put before each start, to see where the time goes in the same desktop (say
    // QB_BENCH_WRAPPER="perf record -e cpu-clock -g -o /tmp/start.data"); its figures then
    // are the wrapper's too.
    std::vector<std::string> wrapper;
    for (const QString& word :
         qEnvironmentVariable("QB_BENCH_WRAPPER").split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        wrapper.push_back(word.toStdString());
    }
    auto command = [&](std::vector<std::string> argv) {
        argv.insert(argv.begin(), wrapper.begin(), wrapper.end());
        return argv;
    };
    // A first start writes the program's settings and tells its window's size, for the
    // second floor: the same hello window at that size, which paints as many pixels.
    Contestant quillbrook("quillbrook", command({program}));
    {
        Start times;
        quillbrook.stop(desktop, quillbrook.start(desktop, times));
    }
    const std::string width = std::to_string(desktop.screen().mappedWidth);
    const std::string height = std::to_string(desktop.screen().mappedHeight);
    figure("startup_quillbrook_window_width", desktop.screen().mappedWidth, "px");
    figure("startup_quillbrook_window_height", desktop.screen().mappedHeight, "px");
    std::vector<Contestant> contestants{
        quillbrook,
        {"hello", command({floor, "--hello"})},
        {"hello_window_size", command({floor, "--hello", width, height})}};
    const int rounds = setting("QB_BENCH_STARTS", 20);
    std::map<std::string, std::vector<Start>> starts;
    // Round 0 warms the caches; it is not counted. The order turns round by round so that no
    // one always follows the same other.
    for (int round = 0; round <= rounds; ++round) {
        for (std::size_t turn = 0; turn < contestants.size(); ++turn) {
            Contestant& contestant =
                contestants[(turn + static_cast<std::size_t>(round)) % contestants.size()];
            Start times;
            auto child = contestant.start(desktop, times);
            contestant.stop(desktop, std::move(child));
            if (round > 0) {
                starts[contestant.name()].push_back(times);
            }
        }
    }
    for (const Contestant& contestant : contestants) {
        printStarts(contestant.name(), starts[contestant.name()]);
    }
    // The program over its floor (and over the floor of its window's size), at the median and
    // at the fastest start of each.
    auto column = [&](const char* name, double Start::*field) {
        std::vector<double> values;
        for (const Start& start : starts[name]) {
            values.push_back(start.*field);
        }
        return values;
    };
    for (const auto& [floorName, prefix] : std::vector<std::pair<const char*, std::string>>{
             {"hello", "startup_ratio_"}, {"hello_window_size", "startup_ratio_to_sized_"}}) {
        for (const auto& [what, field] : fields) {
            const std::vector<double> mine = column("quillbrook", field);
            const std::vector<double> floors = column(floorName, field);
            figure(prefix + what + "_p50", percentile(mine, 50) / percentile(floors, 50), "x");
            figure(prefix + what + "_min", percentile(mine, 0) / percentile(floors, 0), "x");
        }
    }

    // Memory, three starts of each, the medians.
    std::map<std::string, std::vector<double>> open;
    std::map<std::string, std::vector<double>> closed;
    for (int round = 0; round < 3; ++round) {
        for (Contestant& contestant : contestants) {
            Start times;
            auto child = contestant.start(desktop, times);
            open[contestant.name()].push_back(settledResidentMiB(desktop, *child));
            desktop.screen().close(desktop.screen().window);
            if (!desktop.runUntil([&] { return desktop.screen().unmapped.has_value(); },
                                  milliseconds(5000))) {
                throw std::runtime_error(contestant.name() + ": the window stays when closed");
            }
            closed[contestant.name()].push_back(settledResidentMiB(desktop, *child));
            contestant.stop(desktop, std::move(child));
        }
    }
    for (const Contestant& contestant : contestants) {
        figure("resident_memory_" + contestant.name() + "_window_open",
               percentile(open[contestant.name()], 50), "MiB");
        figure("resident_memory_" + contestant.name() + "_window_closed",
               percentile(closed[contestant.name()], 50), "MiB");
    }
    for (const char* floorName : {"hello", "hello_window_size"}) {
        const std::string suffix = floorName == std::string("hello") ? "" : "_to_sized";
        figure("resident_memory_ratio_window_open" + suffix,
               percentile(open["quillbrook"], 50) / percentile(open[floorName], 50), "x");
        figure("resident_memory_ratio_window_closed" + suffix,
               percentile(closed["quillbrook"], 50) / percentile(closed[floorName], 50), "x");
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const std::string program = argc > 1 ? argv[1] : QB_QUILLBROOK;
    const std::string floor = argc > 2 ? argv[2] : QB_E2E_BARE_WINDOW;
    try {
        return run(program, floor);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "qb_e2e_bench_startup: %s\n", error.what());
        return 1;
    }
}
