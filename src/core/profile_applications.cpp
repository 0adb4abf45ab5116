// SPDX-License-Identifier: GPL-3.0-or-later
#include "profile_applications.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>

#include <nlohmann/json.hpp>

#include "json_fields.h"

namespace qb {

namespace {

// Works out which profile goes with the application in front, and stores the bindings that decide
// it. resolveActiveProfile hands the frontmost application to profileForApplication, which tries
// ApplicationIdentity::matches on the profiles' bindings, and falls back to the chosen id when
// none fits. The two JSON functions share the key below. No state is kept between calls.
constexpr const char* applicationsKey = "applications";
constexpr std::string_view desktopSuffix = ".desktop";

} // namespace

std::string ApplicationIdentity::bindingKey() const {
    return desktopId.empty() ? executable : desktopId;
}

bool ApplicationIdentity::matches(const std::string& binding) const {
    // An unknown desktopId or executable is an empty string, so without this check an empty
    // binding would match such an application.
    if (binding.empty()) {
        return false;
    }
    return binding == desktopId || binding == executable;
}

std::string ApplicationIdentity::displayName() const {
    return name.empty() ? bindingKey() : name;
}

std::string desktopIdFrom(const std::string& appId) {
    // The suffix test makes a second call harmless: "org.example.App" gains ".desktop" once and
    // then stays as it is.
    if (appId.empty() || appId.ends_with(desktopSuffix)) {
        return appId;
    }
    return appId + std::string(desktopSuffix);
}

std::optional<Uuid> profileForApplication(const std::vector<WorkProfile>& profiles,
                                          const ApplicationIdentity& application) {
    // Two profiles can match one application, say one bound to "firefox.desktop" and another to
    // "firefox"; the earlier in the list wins.
    for (const auto& profile : profiles) {
        const bool bound =
            std::any_of(profile.applications.begin(), profile.applications.end(),
                        [&](const std::string& binding) { return application.matches(binding); });
        if (bound) {
            return profile.id;
        }
    }
    return std::nullopt;
}

Uuid resolveActiveProfile(const Uuid& chosen, const std::vector<WorkProfile>& profiles,
                          const std::optional<ApplicationIdentity>& frontmost) {
    if (!frontmost) {
        return chosen;
    }
    return profileForApplication(profiles, *frontmost).value_or(chosen);
}

void writeApplications(nlohmann::json& object, const WorkProfile& profile) {
    if (!profile.applications.empty()) {
        object[applicationsKey] = profile.applications;
    }
}

std::vector<std::string> applicationsFromJson(const nlohmann::json& object) {
    // A value that is not an object also gives an empty list instead of throwing.
    if (!object.is_object() || !object.contains(applicationsKey)) {
        return {};
    }
    const auto& stored = json_fields::member(object, applicationsKey);
    if (!stored.is_array()) {
        throw std::invalid_argument("applications: not an array");
    }
    std::vector<std::string> applications;
    applications.reserve(stored.size());
    for (const auto& binding : stored) {
        applications.push_back(json_fields::text(binding, applicationsKey));
    }
    return applications;
}

} // namespace qb
