#pragma once

// Bytes the tests and benchmarks serve: a gzip member (as guides are served),
// a PNG of a given size and colour (as picture hosts serve), and the files of
// tests/fixtures.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QSize>

#include <zlib.h>

namespace vexto::test {

inline QByteArray gzip(const QByteArray &plano)
{
    z_stream z{};
    deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(qsizetype(deflateBound(&z, uLong(plano.size()))) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(plano.constData()));
    z.avail_in = uInt(plano.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

inline QByteArray png(QSize tamano, QColor color)
{
    QImage img(tamano, QImage::Format_RGB32);
    img.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return bytes;
}

#ifdef VEXTO_FIXTURES_DIR
// A file of tests/fixtures, by its path there ("xmltv/guide.xml"); a missing
// one ends the run, as no test can mean anything without it.
inline QByteArray fixture(const QString &ruta)
{
    QFile f(QStringLiteral(VEXTO_FIXTURES_DIR "/") + ruta);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(ruta));
    return f.readAll();
}
#endif

} // namespace vexto::test
