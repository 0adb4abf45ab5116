// SPDX-License-Identifier: GPL-3.0-or-later
#include "profile_name.h"

#include <QTextBoundaryFinder>

namespace qb {

namespace {

bool isTrimmed(char32_t c) {
    switch (c) {
    case U'\t':
    case U'\n':
    case U'\v':
    case U'\f':
    case U'\r':
    case U'\u0085':
        return true;
    default:
        break;
    }
    switch (QChar::category(c)) {
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

} // namespace

QString profileNameFromInput(const QString& text) {
    // Code points, not UTF-16 units, so separators outside the basic plane are judged whole.
    const std::u32string points = text.toStdU32String();
    std::size_t begin = 0;
    std::size_t end = points.size();
    while (begin < end && isTrimmed(points[begin])) {
        ++begin;
    }
    while (end > begin && isTrimmed(points[end - 1])) {
        --end;
    }
    const QString trimmed = QString::fromStdU32String(points.substr(begin, end - begin));

    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, trimmed);
    int clusters = 0;
    while (clusters < profileNameLimit && graphemes.toNextBoundary() != -1) {
        ++clusters;
    }
    if (clusters < profileNameLimit) {
        return trimmed;
    }
    return trimmed.left(graphemes.position());
}

} // namespace qb
