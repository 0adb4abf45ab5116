// SPDX-License-Identifier: GPL-3.0-or-later
// For VM tests that drive a Qt program from a second thread: runs a job on the thread of the
// Qt event loop and waits for its result. Header-only, so the test library itself needs no Qt;
// a test that includes it links Qt6::Core anyway.
#pragma once

#include <optional>
#include <type_traits>
#include <utility>

#include <QCoreApplication>
#include <QMetaObject>

namespace qb::vmtest {

template <typename Fn> auto onMain(Fn fn) -> decltype(fn()) {
    using Result = decltype(fn());
    if constexpr (std::is_void_v<Result>) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), fn, Qt::BlockingQueuedConnection);
    } else {
        std::optional<Result> result;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [&] { result.emplace(fn()); },
            Qt::BlockingQueuedConnection);
        return std::move(*result);
    }
}

} // namespace qb::vmtest
