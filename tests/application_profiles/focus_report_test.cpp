// SPDX-License-Identifier: GPL-3.0-or-later
// The application id of a compositor's focus report as the program takes it: a desktop file id
// or nothing. The id comes from whatever the focused window told its compositor.
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "focus_tracker.h"

namespace qb {
namespace {

TEST(FocusReport, TheApplicationIdAsDesktopId) {
    const std::string longest = std::string(247, 'a') + ".desktop";
    struct Case {
        std::string appId;
        std::string desktopId;
    };
    const Case cases[] = {
        // KWin's desktopFileName, usually without the suffix; GNOME's app ids with it.
        {"org.kde.konsole", "org.kde.konsole.desktop"},
        {"org.gnome.Terminal.desktop", "org.gnome.Terminal.desktop"},
        {"firefox-esr", "firefox-esr.desktop"},
        {"kde4-kate_2.desktop", "kde4-kate_2.desktop"},
        {longest, longest},
        {std::string(255, 'a'), std::string(255, 'a') + ".desktop"},
        // None of these can be a desktop file id: absent.
        {"", ""},
        {std::string(256, 'a'), ""},
        {longest + "x", ""},
        {"window:42", ""},
        {".hidden", ""},
        {".desktop", ""},
        {"../../etc/passwd", ""},
        {"applications/org.gnome.Terminal.desktop", ""},
        {"org gnome", ""},
        {"org.gnome.Terminal\n", ""},
        {std::string("org.gnome\0Terminal", 18), ""},
        {"caf\xc3\xa9", ""},
        {"$(reboot)", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(reportedDesktopId(c.appId), c.desktopId) << '"' << c.appId << '"';
    }
}

} // namespace
} // namespace qb
