// SPDX-License-Identifier: GPL-3.0-or-later
#include "help_viewer.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "localization.h"
#include "window_parts.h"

namespace qb {

namespace {

QPointer<HelpViewer>& openViewer() {
    static QPointer<HelpViewer> viewer;
    return viewer;
}

} // namespace

HelpViewer::HelpViewer() : QWidget(nullptr, Qt::Window) {
    setWindowTitle(L("help.title"));
    // Closing it ends it; the next help request makes a new one.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    browser_ = new QTextBrowser();
    // Links to other pages of the web go to the desktop, as far as it can; the page's own
    // sections open here.
    browser_->setOpenExternalLinks(true);
    browser_->document()->setDocumentMargin(scaled(12));
    layout->addWidget(browser_);

    QSize size(scaled(720), scaled(640));
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
    }
    resize(size);
}

void HelpViewer::showPage(const QUrl& url) {
    browser_->setSearchPaths({QFileInfo(url.toLocalFile()).absolutePath()});
    browser_->setSource(url);
    if (url.hasFragment()) {
        browser_->scrollToAnchor(url.fragment());
    }
}

void showHelpWindow(const QUrl& url) {
    QPointer<HelpViewer>& viewer = openViewer();
    if (!viewer) {
        viewer = new HelpViewer();
    }
    viewer->showPage(url);
    viewer->show();
    viewer->raise();
    viewer->activateWindow();
}

HelpViewer* helpWindow() {
    return openViewer().data();
}

} // namespace qb
