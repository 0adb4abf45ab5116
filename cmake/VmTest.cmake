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
include_guard(GLOBAL)

get_filename_component(QB_VM_RUNNER "${CMAKE_CURRENT_LIST_DIR}/../tests/vm/vm-run.sh" ABSOLUTE)
set(QB_VM_RUNNER "${QB_VM_RUNNER}" CACHE INTERNAL "The test VM runner")

if(NOT TARGET qb_vm_tests)
    add_custom_target(qb_vm_tests)
endif()

function(_qb_vm_quote out value)
    string(REPLACE "'" "'\\''" value "${value}")
    set(${out} "'${value}'" PARENT_SCOPE)
endfunction()

function(_qb_vm_add_prepare_test)
    get_property(done GLOBAL PROPERTY QB_VM_PREPARE_ADDED)
    if(done)
        return()
    endif()
    set_property(GLOBAL PROPERTY QB_VM_PREPARE_ADDED TRUE)
    # Fetches the kernel package once per machine (see tests/vm/README.md).
    add_test(NAME vm.prepare COMMAND ${QB_VM_RUNNER} --prepare)
    set_tests_properties(vm.prepare PROPERTIES
        LABELS vm FIXTURES_SETUP qb_vm_kernel SKIP_RETURN_CODE 77 TIMEOUT 900)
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

    set(options --name ${VM_NAME} --log-dir ${CMAKE_CURRENT_BINARY_DIR} --timeout ${VM_TIMEOUT})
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

    set(script "#!/bin/sh\n# ${VM_NAME}: the test VM run that ctest starts. Extra options (e.g. --shell) go to\n# the runner, tests/vm/vm-run.sh.\nexec")
    foreach(word ${QB_VM_RUNNER} ${options})
        _qb_vm_quote(word "${word}")
        string(APPEND script " ${word}")
    endforeach()
    string(APPEND script " \"$@\" --")
    foreach(word ${program} ${VM_COMMAND})
        _qb_vm_quote(word "${word}")
        string(APPEND script " ${word}")
    endforeach()
    string(APPEND script "\n")
    set(wrapper ${CMAKE_CURRENT_BINARY_DIR}/${VM_NAME}.vm.sh)
    file(GENERATE OUTPUT ${wrapper} CONTENT "${script}"
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                         WORLD_READ WORLD_EXECUTE)

    _qb_vm_add_prepare_test()
    add_test(NAME ${VM_NAME} COMMAND ${wrapper})
    math(EXPR ctest_timeout "${VM_TIMEOUT} + 30")
    set(labels vm ${VM_LABELS})
    set_tests_properties(${VM_NAME} PROPERTIES
        LABELS "${labels}"
        SKIP_RETURN_CODE 77
        TIMEOUT ${ctest_timeout}
        FIXTURES_REQUIRED qb_vm_kernel
        PROCESSORS 1)
endfunction()
