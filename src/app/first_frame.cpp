// SPDX-License-Identifier: GPL-3.0-or-later
#include "first_frame.h"

#include <utility>

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace qb {

namespace {

// Sees the window's expose events. The widgets paint and the backing store is flushed while
// the expose event is handled, so work posted from here runs after the frame went out.
class FirstFrameWatch final : public QObject {
public:
    FirstFrameWatch(QWindow* window, std::function<void()> work, std::chrono::milliseconds latest,
                    QObject& owner)
        : QObject(&owner), window_(window), work_(std::move(work)) {
        if (window_ != nullptr) {
            window_->installEventFilter(this);
        }
        QTimer::singleShot(latest, this, [this] { runSoon(); });
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && event->type() == QEvent::Expose && window_->isExposed()) {
            runSoon();
        }
        return false;
    }

private:
    void runSoon() {
        if (started_) {
            return;
        }
        started_ = true;
        if (window_ != nullptr) {
            window_->removeEventFilter(this);
        }
        QTimer::singleShot(0, this, [this] {
            work_();
            deleteLater();
        });
    }

    QPointer<QWindow> window_;
    std::function<void()> work_;
    bool started_ = false;
};

} // namespace

void afterFirstFrame(QWidget& window, QObject& owner, std::function<void()> work,
                     std::chrono::milliseconds latest) {
    new FirstFrameWatch(window.windowHandle(), std::move(work), latest, owner);
}

} // namespace qb
