// SPDX-License-Identifier: GPL-3.0-or-later
#include "profile_name.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include "localization.h"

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

int graphemeCount(const QString& text) {
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    int clusters = 0;
    while (graphemes.toNextBoundary() != -1) {
        ++clusters;
    }
    return clusters;
}

QString withoutLastGrapheme(const QString& text) {
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    graphemes.toEnd();
    const qsizetype last = graphemes.toPreviousBoundary();
    return text.left(last < 0 ? 0 : last);
}

// The base name of a name that has the form of the pattern, such as "Default" of "Default 4".
QString baseOf(const QString& name, const QString& pattern) {
    // escape() writes a placeholder with a backslash before its percent sign.
    QString expression = QRegularExpression::escape(pattern);
    expression.replace(QStringLiteral("\\%1"), QStringLiteral("(?<base>.+)"));
    expression.replace(QStringLiteral("\\%2"), QStringLiteral("[0-9]+"));
    const QRegularExpression form(QStringLiteral("^") + expression + QStringLiteral("$"),
                                  QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = form.match(name);
    return match.hasMatch() ? match.captured(QStringLiteral("base")) : name;
}

} // namespace

QString distinctProfileName(const QString& name, const QStringList& taken, const QString& pattern) {
    const QString base = baseOf(name, pattern);
    for (std::int64_t number = 2;; ++number) {
        QString shortened = base;
        QString candidate = substitute(pattern, {shortened, number});
        while (graphemeCount(candidate) > profileNameLimit && !shortened.isEmpty()) {
            shortened = withoutLastGrapheme(shortened);
            candidate = substitute(pattern, {shortened, number});
        }
        // What the dialog makes of the text is what gets stored: compare that.
        candidate = profileNameFromInput(candidate);
        if (!taken.contains(candidate)) {
            return candidate;
        }
    }
}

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
