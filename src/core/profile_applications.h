// SPDX-License-Identifier: GPL-3.0-or-later
// Profiles bound to applications: while a bound application is in front its profile is the
// active one, otherwise the profile the user chose. An application is named by its desktop id
// ("org.mozilla.firefox.desktop") where the desktop knows one, else by its executable's name
// ("firefox"); desktop ids always end in ".desktop", so the two kinds never collide.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "profile.h"
#include "uuid.h"

namespace qb {

// What the desktop tells about the application in front. Every part may be unknown (empty).
struct ApplicationIdentity {
    std::optional<std::int32_t> pid;
    std::string desktopId;  // a desktop file id, ".desktop" included
    std::string executable; // the executable's file name, no directory
    std::string name;       // for people: the desktop entry's name, else the window's class

    // The text a binding stores for this application: the desktop id, else the executable.
    [[nodiscard]] std::string bindingKey() const;
    // Whether a stored binding names this application (by either of its names).
    [[nodiscard]] bool matches(const std::string& binding) const;
    // The name to show: `name`, else the binding key.
    [[nodiscard]] std::string displayName() const;
};

// A desktop id in the form bindings store: ".desktop" appended when missing (Wayland app ids
// often come without it); empty stays empty.
std::string desktopIdFrom(const std::string& appId);

// The first profile, in stored order, bound to the application; nothing when none is.
std::optional<Uuid> profileForApplication(const std::vector<WorkProfile>& profiles,
                                          const ApplicationIdentity& application);

// The profile that should be active: the one bound to the frontmost application, else the
// user's choice. Without a frontmost application, the user's choice.
Uuid resolveActiveProfile(const Uuid& chosen, const std::vector<WorkProfile>& profiles,
                          const std::optional<ApplicationIdentity>& frontmost);

// The optional "applications" key of a profile's JSON: written only when the list is not
// empty, so an unbound profile's JSON is what it always was. Reading gives an empty list when
// the key is absent and throws std::invalid_argument when it is not an array of strings.
void writeApplications(nlohmann::json& object, const WorkProfile& profile);
std::vector<std::string> applicationsFromJson(const nlohmann::json& object);

} // namespace qb
