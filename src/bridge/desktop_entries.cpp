// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop_entries.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <system_error>

namespace qb {

namespace fs = std::filesystem;

namespace {

// Collects the applications described by .desktop files and matches a window's WM_CLASS to one of
// them. installedDesktopEntries compares the directory list and the directories' modification
// times with those of its last read; on a difference readDesktopEntries walks the directories in
// order, has readEntry parse each file and sorts the result by id. messageLocaleNames supplies the
// locales best first, and a locale's position in that list is its rank when translations of a name
// compete. The cache is static and has no lock. desktopEntryForWindowClass searches the list it is
// given and returns a pointer into it, so that list must outlive the result.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// A string value with the format's escapes undone: \s, \n, \t, \r and \\.
std::string unescape(const std::string& value) {
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept.
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        switch (value[++i]) {
        case 's':
            out += ' ';
            break;
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 'r':
            out += '\r';
            break;
        case '\\':
            out += '\\';
            break;
        default:
            // An escape the format does not know keeps its backslash, so \x stays \x.
            out += '\\';
            out += value[i];
        }
    }
    return out;
}

// Appends the forms from most to least specific and skips those already present, so an earlier
// language keeps its better place: with "de" in the list, "de_AT.UTF-8" adds only de_AT, behind
// it.
void addLocaleForms(const std::string& locale, std::vector<std::string>& names) {
    // lang_COUNTRY.ENCODING@MODIFIER: the encoding never takes part in the match.
    std::string rest = locale;
    std::string modifier;
    // The modifier stands behind the encoding, so it is saved first; cutting at the dot would drop
    // it too.
    if (const auto at = rest.find('@'); at != std::string::npos) {
        modifier = rest.substr(at);
        rest.erase(at);
    }
    if (const auto dot = rest.find('.'); dot != std::string::npos) {
        rest.erase(dot);
    }
    if (rest.empty() || rest == "C" || rest == "POSIX") {
        return;
    }
    const auto underscore = rest.find('_');
    // Without an underscore the position is npos and the whole text is the language.
    const std::string language = rest.substr(0, underscore);
    std::vector<std::string> forms;
    if (underscore != std::string::npos) {
        if (!modifier.empty()) {
            forms.push_back(rest + modifier);
        }
        forms.push_back(rest);
    }
    if (!modifier.empty()) {
        forms.push_back(language + modifier);
    }
    forms.push_back(language);
    for (auto& form : forms) {
        if (std::find(names.begin(), names.end(), form) == names.end()) {
            names.push_back(std::move(form));
        }
    }
}

// The [Desktop Entry] group of one file; false when it is no application to show or match.
bool readEntry(const fs::path& file, const std::vector<std::string>& locales, DesktopEntry& entry) {
    std::ifstream in(file);
    if (!in) {
        return false;
    }
    std::string line;
    bool inGroup = false;
    std::string type;
    // Type and Hidden may stand anywhere in the group, so both are judged only after the last
    // line.
    bool hidden = false;
    // The position in `locales` of the translation of Name= kept so far.
    std::size_t nameRank = locales.size();
    while (std::getline(in, line)) {
        // getline leaves the \r of a CRLF line, and with it the group header would not compare
        // equal.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty() || line.front() == '#') {
            continue;
        }
        if (line.front() == '[') {
            // Any other group switches reading off, so a Name= in a later group cannot replace the
            // application's own.
            inGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inGroup) {
            continue;
        }
        const auto equals = line.find('=');
        if (equals == std::string::npos) {
            continue;
        }
        auto key = line.substr(0, equals);
        auto value = line.substr(equals + 1);
        while (!key.empty() && key.back() == ' ') {
            key.pop_back();
        }
        // For a value of blanks only, the search gives npos and the erase empties it.
        value.erase(0, value.find_first_not_of(' '));
        if (key == "Name") {
            // The untranslated name counts only while no translation was taken, so the order of
            // the lines does not matter.
            if (nameRank == locales.size()) {
                entry.name = unescape(value);
            }
        } else if (key.size() > 6 && key.compare(0, 5, "Name[") == 0 && key.back() == ']') {
            // For "Name[de]" the size is 8, so substr(5, 2) gives "de".
            const auto found =
                std::find(locales.begin(), locales.end(), key.substr(5, key.size() - 6));
            const auto rank = static_cast<std::size_t>(found - locales.begin());
            // A smaller rank is a better locale: with de_AT, de wanted, Name[de] has rank 1 and
            // Name[de_AT] with rank 0 replaces it. A locale not asked for gets locales.size(),
            // which is never below nameRank, and is ignored.
            if (rank < nameRank) {
                nameRank = rank;
                entry.name = unescape(value);
            }
        } else if (key == "Icon") {
            entry.icon = value;
        } else if (key == "StartupWMClass") {
            entry.startupWMClass = value;
        } else if (key == "Type") {
            type = value;
        } else if (key == "NoDisplay") {
            entry.listed = value != "true";
        } else if (key == "Hidden") {
            hidden = value == "true";
        }
    }
    // An entry with NoDisplay=true still passes, with listed false, so a window can be matched to
    // it.
    return type == "Application" && !hidden;
}

// A directory that cannot be read gives the default time instead of an exception, so its later
// appearance shows up as a changed time.
fs::file_time_type modified(const std::string& directory) {
    std::error_code error;
    const auto time = fs::last_write_time(directory, error);
    return error ? fs::file_time_type{} : time;
}

} // namespace

std::vector<std::string> messageLocaleNames() {
    std::vector<std::string> names;
    const auto variable = [](const char* name) {
        const char* value = std::getenv(name);
        return std::string(value != nullptr ? value : "");
    };
    std::stringstream languages(variable("LANGUAGE"));
    std::string language;
    // An empty item between two colons adds nothing, since addLocaleForms returns early on it.
    while (std::getline(languages, language, ':')) {
        addLocaleForms(language, names);
    }
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (const std::string value = variable(name); !value.empty()) {
            addLocaleForms(value, names);
            // The first variable set ends the search even when it yields no names: LC_ALL=C hides
            // LANG=de_DE.
            break;
        }
    }
    return names;
}

std::vector<std::string> applicationDirectories() {
    std::vector<std::string> directories;
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    // An empty variable counts as unset here. When HOME is missing or empty as well, no user
    // directory is searched.
    if (dataHome != nullptr && *dataHome != '\0') {
        directories.push_back(std::string(dataHome) + "/applications");
    } else if (home != nullptr && *home != '\0') {
        directories.push_back(std::string(home) + "/.local/share/applications");
    }
    const char* dataDirs = std::getenv("XDG_DATA_DIRS");
    std::stringstream dirs(
        dataDirs != nullptr && *dataDirs != '\0' ? dataDirs : "/usr/local/share:/usr/share");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        // An empty item would turn into "/applications" at the root: "/a::/b" gives just
        // /a/applications and /b/applications.
        if (!dir.empty()) {
            directories.push_back(dir + "/applications");
        }
    }
    return directories;
}

std::vector<DesktopEntry> readDesktopEntries(const std::vector<std::string>& directories,
                                             const std::vector<std::string>& locales) {
    std::vector<DesktopEntry> entries;
    std::set<std::string> seen;
    for (const auto& directory : directories) {
        // Errors are collected here instead of thrown: a directory that does not exist is skipped,
        // and a failed step ends the walk of that directory only.
        std::error_code error;
        fs::recursive_directory_iterator it(directory,
                                            fs::directory_options::skip_permission_denied, error);
        for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
            const fs::path& file = it->path();
            if (file.extension() != ".desktop" || !it->is_regular_file(error)) {
                continue;
            }
            // The id comes from the path below the directory: kde/foo.desktop becomes
            // kde-foo.desktop.
            std::string id = fs::relative(file, directory, error).generic_string();
            std::replace(id.begin(), id.end(), '/', '-');
            // The first directory that has an id decides it, also when its entry is hidden.
            if (error || !seen.insert(id).second) {
                continue;
            }
            DesktopEntry entry;
            entry.id = id;
            if (readEntry(file, locales, entry)) {
                entries.push_back(std::move(entry));
            }
        }
    }
    // Directory walks have no fixed order; sorting by the unique id makes the result, and the
    // first match in it, repeatable.
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.id < b.id; });
    return entries;
}

const std::vector<DesktopEntry>& installedDesktopEntries() {
    // Main thread only, like every desktop question of the program.
    static std::vector<DesktopEntry> cached;
    static std::vector<std::string> cachedDirectories;
    static std::vector<fs::file_time_type> cachedTimes;
    const auto directories = applicationDirectories();
    // The times are taken before the entries are read, so a directory that changes during the read
    // differs from the stored time at the next call.
    std::vector<fs::file_time_type> times;
    times.reserve(directories.size());
    for (const auto& directory : directories) {
        times.push_back(modified(directory));
    }
    if (directories != cachedDirectories || times != cachedTimes || cachedDirectories.empty()) {
        // The vector itself stays, so a reference returned earlier now shows the new entries, but
        // pointers to single entries do not survive this assignment.
        cached = readDesktopEntries(directories, messageLocaleNames());
        cachedDirectories = directories;
        cachedTimes = times;
    }
    return cached;
}

const DesktopEntry* desktopEntryForWindowClass(const std::vector<DesktopEntry>& entries,
                                               const std::string& instance,
                                               const std::string& windowClass) {
    // This pass covers the whole list before ids are tried, so a declared StartupWMClass wins over
    // an id match that sorts earlier. The comparison here respects case.
    for (const auto& entry : entries) {
        if (!entry.startupWMClass.empty() &&
            (entry.startupWMClass == windowClass || entry.startupWMClass == instance)) {
            return &entry;
        }
    }
    const std::string wantedClass = lower(windowClass);
    const std::string wantedInstance = lower(instance);
    for (const auto& entry : entries) {
        // Eight characters are the length of the suffix, which each id from readDesktopEntries has
        // because of its extension test. "Firefox.desktop" becomes "firefox" and so matches the
        // class "Firefox".
        const std::string stem = lower(entry.id.substr(0, entry.id.size() - 8)); // ".desktop"
        if ((!wantedClass.empty() && stem == wantedClass) ||
            (!wantedInstance.empty() && stem == wantedInstance)) {
            return &entry;
        }
    }
    return nullptr;
}

} // namespace qb
