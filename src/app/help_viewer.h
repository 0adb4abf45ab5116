// SPDX-License-Identifier: GPL-3.0-or-later
// The help page in a window of the program's own, for a desktop where nothing opens it (no
// browser and no help viewer registered): the page's own text at the section asked for.
#pragma once

#include <QUrl>
#include <QWidget>

class QTextBrowser;

namespace qb {

class HelpViewer : public QWidget {
    Q_OBJECT

public:
    HelpViewer();

    // Shows the page of `url` (a local HTML file) at its fragment.
    void showPage(const QUrl& url);
    [[nodiscard]] QTextBrowser* browser() const { return browser_; }

private:
    QTextBrowser* browser_ = nullptr;
};

// Shows `url` in the one help window, made on first use and brought to the front after that.
void showHelpWindow(const QUrl& url);
// The help window while it is open, else null.
HelpViewer* helpWindow();

} // namespace qb
