// SPDX-License-Identifier: GPL-3.0-or-later
// The X11 source of the keyboard layout: the core keyboard's keymap and group as the X server's
// XKB holds them (xkbcommon-x11), on a connection of its own that listens for XKB's events.
#include <cstdlib>
#include <memory>

#include <xcb/xcb.h>
// xcb's XKB header names a structure field `explicit`, a keyword of C++.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <QCoreApplication>
#include <QSocketNotifier>

#include "keyboard_layout.h"
#include "keyboard_sources.h"

namespace qb::detail {

namespace {

// Answers which keys type which letters from a keymap held on this side, so most of the work
// happens on change and not per question. Opening selects the XKB events first and loads the
// keymap after, so a change made during the load still leaves an event behind. Draining the events
// only marks the keymap stale or records the new group; letters() then reloads or recomputes what
// those marks call for. The notifier and letters() drain the same queue through the same function.
class X11KeyboardSource final : public KeyboardSource {
public:
    X11KeyboardSource() = default;
    X11KeyboardSource(const X11KeyboardSource&) = delete;
    X11KeyboardSource& operator=(const X11KeyboardSource&) = delete;
    // The notifier goes first because it watches the connection's file descriptor, which
    // xcb_disconnect closes. Each pointer is tested because open() may have stopped at any step.
    ~X11KeyboardSource() override {
        notifier_.reset();
        if (keymap_ != nullptr) {
            xkb_keymap_unref(keymap_);
        }
        if (context_ != nullptr) {
            xkb_context_unref(context_);
        }
        if (connection_ != nullptr) {
            xcb_disconnect(connection_);
        }
    }

    bool open() {
        const char* display = std::getenv("DISPLAY");
        if (display == nullptr || *display == '\0') {
            return false;
        }
        // xcb_connect returns an object even when it fails, so the error has to be asked for, and
        // the destructor disconnects a failed connection too.
        connection_ = xcb_connect(display, nullptr);
        if (xcb_connection_has_error(connection_) != 0) {
            return false;
        }
        // Fills firstEvent_, the number by which readEvents() tells XKB events from the rest.
        if (xkb_x11_setup_xkb_extension(connection_, XKB_X11_MIN_MAJOR_XKB_VERSION,
                                        XKB_X11_MIN_MINOR_XKB_VERSION,
                                        XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr,
                                        &firstEvent_, nullptr) == 0) {
            return false;
        }
        device_ = xkb_x11_get_core_keyboard_device_id(connection_);
        context_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
        if (device_ < 0 || context_ == nullptr || !selectEvents()) {
            return false;
        }
        xkb_context_set_log_level(context_, XKB_LOG_LEVEL_CRITICAL);
        // Events are read as they come, so that a day of layout switches never piles up
        // unread in the server; and once more before each answer, for any that arrived
        // during a reply.
        if (QCoreApplication::instance() != nullptr) {
            notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection_),
                                                          QSocketNotifier::Read);
            // With the notifier as context object the handler ends with it, so it cannot run on a
            // destroyed source.
            QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                             [this] { readEvents(); });
        }
        return loadKeymap();
    }

    std::optional<LetterKeys> letters() override {
        readEvents();
        // An xcb connection that has failed stays failed, so from then on every call ends here.
        if (xcb_connection_has_error(connection_) != 0) {
            return std::nullopt;
        }
        if (stale_ && !loadKeymap()) {
            return std::nullopt;
        }
        // A group switch alone needs no new keymap: going from group 0 to 1 leaves lettersGroup_
        // at 0, which differs from group_, and the letters are worked out again from the keymap
        // already held.
        if (!letters_ || lettersGroup_ != group_) {
            letters_ = lettersOfKeymap(keymap_, group_);
            lettersGroup_ = group_;
        }
        return letters_;
    }

private:
    // A new keymap (setxkbmap, a desktop applying its layouts) and group switches; the
    // modifiers' own state changes, which come with every Shift, are not asked for.
    bool selectEvents() {
        constexpr std::uint16_t events = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY |
                                         XCB_XKB_EVENT_TYPE_MAP_NOTIFY |
                                         XCB_XKB_EVENT_TYPE_STATE_NOTIFY;
        constexpr std::uint16_t mapParts =
            XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS | XCB_XKB_MAP_PART_MODIFIER_MAP |
            XCB_XKB_MAP_PART_EXPLICIT_COMPONENTS | XCB_XKB_MAP_PART_KEY_ACTIONS |
            XCB_XKB_MAP_PART_VIRTUAL_MODS | XCB_XKB_MAP_PART_VIRTUAL_MOD_MAP;
        // The effective group comes from these three parts together, so a change in one of them
        // can change the layout in use.
        constexpr std::uint16_t groupParts = XCB_XKB_STATE_PART_GROUP_BASE |
                                             XCB_XKB_STATE_PART_GROUP_LATCH |
                                             XCB_XKB_STATE_PART_GROUP_LOCK;
        xcb_xkb_select_events_details_t details{};
        details.affectNewKeyboard = XCB_XKB_NKN_DETAIL_KEYCODES;
        details.newKeyboardDetails = XCB_XKB_NKN_DETAIL_KEYCODES;
        details.affectState = groupParts;
        details.stateDetails = groupParts;
        // The map parts travel as arguments of their own, while the other two event kinds take
        // their selection from details. The check waits for the server, so the selection is in
        // force before open() loads the keymap.
        xcb_generic_error_t* error = xcb_request_check(
            connection_, xcb_xkb_select_events_aux_checked(
                             connection_, static_cast<xcb_xkb_device_spec_t>(device_), events, 0, 0,
                             mapParts, mapParts, &details));
        if (error != nullptr) {
            std::free(error);
            return false;
        }
        return true;
    }

    // Builds the new keymap and state completely before letting go of the old keymap. A failure
    // therefore changes no member, and stale_ stays set so that the next letters() tries again.
    bool loadKeymap() {
        xkb_keymap* keymap = xkb_x11_keymap_new_from_device(context_, connection_, device_,
                                                            XKB_KEYMAP_COMPILE_NO_FLAGS);
        if (keymap == nullptr) {
            return false;
        }
        xkb_state* state = xkb_x11_state_new_from_device(keymap, connection_, device_);
        if (state == nullptr) {
            xkb_keymap_unref(keymap);
            return false;
        }
        group_ = xkb_state_serialize_layout(state, XKB_STATE_LAYOUT_EFFECTIVE);
        xkb_state_unref(state);
        if (keymap_ != nullptr) {
            xkb_keymap_unref(keymap_);
        }
        keymap_ = keymap;
        letters_.reset();
        // Cannot hide a change that came during the load: its event is still queued and sets the
        // mark again when read.
        stale_ = false;
        return true;
    }

    void readEvents() {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            // The top bit only marks events sent by another client, so it is masked off: 0xD5 and
            // 0x55 both count as 0x55. XKB uses this one number for all its event kinds.
            if ((event->response_type & 0x7F) == firstEvent_) {
                // Every XKB event carries its kind in the byte after the response type.
                const auto* any = reinterpret_cast<const xcb_xkb_state_notify_event_t*>(event);
                switch (any->xkbType) {
                case XCB_XKB_NEW_KEYBOARD_NOTIFY:
                case XCB_XKB_MAP_NOTIFY:
                    // Only a mark, so a burst of notifications costs one reload, at the next
                    // question.
                    stale_ = true;
                    break;
                case XCB_XKB_STATE_NOTIFY:
                    group_ = any->group;
                    break;
                default:
                    break;
                }
            }
            std::free(event);
        }
    }

    xcb_connection_t* connection_ = nullptr;
    xkb_context* context_ = nullptr;
    xkb_keymap* keymap_ = nullptr;
    std::int32_t device_ = -1;
    std::uint8_t firstEvent_ = 0;
    xkb_layout_index_t group_ = 0;
    // Set by a keymap event, cleared only by a successful load.
    bool stale_ = false;
    std::optional<LetterKeys> letters_;
    xkb_layout_index_t lettersGroup_ = 0;
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace

// When open() fails, the source's destructor releases whatever it had acquired.
std::unique_ptr<KeyboardSource> x11KeyboardSource() {
    auto source = std::make_unique<X11KeyboardSource>();
    if (!source->open()) {
        return nullptr;
    }
    return source;
}

} // namespace qb::detail
