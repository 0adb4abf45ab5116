// SPDX-License-Identifier: GPL-3.0-or-later
// The GNOME source of the keyboard layout: the input sources GNOME Shell applies, read through
// GSettings. Reading is a lookup in dconf's mapped database, which dconf marks stale itself when
// another process writes, so every action sees the present source without a watch.
// GIO is opened the first time a GNOME session asks for the layout: linked in, it and the
// libraries it brings (GObject, libmount, libblkid, libselinux, libffi) would cost every other
// session over a MiB of resident memory for relocations and start-up code it never runs.
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <dlfcn.h>

// GLib names its structure fields `signals`, which Qt's keyword macros would rewrite.
#undef signals
#include <gio/gio.h>

#include "keyboard_sources.h"

namespace qb::detail {

namespace {

constexpr const char* inputSourcesSchema = "org.gnome.desktop.input-sources";

// The GIO, GObject and GLib functions this source calls, found in GIO once it is open (its
// dependencies answer for GObject and GLib). The library stays loaded: GObject's types cannot
// be unloaded.
struct Gio {
#define QB_GIO_FUNCTION(name) decltype(&::name) name = nullptr;
#define QB_GIO_FUNCTIONS(F)                                                                        \
    F(g_settings_schema_source_get_default)                                                        \
    F(g_settings_schema_source_lookup)                                                             \
    F(g_settings_schema_has_key)                                                                   \
    F(g_settings_schema_unref)                                                                     \
    F(g_settings_new)                                                                              \
    F(g_settings_get_value)                                                                        \
    F(g_settings_get_strv)                                                                         \
    F(g_settings_get_uint)                                                                         \
    F(g_object_unref)                                                                              \
    F(g_variant_iter_init)                                                                         \
    F(g_variant_iter_next)                                                                         \
    F(g_variant_unref)                                                                             \
    F(g_strfreev)
    QB_GIO_FUNCTIONS(QB_GIO_FUNCTION)
#undef QB_GIO_FUNCTION
};

// Every function, or nothing when GIO is not installed or lacks one.
const Gio* gio() {
    static const std::optional<Gio> loaded = []() -> std::optional<Gio> {
        void* library = ::dlopen("libgio-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            return std::nullopt;
        }
        Gio functions;
        bool complete = true;
#define QB_GIO_FIND(name)                                                                          \
    functions.name = reinterpret_cast<decltype(functions.name)>(::dlsym(library, #name));          \
    complete = complete && functions.name != nullptr;
        QB_GIO_FUNCTIONS(QB_GIO_FIND)
#undef QB_GIO_FIND
        if (!complete) {
            return std::nullopt;
        }
        return functions;
    }();
    return loaded ? &*loaded : nullptr;
}
#undef QB_GIO_FUNCTIONS

using Pairs = std::vector<std::pair<std::string, std::string>>;

Pairs readPairs(const Gio& g, GSettings* settings, const char* key) {
    Pairs pairs;
    GVariant* value = g.g_settings_get_value(settings, key);
    GVariantIter iter;
    g.g_variant_iter_init(&iter, value);
    const gchar* type = nullptr;
    const gchar* id = nullptr;
    while (g.g_variant_iter_next(&iter, "(&s&s)", &type, &id)) {
        pairs.emplace_back(type, id);
    }
    g.g_variant_unref(value);
    return pairs;
}

class GnomeKeyboardSource final : public KeyboardSource {
public:
    GnomeKeyboardSource(const Gio& g, GSettings* settings, bool hasMru, bool hasCurrent)
        : g_(g), settings_(settings), hasMru_(hasMru), hasCurrent_(hasCurrent) {}
    GnomeKeyboardSource(const GnomeKeyboardSource&) = delete;
    GnomeKeyboardSource& operator=(const GnomeKeyboardSource&) = delete;
    ~GnomeKeyboardSource() override { g_.g_object_unref(settings_); }

    std::optional<LetterKeys> letters() override {
        std::vector<std::string> options;
        gchar** strv = g_.g_settings_get_strv(settings_, "xkb-options");
        for (gchar** option = strv; option != nullptr && *option != nullptr; ++option) {
            options.emplace_back(*option);
        }
        g_.g_strfreev(strv);
        const std::optional<KeyboardLayouts> layouts = layoutsFromInputSources(
            readPairs(g_, settings_, "sources"),
            hasMru_ ? readPairs(g_, settings_, "mru-sources") : Pairs{},
            hasCurrent_ ? g_.g_settings_get_uint(settings_, "current") : 0, options);
        if (!layouts) {
            return std::nullopt;
        }
        return compiler_.letters(*layouts);
    }

private:
    const Gio& g_;
    GSettings* settings_;
    bool hasMru_;
    bool hasCurrent_;
    LayoutCompiler compiler_;
};

} // namespace

std::unique_ptr<KeyboardSource> gnomeKeyboardSource() {
    const Gio* g = gio();
    if (g == nullptr) {
        return nullptr;
    }
    // GSettings aborts the process for a schema it does not know: ask the source first.
    GSettingsSchemaSource* schemas = g->g_settings_schema_source_get_default();
    GSettingsSchema* schema =
        schemas == nullptr ? nullptr
                           : g->g_settings_schema_source_lookup(schemas, inputSourcesSchema, TRUE);
    if (schema == nullptr) {
        return nullptr;
    }
    const bool hasSources = g->g_settings_schema_has_key(schema, "sources") != 0 &&
                            g->g_settings_schema_has_key(schema, "xkb-options") != 0;
    const bool hasMru = g->g_settings_schema_has_key(schema, "mru-sources") != 0;
    const bool hasCurrent = g->g_settings_schema_has_key(schema, "current") != 0;
    g->g_settings_schema_unref(schema);
    if (!hasSources) {
        return nullptr;
    }
    return std::make_unique<GnomeKeyboardSource>(*g, g->g_settings_new(inputSourcesSchema), hasMru,
                                                 hasCurrent);
}

} // namespace qb::detail
