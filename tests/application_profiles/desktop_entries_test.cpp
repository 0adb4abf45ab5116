// SPDX-License-Identifier: GPL-3.0-or-later
// The installed applications as the per-application dialog lists them: the name in the user's
// language, the locale forms it is looked up under, the format's escapes.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "desktop_entries.h"

namespace qb {
namespace {

namespace fs = std::filesystem;

// Writes small desktop entry files to a scratch directory and checks the application name read
// back for a list of locales, the undoing of escapes, and the locale names taken from the
// environment. ScratchApplications owns the directory from construction to destruction, and its
// read looks there alone, so the applications installed on the machine do not matter. A test has
// to write its file before it reads. The last test changes variables of the whole process and sets
// them again from saved values at the end.
class ScratchApplications {
public:
    ScratchApplications() {
        std::string pattern = (fs::temp_directory_path() / "qb-entries-XXXXXX").string();
        // mkdtemp replaces the six X characters in place, so it needs a writable string and not a
        // literal.
        root_ = ::mkdtemp(pattern.data());
    }
    ~ScratchApplications() {
        std::error_code ignored;
        // The overload with an error code does not throw when removal fails, and an exception
        // leaving a destructor would end the program.
        fs::remove_all(root_, ignored);
    }
    void write(const std::string& id, const std::string& text) const {
        // The temporary stream closes at the end of the statement, so the text is in the file
        // before read is called.
        std::ofstream(root_ / id) << text;
    }
    std::vector<DesktopEntry> read(const std::vector<std::string>& locales) const {
        return readDesktopEntries({root_.string()}, locales);
    }

private:
    fs::path root_;
};

// The Austrian name stands before the plain one and the German name after it, so position cannot
// decide. French appears only under another key and in another group, and must not be picked up.
const char* const kTranslated = "[Desktop Entry]\n"
                                "Type=Application\n"
                                "Name[de_AT]=Rechner (Österreich)\n"
                                "Name=Calculator\n"
                                "Name[de]=Rechner\n"
                                "Name[sr@latin]=Kalkulator\n"
                                "Name[pt_BR]=Calculadora\n"
                                "GenericName[fr]=Calculatrice\n"
                                "[Desktop Action New]\n"
                                "Name[fr]=Nouvelle\n";

TEST(DesktopEntryNames, TheBestTranslationOfTheUsersLocalesWins) {
    ScratchApplications applications;
    applications.write("calc.desktop", kTranslated);
    // The locales are tried in order, then the plain name. For de_CH and de the first has no
    // entry, so de gives "Rechner"; pt_PT and pt do not match pt_BR, so "Calculator" stays.
    const struct {
        std::vector<std::string> locales;
        const char* name;
    } cases[] = {
        {{}, "Calculator"},
        {{"de_AT", "de"}, "Rechner (Österreich)"},
        {{"de_CH", "de"}, "Rechner"},
        {{"pt_PT", "pt"}, "Calculator"},
        {{"pt_BR", "pt"}, "Calculadora"},
        {{"sr_RS@latin", "sr_RS", "sr@latin", "sr"}, "Kalkulator"},
        // Other groups and other keys never name the application.
        {{"fr"}, "Calculator"},
        // An earlier locale beats a later one, wherever each stands in the file.
        {{"pt_BR", "de"}, "Calculadora"},
        {{"de", "pt_BR"}, "Rechner"},
    };
    for (const auto& c : cases) {
        const auto entries = applications.read(c.locales);
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].name, c.name) << ::testing::PrintToString(c.locales);
    }
}

TEST(DesktopEntryNames, EscapesAreUndone) {
    ScratchApplications applications;
    // After C++ has read the literal, the file holds \t, \s, a double backslash, \q and one
    // backslash at the end of the line. The first three are decoded; the unknown \q and the lone
    // last backslash stay as written.
    applications.write("e.desktop", "[Desktop Entry]\nType=Application\n"
                                    "Name=Tab\\tSpace\\sBack\\\\slash\\qEnd\\\n");
    const auto entries = applications.read({});
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "Tab\tSpace Back\\slash\\qEnd\\");
}

TEST(DesktopEntryNames, MessageLocalesFollowLanguageThenTheFirstSetCategory) {
    // The encoding is dropped and the more specific forms come first. LC_ALL goes before
    // LC_MESSAGES and that before LANG, with empty values passed over. In the fourth row LANGUAGE
    // leads and the de it already gave is not repeated for de_DE. C.UTF-8 in LC_ALL gives no
    // names, even with a German LANG.
    const struct {
        const char* language;
        const char* all;
        const char* messages;
        const char* lang;
        std::vector<std::string> names;
    } cases[] = {
        {"", "", "", "de_AT.UTF-8@euro", {"de_AT@euro", "de_AT", "de@euro", "de"}},
        {"", "", "fr_FR.UTF-8", "de_DE.UTF-8", {"fr_FR", "fr"}},
        {"", "pt_BR.UTF-8", "fr_FR.UTF-8", "", {"pt_BR", "pt"}},
        {"es:de_CH", "", "", "de_DE.UTF-8", {"es", "de_CH", "de", "de_DE"}},
        {"", "C.UTF-8", "", "de_DE.UTF-8", {}},
        {"", "", "", "POSIX", {}},
    };
    const char* const variables[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    std::vector<std::string> saved;
    for (const char* variable : variables) {
        const char* value = std::getenv(variable);
        // Copied into a string because setenv below may invalidate the pointer from getenv.
        saved.emplace_back(value != nullptr ? value : "");
    }
    for (const auto& c : cases) {
        const char* values[] = {c.language, c.all, c.messages, c.lang};
        for (int i = 0; i < 4; ++i) {
            ::setenv(variables[i], values[i], 1);
        }
        // A mismatch does not end the test here, so the loop that puts the variables back is still
        // reached.
        EXPECT_EQ(messageLocaleNames(), c.names)
            << c.language << "|" << c.all << "|" << c.messages << "|" << c.lang;
    }
    for (int i = 0; i < 4; ++i) {
        ::setenv(variables[i], saved[static_cast<std::size_t>(i)].c_str(), 1);
    }
}

} // namespace
} // namespace qb
