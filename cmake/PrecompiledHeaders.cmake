# Precompiled headers for the headers that dominate compile time: Qt's widgets and
# nlohmann-json in the program's libraries, GoogleTest with them in the tests. Each Qt
# translation unit spends most of its time parsing the same Qt headers; a precompiled copy
# makes that once per target (or once for a group of test targets, see
# qb_reuse_precompiled_headers). QB_PRECOMPILED_HEADERS=OFF builds without them, which also
# shows a source that forgets an include the precompiled headers happen to provide.
option(QB_PRECOMPILED_HEADERS "Precompile the Qt, JSON and GoogleTest headers" ON)

set(QB_PCH_STD <algorithm> <chrono> <cstdint> <functional> <map> <memory> <optional> <string>
    <string_view> <utility> <vector>)
set(QB_PCH_JSON <nlohmann/json.hpp>)
set(QB_PCH_QT_WIDGETS <QApplication> <QCheckBox> <QComboBox> <QDialog> <QDir> <QFileInfo>
    <QHBoxLayout> <QLabel> <QLineEdit> <QMenu> <QObject> <QPushButton> <QSettings> <QString>
    <QTimer> <QVBoxLayout> <QWidget>)
set(QB_PCH_GTEST <gtest/gtest.h>)
set(QB_PCH_QT_TEST <QTest>)

# qb_precompile_headers(<target> <set>...): sets are STD, JSON, QT_WIDGETS, GTEST and QT_TEST.
function(qb_precompile_headers target)
    if(NOT QB_PRECOMPILED_HEADERS)
        return()
    endif()
    set(headers)
    foreach(set IN LISTS ARGN)
        list(APPEND headers ${QB_PCH_${set}})
    endforeach()
    target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# qb_reuse_precompiled_headers(<target> <from>): <target> uses <from>'s precompiled headers.
# Both must be compiled alike (the same libraries linked, so the same flags and definitions).
function(qb_reuse_precompiled_headers target from)
    if(QB_PRECOMPILED_HEADERS)
        target_precompile_headers(${target} REUSE_FROM ${from})
    endif()
endfunction()
