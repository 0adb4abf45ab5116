// SPDX-License-Identifier: GPL-3.0-or-later
// Build-time tool: renders an SVG at fixed sizes and writes them as PNG files and as an .icns
// container of PNG chunks. Debian's png2icns stores 256 px and up as JPEG 2000, which Qt's ICNS
// reader cannot decode, so the container is written here.
//
//   icnspack icns <svg> <out.icns> [<type>:<size> ...]   (default: the seven standard chunks)
//   icnspack png <svg> <out-root> <name> <size> ...      (<out-root>/<n>x<n>/apps/<name>.png;
//                                                         a <context>/<name> goes into that
//                                                         context's directory, e.g. status)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QString>
#include <QStringList>
#include <QSvgRenderer>
#include <QtEndian>

namespace {

struct Chunk {
    QByteArray type; // four ASCII characters
    int size = 0;
};

// The PNG-capable chunk types of the icns format and the pixel width each one holds.
const std::vector<Chunk> standardChunks = {{"icp4", 16},  {"icp5", 32},  {"icp6", 64},
                                           {"ic07", 128}, {"ic08", 256}, {"ic09", 512},
                                           {"ic10", 1024}};

[[noreturn]] void fail(const QString& message) {
    std::fprintf(stderr, "icnspack: %s\n", qPrintable(message));
    std::exit(1);
}

std::optional<int> parseSize(const QString& text) {
    bool ok = false;
    const int size = text.toInt(&ok);
    if (!ok || size < 1 || size > 4096) {
        return std::nullopt;
    }
    return size;
}

QByteArray renderPng(QSvgRenderer& svg, int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        svg.render(&painter, QRectF(0, 0, size, size));
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) {
        fail(QStringLiteral("could not encode a %1 px PNG").arg(size));
    }
    return png;
}

void appendBigEndian32(QByteArray& out, quint32 value) {
    char bytes[4];
    qToBigEndian(value, bytes);
    out.append(bytes, 4);
}

void writeFile(const QString& path, const QByteArray& data) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        fail(QStringLiteral("could not write %1").arg(path));
    }
}

// "icns", total length, then per chunk: type, length including its 8-byte header, PNG bytes.
QByteArray packIcns(QSvgRenderer& svg, const std::vector<Chunk>& chunks) {
    QByteArray body;
    for (const Chunk& chunk : chunks) {
        const QByteArray png = renderPng(svg, chunk.size);
        body.append(chunk.type);
        appendBigEndian32(body, static_cast<quint32>(png.size() + 8));
        body.append(png);
    }
    QByteArray icns("icns");
    appendBigEndian32(icns, static_cast<quint32>(body.size() + 8));
    icns.append(body);
    return icns;
}

std::vector<Chunk> parseChunks(const QStringList& requests) {
    if (requests.isEmpty()) {
        return standardChunks;
    }
    std::vector<Chunk> chunks;
    for (const QString& request : requests) {
        const QStringList parts = request.split(u':');
        const std::optional<int> size = parts.size() == 2 ? parseSize(parts[1]) : std::nullopt;
        const QByteArray type = parts[0].toLatin1();
        const bool printable =
            std::all_of(type.begin(), type.end(), [](char c) { return c > ' ' && c <= '~'; });
        if (!size || type.size() != 4 || !printable) {
            fail(QStringLiteral("bad chunk \"%1\" (want <type>:<size>, e.g. ic10:1024)")
                     .arg(request));
        }
        chunks.push_back({type, *size});
    }
    return chunks;
}

[[noreturn]] void usage() {
    fail(QStringLiteral("usage: icnspack icns <svg> <out.icns> [<type>:<size> ...]\n"
                        "       icnspack png <svg> <out-root> <name> <size> ..."));
}

} // namespace

int main(int argc, char** argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i) {
        args << QString::fromLocal8Bit(argv[i]);
    }
    if (args.size() < 3) {
        usage();
    }
    QSvgRenderer svg(args[1]);
    if (!svg.isValid()) {
        fail(QStringLiteral("cannot read the SVG %1").arg(args[1]));
    }
    if (args[0] == u"icns") {
        writeFile(args[2], packIcns(svg, parseChunks(args.mid(3))));
        return 0;
    }
    if (args[0] == u"png" && args.size() >= 5) {
        for (const QString& text : args.mid(4)) {
            const std::optional<int> size = parseSize(text);
            if (!size) {
                fail(QStringLiteral("bad size \"%1\"").arg(text));
            }
            const QString name =
                args[3].contains(u'/') ? args[3] : QStringLiteral("apps/") + args[3];
            const QString file =
                QStringLiteral("%1/%2x%2/%3.png").arg(args[2]).arg(*size).arg(name);
            const QString dir = QFileInfo(file).path();
            if (!QDir().mkpath(dir)) {
                fail(QStringLiteral("cannot create %1").arg(dir));
            }
            writeFile(file, renderPng(svg, *size));
        }
        return 0;
    }
    usage();
}
