# One way to build and register each kind of test, for every behaviour folder. Each function
# gives its tests the kind's label; the folder adds its own.
#
#   qb_unit_tests(<target> <source>...)     GoogleTest over the platform-free core, no Qt:
#                                           unit.<Suite>.<Case>, label unit
#   qb_cli_test(<target> NAME <test> [ENV <VAR=VALUE>...])
#                                           Qt Test over the application's parts, <target>.cpp:
#                                           label cli
#   qb_app_gtest(<name>), qb_app_qttest(<name>)
#                                           the real Controller, window and dialogs on Qt's
#                                           offscreen platform over the recording platform,
#                                           <name>.cpp, GoogleTest or Qt Test: app_<name>,
#                                           label app
#   qb_bridge_tests(<target> <source>...)   GoogleTest over the Linux layer on the host:
#                                           bridge.<Suite>.<Case>, label bridge
#
# The VM tests use qb_add_vm_test (cmake/VmTest.cmake), with LABELS for their kind.
include(GoogleTest)
find_package(Qt6 REQUIRED COMPONENTS Test)

# Built with what the core's tests share (tests/support/core), and its precompiled headers.
function(qb_unit_tests target)
    add_executable(${target} ${ARGN})
    target_link_libraries(${target} PRIVATE qb_core_test_support)
    qb_reuse_precompiled_headers(${target} qb_core_test_support)
    qb_set_warnings(${target})
    gtest_discover_tests(${target} TEST_PREFIX "unit." DISCOVERY_TIMEOUT 60
                         PROPERTIES LABELS unit)
endfunction()

# No test may touch the real user's settings: every one gets a config home of its own.
function(qb_cli_environment test)
    set(home ${CMAKE_CURRENT_BINARY_DIR}/config-home/${test})
    file(MAKE_DIRECTORY ${home})
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT "XDG_CONFIG_HOME=${home}"
                 "QT_QPA_PLATFORM=offscreen" ${ARGN})
    set_property(TEST ${test} APPEND PROPERTY LABELS cli)
endfunction()

# The parts under test come from the application library as the program builds them: compiled
# once, and only their objects are linked in.
function(qb_cli_test target)
    cmake_parse_arguments(PARSE_ARGV 1 CLI "" "NAME" "ENV")
    if(NOT CLI_NAME)
        message(FATAL_ERROR "qb_cli_test(${target}) needs NAME")
    endif()
    add_executable(${target} ${target}.cpp)
    target_link_libraries(${target} PRIVATE quillbrook_app Qt6::Test)
    target_compile_definitions(${target} PRIVATE QB_TEST_DATA_DIR="${QB_DATA_BUILD_DIR}")
    set_target_properties(${target} PROPERTIES AUTOMOC ON
                          RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    qb_set_warnings(${target})
    add_test(NAME ${CLI_NAME} COMMAND ${target})
    qb_cli_environment(${CLI_NAME} ${CLI_ENV})
endfunction()

# Offscreen screens of a given size ("1366x768"); the default one is a desktop monitor, on
# which the whole window fits.
function(qb_offscreen_platform variable size)
    string(REPLACE "x" ";" extent ${size})
    list(GET extent 0 width)
    list(GET extent 1 height)
    set(file ${CMAKE_CURRENT_BINARY_DIR}/screens/${size}.json)
    file(WRITE ${file}
        "{\"screens\": [{\"name\": \"screen\", \"width\": ${width}, \"height\": ${height}}]}\n")
    set(${variable} "offscreen:configfile=${file}" PARENT_SCOPE)
endfunction()
qb_offscreen_platform(QB_OFFSCREEN_DESKTOP 1920x1200)

# Translations and icons come from the build tree's data directory.
set(QB_APP_TEST_DATA)
foreach(target quillbrook_translations quillbrook_icons)
    if(TARGET ${target})
        list(APPEND QB_APP_TEST_DATA ${target})
    endif()
endforeach()

# Each application test gets its own configuration and runtime directories so nothing touches
# the user's.
function(qb_app_test_environment test)
    set(scratch ${CMAKE_CURRENT_BINARY_DIR}/home/${test})
    file(MAKE_DIRECTORY ${scratch}/config ${scratch}/runtime)
    file(CHMOD ${scratch}/runtime DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
    set_tests_properties(${test} PROPERTIES ENVIRONMENT
        "QT_QPA_PLATFORM=${QB_OFFSCREEN_DESKTOP};XDG_CONFIG_HOME=${scratch}/config;XDG_RUNTIME_DIR=${scratch}/runtime;${ARGN}")
    set_property(TEST ${test} APPEND PROPERTY LABELS app)
endfunction()

# main() for the application tests' GoogleTest cases, and the holder of the precompiled Qt,
# JSON and GoogleTest headers that every application test of the calling folder reuses (they
# all link what the holder links). One per folder: Qt Test defines QT_TESTCASE_SOURCEDIR and
# QT_TESTCASE_BUILDDIR after the directory, and headers precompiled with other values cannot
# be used. Sets <variable> to the holder.
function(qb_app_gtest_main variable)
    get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
    set(holder qb_app_gtest_main_${folder})
    if(NOT TARGET ${holder})
        add_library(${holder} STATIC ${PROJECT_SOURCE_DIR}/tests/support/controller/gtest_main.cpp)
        target_link_libraries(${holder} PUBLIC qb_app_test_support GTest::gtest Qt6::Test)
        qb_set_warnings(${holder})
        qb_precompile_headers(${holder} STD JSON QT_WIDGETS GTEST QT_TEST)
    endif()
    set(${variable} ${holder} PARENT_SCOPE)
endfunction()

# qb_app_test_target(<target>): links the controller's test support (tests/support/controller),
# reuses the folder's precompiled headers and waits for the data it loads.
function(qb_app_test_target target)
    qb_app_gtest_main(holder)
    target_link_libraries(${target} PRIVATE qb_app_test_support GTest::gtest Qt6::Test)
    qb_reuse_precompiled_headers(${target} ${holder})
    qb_set_warnings(${target})
    if(QB_APP_TEST_DATA)
        add_dependencies(${target} ${QB_APP_TEST_DATA})
    endif()
endfunction()

# GoogleTest cases over the controller's logic.
function(qb_app_gtest name)
    add_executable(${name} ${name}.cpp)
    qb_app_gtest_main(holder)
    target_link_libraries(${name} PRIVATE ${holder})
    qb_app_test_target(${name})
    add_test(NAME app_${name} COMMAND ${name})
    qb_app_test_environment(app_${name} "LANGUAGE=en;LANG=en_US.UTF-8;LC_ALL=")
endfunction()

# Qt Test cases over the window and the dialogs.
function(qb_app_qttest name)
    add_executable(${name} ${name}.cpp)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    qb_app_test_target(${name})
    add_test(NAME app_${name} COMMAND ${name})
    qb_app_test_environment(app_${name} "LANGUAGE=en;LANG=en_US.UTF-8;LC_ALL=")
endfunction()

function(qb_bridge_tests target)
    add_executable(${target} ${ARGN})
    target_link_libraries(${target} PRIVATE Quillbrook::bridge GTest::gtest_main Threads::Threads)
    qb_set_warnings(${target})
    gtest_discover_tests(${target} TEST_PREFIX "bridge." DISCOVERY_TIMEOUT 60
                         PROPERTIES LABELS bridge)
endfunction()
