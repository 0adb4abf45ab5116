// SPDX-License-Identifier: GPL-3.0-or-later
// GoogleTest helpers for tests that run in the VM. Quillbrook::vmtest_main provides main(): it
// exits 77 (the runner's and ctest's "skipped") when no test failed but some were skipped,
// listing each reason, so a skipped test never counts as passed; started outside the VM, the
// binary skips everything at once.
#pragma once

#include <gtest/gtest.h>

#include "vmtest/vm_env.h"

// Skips the current test when the kernel lacks the module (e.g. "hid_magicmouse").
#define QB_VM_REQUIRE_MODULE(module)                                                               \
    do {                                                                                           \
        if (auto qb_vm_why_ = ::qb::vmtest::moduleMissing(module)) GTEST_SKIP() << *qb_vm_why_;    \
    } while (false)

// Skips the current test when the device node (e.g. "/dev/uhid") is missing.
#define QB_VM_REQUIRE_DEVICE(path)                                                                 \
    do {                                                                                           \
        if (auto qb_vm_why_ = ::qb::vmtest::deviceMissing(path)) GTEST_SKIP() << *qb_vm_why_;      \
    } while (false)

// Both checks a uhid Magic Mouse test needs.
#define QB_VM_REQUIRE_MAGIC_MOUSE()                                                                \
    do {                                                                                           \
        QB_VM_REQUIRE_DEVICE("/dev/uhid");                                                         \
        QB_VM_REQUIRE_MODULE("hid_magicmouse");                                                    \
        QB_VM_REQUIRE_MODULE("evdev");                                                             \
    } while (false)
