/*
 * Turns a text into a QR code with libqrencode and paints it. Setting a text encodes it once and
 * keeps the matrix, so a repaint only draws. The item and the off-screen image share one static
 * drawing routine and come out alike. An empty text, or one that can't be encoded, gives an empty
 * matrix and so a plain white area.
 */
#include "qr_code.h"

#include <QPainter>

#include <qrencode.h>

#include <algorithm>
#include <cmath>

namespace vexto {

QrCodeVexto::QrCodeVexto(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    // Modules must stay sharp-edged: no smoothing, no antialiasing.
    setAntialiasing(false);
    setSmooth(false);
    setFillColor(Qt::white);
}

void QrCodeVexto::setTexto(const QString &texto)
{
    if (texto == m_texto)
        return;
    m_texto = texto;
    // Encoded before the signal, because modulos notifies through textoChanged too and must
    // already have the new size.
    m_matriz = codificar(texto);
    Q_EMIT textoChanged();
    update();
}

void QrCodeVexto::paint(QPainter *painter)
{
    dibujar(painter, m_matriz, QRectF(0, 0, width(), height()));
}

QrMatrix QrCodeVexto::codificar(const QString &texto)
{
    QrMatrix m;
    if (texto.isEmpty())
        return m;
    const QByteArray bytes = texto.toUtf8();
    // Version 0 lets the library pick the smallest symbol that holds the bytes. The result is ours
    // until QRcode_free, hence the copy into m.
    QRcode *code = QRcode_encodeData(bytes.size(), reinterpret_cast<const unsigned char *>(bytes.constData()), 0,
                                     QR_ECLEVEL_M);
    if (!code)
        return m;
    m.size = code->width;
    m.modules.resize(static_cast<size_t>(m.size * m.size));
    // Only the lowest bit of a libqrencode byte tells dark from light; the others describe the
    // module's role.
    for (int i = 0; i < m.size * m.size; ++i)
        m.modules[static_cast<size_t>(i)] = (code->data[i] & 1) != 0;
    QRcode_free(code);
    return m;
}

void QrCodeVexto::dibujar(QPainter *painter, const QrMatrix &matriz, const QRectF &area)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->fillRect(area, Qt::white);
    if (!matriz.isEmpty()) {
        const int total = matriz.size + 2 * kZonaSilenciosa;
        const qreal lado = std::min(area.width(), area.height());
        // Whole pixels per module when there is room, so that no module is
        // blurred or one pixel thinner than its neighbours.
        const qreal modulo = lado >= total ? std::floor(lado / total) : lado / total;
        // For size 21 in a 200 pixel square: total 29, modulo 6, ocupado 174, margin 13, so x0 is
        // 13 + 24 = 37.
        const qreal ocupado = modulo * total;
        const qreal x0 = std::round(area.x() + (area.width() - ocupado) / 2) + modulo * kZonaSilenciosa;
        const qreal y0 = std::round(area.y() + (area.height() - ocupado) / 2) + modulo * kZonaSilenciosa;
        const QColor oscuro(0x0B, 0x0D, 0x10);
        for (int y = 0; y < matriz.size; ++y) {
            // One rectangle per horizontal run of dark modules.
            int x = 0;
            while (x < matriz.size) {
                if (!matriz.dark(x, y)) {
                    ++x;
                    continue;
                }
                const int inicio = x;
                while (x < matriz.size && matriz.dark(x, y))
                    ++x;
                painter->fillRect(QRectF(x0 + inicio * modulo, y0 + y * modulo, (x - inicio) * modulo, modulo), oscuro);
            }
        }
    }
    painter->restore();
}

QImage QrCodeVexto::renderizar(const QString &texto, int lado)
{
    QImage imagen(lado, lado, QImage::Format_RGB32);
    imagen.fill(Qt::white);
    QPainter p(&imagen);
    dibujar(&p, codificar(texto), QRectF(0, 0, lado, lado));
    return imagen;
}

} // namespace vexto
