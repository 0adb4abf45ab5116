// SPDX-License-Identifier: GPL-3.0-or-later
// The longest main-thread step over the largest stored files, printed (a benchmark: figures,
// no limits asserted). For each file: the start (the settings file opened and the profile store
// built over it, as the program's first use does), a slot change (one setAction, which writes the
// whole state back), a profile change, and the profile menu rebuilt as the window's refresh
// rebuilds it (cleared, one item per profile, the active one chosen). Each step is timed three
// times; the slowest time counts.
//
//   quillbrook_store_benchmark [scale]   scale 1 (default) is the full size
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include "profile_store.h"
#include "settings_store.h"
#include "stored_profile_name.h"

namespace {

using Clock = std::chrono::steady_clock;

double slowestMs(int runs, const std::function<void()>& step) {
    double slowest = 0;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        step();
        slowest = std::max(slowest,
                           std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return slowest;
}

nlohmann::json profile(int index, const std::string& name) {
    char id[37];
    std::snprintf(id, sizeof id, "00000000-0000-4000-8000-%012d", index);
    return {{"id", id},
            {"name", name},
            {"actions", {1, 2, 3, 14, 5, 6, 7, 8}},
            {"shortcuts",
             {nullptr,
              nullptr,
              nullptr,
              {{"keyCode", 11}, {"flags", 1048576}, {"label", "⌘B"}},
              nullptr,
              nullptr,
              nullptr,
              nullptr}}};
}

struct StoredFile {
    const char* name;
    std::string list;
};

// The menu rebuilt the way Controller::refreshProfileUI rebuilds it.
void rebuildMenu(QComboBox& menu, const qb::ProfileStore& store) {
    menu.clear();
    const auto& all = store.profiles();
    for (const auto& item : all) {
        menu.addItem(QString::fromStdString(item.name), QString::fromStdString(item.id.text()));
    }
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i].id == store.activeID()) {
            menu.setCurrentIndex(static_cast<int>(i));
            break;
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const auto scale = static_cast<std::size_t>(argc > 1 ? std::max(1, std::atoi(argv[1])) : 1);

    std::vector<StoredFile> files;
    {
        auto many = nlohmann::json::array();
        for (int i = 0; i < static_cast<int>(50000 / scale); ++i) {
            many.push_back(profile(i, "Profile number " + std::to_string(i)));
        }
        files.push_back({"50,000 profiles", many.dump()});
    }
    files.push_back(
        {"one profile named with 1 MB",
         nlohmann::json::array({profile(1, std::string((1 << 20) / scale, 'x'))}).dump()});
    {
        auto longNames = nlohmann::json::array();
        for (int i = 0; i < static_cast<int>(1000 / scale); ++i) {
            longNames.push_back(profile(i, std::string(10000, 'n')));
        }
        files.push_back({"1,000 profiles named with 10 KB each", longNames.dump()});
    }
    {
        // As large as a fuzz input may be (64 KB): the files the fuzz targets can make.
        auto list = nlohmann::json::array();
        while (list.dump().size() < 65536 - 400) {
            list.push_back(profile(static_cast<int>(list.size()), "Fuzz-sized"));
        }
        files.push_back({"64 KB of profiles (largest fuzz input)", list.dump()});
    }
    files.push_back({"a list nested 64 KB deep (unusable)",
                     std::string(32768 / scale, '[') + std::string(32768 / scale, ']')});

    std::printf("%-40s %10s %10s %10s %10s %10s\n", "stored file", "size MB", "start ms", "slot ms",
                "profile ms", "menu ms");
    double longest = 0;
    for (const auto& file : files) {
        QTemporaryDir home;
        const QString path = home.filePath(QStringLiteral("Quillbrook.conf"));
        double start = 0;
        double slot = 0;
        double select = 0;
        double menuRebuild = 0;
        for (int run = 0; run < 3; ++run) {
            QFile::remove(path);
            qb::SettingsStore(path).writeBytes(qb::storeKey::profiles, file.list);
            std::unique_ptr<qb::SettingsStore> settings;
            std::unique_ptr<qb::ProfileStore> store;
            start = std::max(start, slowestMs(1, [&] {
                                 settings = std::make_unique<qb::SettingsStore>(path);
                                 store = std::make_unique<qb::ProfileStore>(
                                     *settings, "Default", qb::limitStoredProfileName);
                             }));
            slot = std::max(slot, slowestMs(1, [&] { store->setAction(run + 1, 4); }));
            select =
                std::max(select, slowestMs(1, [&] { store->select(store->profiles().back().id); }));
            QComboBox menu;
            menuRebuild = std::max(menuRebuild, slowestMs(1, [&] { rebuildMenu(menu, *store); }));
        }
        const double size = static_cast<double>(QFileInfo(path).size()) / (1 << 20);
        std::printf("%-40s %10.2f %10.1f %10.1f %10.1f %10.1f\n", file.name, size, start, slot,
                    select, menuRebuild);
        longest = std::max({longest, start, slot, select, menuRebuild});
    }
    std::printf("longest main-thread step: %.1f ms\n", longest);
    return 0;
}
