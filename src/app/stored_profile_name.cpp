// SPDX-License-Identifier: GPL-3.0-or-later
#include "stored_profile_name.h"

#include <algorithm>
#include <optional>

#include <QString>
#include <QTextBoundaryFinder>

#include "profile_name.h"

namespace qb {

namespace {

// Segmenting a megabyte takes its time on the main thread; 60 clusters of any real text fit
// in far less. A boundary before the end of a prefix is the same as in the whole text (the
// rules look at the characters before a boundary and one after it).
constexpr std::size_t segmentedPrefix = 64 * 1024;

// The byte length of the first `limit` clusters of `text`, or nothing when it has fewer
// boundaries than that before its end.
std::optional<qsizetype> clustersLength(const QString& text, bool wholeText) {
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    for (int clusters = 0; clusters < profileNameLimit; ++clusters) {
        const auto next = graphemes.toNextBoundary();
        if (next == -1 || (!wholeText && next >= text.size())) {
            return std::nullopt;
        }
    }
    return graphemes.position();
}

} // namespace

std::string limitStoredProfileName(const std::string& name) {
    // A code point is at least one byte and a cluster at least one code point.
    if (name.size() <= static_cast<std::size_t>(profileNameLimit)) {
        return name;
    }
    std::size_t prefix = std::min(name.size(), segmentedPrefix);
    while (prefix < name.size() && (static_cast<unsigned char>(name[prefix]) & 0xC0) == 0x80) {
        --prefix; // never split a UTF-8 sequence
    }
    const QString start = QString::fromUtf8(name.data(), static_cast<qsizetype>(prefix));
    auto cut = clustersLength(start, prefix == name.size());
    QString text = start;
    if (!cut && prefix < name.size()) {
        text = QString::fromStdString(name);
        cut = clustersLength(text, true);
    }
    if (!cut) {
        return name; // 60 clusters or fewer
    }
    return text.left(*cut).toStdString();
}

} // namespace qb
