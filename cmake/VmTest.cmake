# Tests that run inside the kernel test VM (tests/vm/vm-run.sh boots Debian's kernel in qemu,
# with the real uhid, hid-magicmouse, uinput and evdev drivers).
#
#   qb_add_vm_test(NAME <name> COMMAND <target-or-path> [<arg>...]
#                  [TIMEOUT <seconds>]          wall time for the whole VM run (default 120)
#                  [FILES <target-or-path>[=<dest>]...]  more files or directories for the VM
#                  [MODULES <module>...]        kernel modules the test cannot do without
#                  [ENV <VAR=VALUE>...]         environment of the test command
#                  [LABELS <label>...]          besides "vm"
#                  [QT]                         Qt offscreen plugin and fonts, QT_QPA_PLATFORM
#                  [AS_USER])                   run as the unprivileged uid 1000, not root
#
# One VM boots per test (about 4 s under TCG), so a test is one binary that runs many cases.
# The test exits 77 to be reported as skipped. Beside the build it leaves <name>.console.log,
# <name>.output.log and <name>.vm.sh, which runs the same VM by hand (add --shell to get a
# shell inside). Every VM test needs the kernel that the test vm.prepare fetches (a ctest
# fixture, so it runs first); the target qb_vm_tests builds every VM test's binaries.
#
# Every VM test runs on each kernel of QB_VM_KERNELS: "default" is the one linux-image-amd64
# names (6.1 on Debian 12) and keeps the test's own name; a series such as 6.12 boots the newest
# kernel of that series and adds a copy named linux-6.12.<name> with the label linux-6.12.
# Benchmarks (label benchmark) run on the default kernel only.
include_guard(GLOBAL)

set(QB_VM_CTEST_TIMEOUT_SCALE 4)
if(DEFINED ENV{QB_TIMEOUT_SCALE} AND "$ENV{QB_TIMEOUT_SCALE}" MATCHES "^[0-9]+$")
    if($ENV{QB_TIMEOUT_SCALE} GREATER 4)
        set(QB_VM_CTEST_TIMEOUT_SCALE $ENV{QB_TIMEOUT_SCALE})
    endif()
endif()

set(QB_VM_KERNELS "default;6.12" CACHE STRING
    "Kernels the VM tests run on: default (what linux-image-amd64 names) and kernel series")

get_filename_component(QB_VM_RUNNER "${CMAKE_CURRENT_LIST_DIR}/../tests/vm/vm-run.sh" ABSOLUTE)
set(QB_VM_RUNNER "${QB_VM_RUNNER}" CACHE INTERNAL "The test VM runner")

if(NOT TARGET qb_vm_tests)
    add_custom_target(qb_vm_tests)
endif()

function(_qb_vm_quote out value)
    string(REPLACE "'" "'\\''" value "${value}")
    set(${out} "'${value}'" PARENT_SCOPE)
endfunction()

# The ctest name, label and fixture of a test on one kernel of QB_VM_KERNELS.
function(_qb_vm_kernel_names kernel name out_name out_label out_fixture)
    if(kernel STREQUAL "default")
        set(${out_name} ${name} PARENT_SCOPE)
        set(${out_label} "" PARENT_SCOPE)
        set(${out_fixture} qb_vm_kernel PARENT_SCOPE)
    else()
        set(${out_name} linux-${kernel}.${name} PARENT_SCOPE)
        set(${out_label} linux-${kernel} PARENT_SCOPE)
        set(${out_fixture} qb_vm_kernel_${kernel} PARENT_SCOPE)
    endif()
endfunction()

function(_qb_vm_add_prepare_test kernel)
    get_property(done GLOBAL PROPERTY QB_VM_PREPARE_ADDED_${kernel})
    if(done)
        return()
    endif()
    set_property(GLOBAL PROPERTY QB_VM_PREPARE_ADDED_${kernel} TRUE)
    _qb_vm_kernel_names(${kernel} vm.prepare name label fixture)
    # Fetches the kernel package once per machine (see tests/vm/README.md).
    add_test(NAME ${name} COMMAND ${QB_VM_RUNNER} --kernel ${kernel} --prepare)
    set(labels vm ${label})
    set_tests_properties(${name} PROPERTIES
        LABELS "${labels}" FIXTURES_SETUP ${fixture} SKIP_RETURN_CODE 77 TIMEOUT 900)
endfunction()

function(qb_add_vm_test)
    cmake_parse_arguments(PARSE_ARGV 0 VM "QT;AS_USER" "NAME;TIMEOUT"
        "COMMAND;FILES;MODULES;ENV;LABELS")
    if(VM_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "qb_add_vm_test: unknown arguments ${VM_UNPARSED_ARGUMENTS}")
    endif()
    if(NOT VM_NAME OR NOT VM_COMMAND)
        message(FATAL_ERROR "qb_add_vm_test needs NAME and COMMAND")
    endif()
    if(NOT VM_TIMEOUT)
        set(VM_TIMEOUT 120)
    endif()

    list(POP_FRONT VM_COMMAND program)
    if(TARGET ${program})
        add_dependencies(qb_vm_tests ${program})
        set(program "$<TARGET_FILE:${program}>")
    elseif(NOT IS_ABSOLUTE "${program}")
        message(FATAL_ERROR "qb_add_vm_test(${VM_NAME}): COMMAND ${program} is neither a "
            "target nor an absolute path")
    endif()

    set(options --log-dir ${CMAKE_CURRENT_BINARY_DIR} --timeout ${VM_TIMEOUT})
    foreach(file IN LISTS VM_FILES)
        string(FIND "${file}" "=" eq)
        set(dest "")
        if(eq GREATER -1)
            string(SUBSTRING "${file}" ${eq} -1 dest)
            string(SUBSTRING "${file}" 0 ${eq} file)
        endif()
        if(TARGET ${file})
            add_dependencies(qb_vm_tests ${file})
            set(file "$<TARGET_FILE:${file}>")
        elseif(NOT IS_ABSOLUTE "${file}")
            set(file "${CMAKE_CURRENT_SOURCE_DIR}/${file}")
        endif()
        list(APPEND options --file "${file}${dest}")
    endforeach()
    foreach(module IN LISTS VM_MODULES)
        list(APPEND options --module ${module})
    endforeach()
    foreach(kv IN LISTS VM_ENV)
        list(APPEND options --env "${kv}")
    endforeach()
    if(VM_QT)
        list(APPEND options --qt)
    endif()
    if(VM_AS_USER)
        list(APPEND options --user)
    endif()

    set(kernels ${QB_VM_KERNELS})
    if("benchmark" IN_LIST VM_LABELS)
        set(kernels default)
    endif()
    foreach(kernel IN LISTS kernels)
        _qb_vm_kernel_names(${kernel} ${VM_NAME} test_name kernel_label fixture)
        set(script "#!/bin/sh\n# ${test_name}: the test VM run that ctest starts. Extra options (e.g. --shell) go\n# to the runner, tests/vm/vm-run.sh.\nexec")
        foreach(word ${QB_VM_RUNNER} --kernel ${kernel} --name ${test_name} ${options})
            _qb_vm_quote(word "${word}")
            string(APPEND script " ${word}")
        endforeach()
        string(APPEND script " \"$@\" --")
        foreach(word ${program} ${VM_COMMAND})
            _qb_vm_quote(word "${word}")
            string(APPEND script " ${word}")
        endforeach()
        string(APPEND script "\n")
        set(wrapper ${CMAKE_CURRENT_BINARY_DIR}/${test_name}.vm.sh)
        file(GENERATE OUTPUT ${wrapper} CONTENT "${script}"
            FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                             WORLD_READ WORLD_EXECUTE)

        _qb_vm_add_prepare_test(${kernel})
        add_test(NAME ${test_name} COMMAND ${wrapper})
        # The runner stops the VM itself at its timeout, stretched up to 4 times on a small
        # machine (or by QB_TIMEOUT_SCALE); ctest's timeout is only the backstop beyond that.
        math(EXPR ctest_timeout "${VM_TIMEOUT} * ${QB_VM_CTEST_TIMEOUT_SCALE} + 30")
        set(labels vm ${kernel_label} ${VM_LABELS})
        set_tests_properties(${test_name} PROPERTIES
            LABELS "${labels}"
            SKIP_RETURN_CODE 77
            TIMEOUT ${ctest_timeout}
            FIXTURES_REQUIRED ${fixture}
            PROCESSORS 1
            # With no timing history yet (a fresh clone), ctest starts the costliest tests
            # first; a VM test's declared timeout is a fair guess at its share.
            COST ${VM_TIMEOUT})
    endforeach()
endfunction()
