// SPDX-License-Identifier: GPL-3.0-or-later
// The GNOME source of the keyboard layout: the input sources GNOME Shell applies, read through
// GSettings. Reading is a lookup in dconf's mapped database, which dconf marks stale itself when
// another process writes, so every action sees the present source without a watch.
#include <memory>
#include <string>
#include <utility>
#include <vector>

// GLib names its structure fields `signals`, which Qt's keyword macros would rewrite.
#undef signals
#include <gio/gio.h>

#include "keyboard_sources.h"

namespace qb::detail {

namespace {

constexpr const char* inputSourcesSchema = "org.gnome.desktop.input-sources";

using Pairs = std::vector<std::pair<std::string, std::string>>;

Pairs readPairs(GSettings* settings, const char* key) {
    Pairs pairs;
    GVariant* value = g_settings_get_value(settings, key);
    GVariantIter iter;
    g_variant_iter_init(&iter, value);
    const gchar* type = nullptr;
    const gchar* id = nullptr;
    while (g_variant_iter_next(&iter, "(&s&s)", &type, &id)) {
        pairs.emplace_back(type, id);
    }
    g_variant_unref(value);
    return pairs;
}

class GnomeKeyboardSource final : public KeyboardSource {
public:
    GnomeKeyboardSource(GSettings* settings, bool hasMru, bool hasCurrent)
        : settings_(settings), hasMru_(hasMru), hasCurrent_(hasCurrent) {}
    GnomeKeyboardSource(const GnomeKeyboardSource&) = delete;
    GnomeKeyboardSource& operator=(const GnomeKeyboardSource&) = delete;
    ~GnomeKeyboardSource() override { g_object_unref(settings_); }

    std::optional<LetterKeys> letters() override {
        std::vector<std::string> options;
        gchar** strv = g_settings_get_strv(settings_, "xkb-options");
        for (gchar** option = strv; option != nullptr && *option != nullptr; ++option) {
            options.emplace_back(*option);
        }
        g_strfreev(strv);
        const std::optional<KeyboardLayouts> layouts = layoutsFromInputSources(
            readPairs(settings_, "sources"),
            hasMru_ ? readPairs(settings_, "mru-sources") : Pairs{},
            hasCurrent_ ? g_settings_get_uint(settings_, "current") : 0, options);
        if (!layouts) {
            return std::nullopt;
        }
        return compiler_.letters(*layouts);
    }

private:
    GSettings* settings_;
    bool hasMru_;
    bool hasCurrent_;
    LayoutCompiler compiler_;
};

} // namespace

std::unique_ptr<KeyboardSource> gnomeKeyboardSource() {
    // GSettings aborts the process for a schema it does not know: ask the source first.
    GSettingsSchemaSource* schemas = g_settings_schema_source_get_default();
    GSettingsSchema* schema =
        schemas == nullptr ? nullptr
                           : g_settings_schema_source_lookup(schemas, inputSourcesSchema, TRUE);
    if (schema == nullptr) {
        return nullptr;
    }
    const bool hasSources = g_settings_schema_has_key(schema, "sources") != 0 &&
                            g_settings_schema_has_key(schema, "xkb-options") != 0;
    const bool hasMru = g_settings_schema_has_key(schema, "mru-sources") != 0;
    const bool hasCurrent = g_settings_schema_has_key(schema, "current") != 0;
    g_settings_schema_unref(schema);
    if (!hasSources) {
        return nullptr;
    }
    return std::make_unique<GnomeKeyboardSource>(g_settings_new(inputSourcesSchema), hasMru,
                                                 hasCurrent);
}

} // namespace qb::detail
