// SPDX-License-Identifier: GPL-3.0-or-later
#include "keyboard_layout.h"

#include <array>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include <sys/stat.h>
#include <xkbcommon/xkbcommon.h>

#include "keyboard_sources.h"
#include "keycodes.h"
#include "x11_session.h"

namespace qb {

namespace {

// X11 and Wayland number keys as the kernel's evdev code plus 8.
constexpr xkb_keycode_t evdevOffset = 8;
// XKB keeps at most four layouts in one keymap.
constexpr std::size_t maxXkbLayouts = 4;

struct ContextDeleter {
    void operator()(xkb_context* context) const { xkb_context_unref(context); }
};
struct KeymapDeleter {
    void operator()(xkb_keymap* keymap) const { xkb_keymap_unref(keymap); }
};

// Keeps one slot per layout even when the field is empty, because XKB pairs layouts and variants
// by position: variants "nodeadkeys" and "" give "nodeadkeys,". A single layout without a variant
// gives an empty string, which QBLettersOfLayouts passes on as null.
std::string joined(const std::vector<XkbLayout>& layouts, std::string XkbLayout::*field) {
    std::string text;
    for (std::size_t i = 0; i < layouts.size(); ++i) {
        if (i > 0) {
            text += ',';
        }
        text += layouts[i].*field;
    }
    return text;
}

class DefaultKeyboardSource final : public detail::KeyboardSource {
public:
    explicit DefaultKeyboardSource(std::string path) : path_(std::move(path)) {}

    std::optional<LetterKeys> letters() override {
        struct stat info {};
        // The parsed layouts stay cached when the file is absent, and serve again if it comes back
        // with the same time and size.
        if (stat(path_.c_str(), &info) != 0) {
            return std::nullopt;
        }
        // Re-read only when the file changed: this runs on every key action.
        if (!layouts_ || info.st_mtim.tv_sec != changed_.tv_sec ||
            info.st_mtim.tv_nsec != changed_.tv_nsec || info.st_size != size_) {
            // The stamp comes from the stat made before the read, so a write that lands in between
            // leaves an older stamp here and the next call reads the file again.
            changed_ = info.st_mtim;
            size_ = info.st_size;
            std::ifstream file(path_);
            std::stringstream text;
            text << file.rdbuf();
            layouts_ = layoutsFromDefaultKeyboard(text.str());
        }
        // The file was read but gave no layouts. That answer is cached too, so such a file is not
        // parsed again on every key action.
        if (!*layouts_) {
            return std::nullopt;
        }
        return compiler_.letters(**layouts_);
    }

private:
    std::string path_;
    timespec changed_{};
    off_t size_ = -1;
    // The outer optional is empty until the first read; the inner one is empty when the text held
    // no usable layouts.
    std::optional<std::optional<KeyboardLayouts>> layouts_;
    detail::LayoutCompiler compiler_;
};

// The sources to ask, in order, for the session that runs.
std::vector<std::unique_ptr<detail::KeyboardSource>> sessionSources() {
    std::vector<std::unique_ptr<detail::KeyboardSource>> sources;
    if (!detail::waylandSession()) {
        if (auto x11 = detail::x11KeyboardSource()) {
            sources.push_back(std::move(x11));
        }
    } else {
        if (detail::currentDesktopIs("KDE")) {
            sources.push_back(detail::kdeKeyboardSource());
        } else if (detail::currentDesktopIs("GNOME")) {
            if (auto gnome = detail::gnomeKeyboardSource()) {
                sources.push_back(std::move(gnome));
            }
        }
    }
    // Last in every session, so the file is consulted only when the desktop's own source is absent
    // or has no answer.
    sources.push_back(detail::defaultKeyboardSource("/etc/default/keyboard"));
    return sources;
}

} // namespace

// Starts from the US positions and overwrites a letter at its first hit, so one found in no layout
// keeps its US key. The active layout is walked over all its keys before any other, which is what
// gives it precedence.
LetterKeys lettersOfKeymap(xkb_keymap* keymap, unsigned active) {
    LetterKeys letters = LetterKeys::usPositions();
    std::array<bool, 26> found{};
    const xkb_layout_index_t layouts = xkb_keymap_num_layouts(keymap);
    std::vector<xkb_layout_index_t> order;
    // An `active` beyond the keymap's layouts is not put first; the loop below then adds every
    // layout in keymap order.
    if (active < layouts) {
        order.push_back(active);
    }
    for (xkb_layout_index_t layout = 0; layout < layouts; ++layout) {
        if (layout != active) {
            order.push_back(layout);
        }
    }
    const xkb_keycode_t first = xkb_keymap_min_keycode(keymap);
    const xkb_keycode_t last = xkb_keymap_max_keycode(keymap);
    for (const xkb_layout_index_t layout : order) {
        // Starting at keycode 9 or above keeps the subtraction of the offset from wrapping and
        // skips evdev code 0, which is no real key.
        for (xkb_keycode_t keycode = std::max(first, evdevOffset + 1); keycode <= last; ++keycode) {
            const xkb_layout_index_t ofKey = xkb_keymap_num_layouts_for_key(keymap, keycode);
            // A larger code would be cut short by the 16-bit cast below and name another key.
            if (ofKey == 0 || keycode - evdevOffset > 0xFFFF) {
                continue;
            }
            // A key with fewer layouts than the keymap (the space bar) serves every layout with
            // its own, as XKB wraps the group.
            const xkb_layout_index_t keyLayout = layout < ofKey ? layout : layout % ofKey;
            const xkb_keysym_t* symbols = nullptr;
            // Level 0 is the key without modifiers. Keys that give no symbol or several there are
            // passed over, since one press must type exactly one letter.
            if (xkb_keymap_key_get_syms_by_level(keymap, keycode, keyLayout, 0, &symbols) != 1) {
                continue;
            }
            const std::uint32_t character = xkb_keysym_to_utf32(symbols[0]);
            if (character < 'a' || character > 'z') {
                continue;
            }
            // Keycode 38 typing 'a', for example, gives index 0 and evdev key 30.
            const auto index = static_cast<std::size_t>(character - 'a');
            const auto evdevKey = static_cast<std::uint16_t>(keycode - evdevOffset);
            // Only keys the program's virtual keyboard has can be pressed.
            if (!found.at(index) && macKeyForEvdev(evdevKey)) {
                // Set only for a key that can be pressed: a letter met on an unsupported key stays
                // open for a later key or layout.
                found.at(index) = true;
                letters.set(static_cast<char>(character), evdevKey);
            }
        }
    }
    return letters;
}

std::optional<LetterKeys> QBLettersOfLayouts(const KeyboardLayouts& layouts) {
    // Built once and kept for the life of the process; if creation fails, every later call returns
    // nothing as well. The flag keeps the XKB_DEFAULT_* variables from filling in names left null
    // below.
    static const std::unique_ptr<xkb_context, ContextDeleter> context(
        xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES));
    if (!context) {
        return std::nullopt;
    }
    // An unknown name is an answer (nothing), not a message for the user's terminal.
    xkb_context_set_log_level(context.get(), XKB_LOG_LEVEL_CRITICAL);
    // The active layout goes first, so it is the keymap's group 0, then the others as far as
    // XKB holds them: they only serve letters the active one lacks.
    std::vector<XkbLayout> ordered;
    if (layouts.active < layouts.layouts.size()) {
        ordered.push_back(layouts.layouts[layouts.active]);
    }
    // With five layouts and `active` 4, the order becomes 4, 0, 1, 2 and layout 3 is dropped.
    for (std::size_t i = 0; i < layouts.layouts.size() && ordered.size() < maxXkbLayouts; ++i) {
        if (i != layouts.active) {
            ordered.push_back(layouts.layouts[i]);
        }
    }
    const std::string layoutNames = joined(ordered, &XkbLayout::layout);
    const std::string variantNames = joined(ordered, &XkbLayout::variant);
    // These pointers borrow from `layouts` and the two joined strings, which must stay alive and
    // unchanged until the keymap is compiled. Null asks xkbcommon for its default.
    const xkb_rule_names names{
        layouts.rules.empty() ? nullptr : layouts.rules.c_str(),
        layouts.model.empty() ? nullptr : layouts.model.c_str(),
        layoutNames.empty() ? nullptr : layoutNames.c_str(),
        variantNames.empty() ? nullptr : variantNames.c_str(),
        layouts.options.empty() ? nullptr : layouts.options.c_str(),
    };
    const std::unique_ptr<xkb_keymap, KeymapDeleter> keymap(
        xkb_keymap_new_from_names(context.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS));
    if (!keymap) {
        return std::nullopt;
    }
    // Group 0 because the active layout was moved to the front above, whatever its index in
    // `layouts`.
    return lettersOfKeymap(keymap.get(), 0);
}

namespace detail {

std::optional<LetterKeys> LayoutCompiler::letters(const KeyboardLayouts& layouts) {
    // A failed compilation is remembered like a success, so an unknown layout name costs one
    // attempt until the layouts change.
    if (!last_ || *last_ != layouts) {
        last_ = layouts;
        lastLetters_ = QBLettersOfLayouts(layouts);
    }
    return lastLetters_;
}

std::unique_ptr<KeyboardSource> defaultKeyboardSource(std::string path) {
    return std::make_unique<DefaultKeyboardSource>(std::move(path));
}

} // namespace detail

LetterKeys QBActiveLetterKeys() {
    // The choice of sources is fixed at the first call; layout changes are noticed inside each
    // source's letters(), which is asked anew every time.
    static const std::vector<std::unique_ptr<detail::KeyboardSource>> sources = sessionSources();
    for (const auto& source : sources) {
        if (auto letters = source->letters()) {
            return *letters;
        }
    }
    return LetterKeys::usPositions();
}

} // namespace qb
