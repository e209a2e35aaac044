#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace vexto {

// The modules of one QR code (error correction M), row by row; true = dark.
struct QrMatrix {
    int size = 0;   // modules per side, without the quiet zone
    std::vector<bool> modules;
    bool dark(int x, int y) const { return modules[static_cast<size_t>(y * size + x)]; }
    bool isEmpty() const { return size == 0; }
};

// A QR code drawn crisp: dark modules on white, a quiet zone of four modules,
// every module a whole number of pixels, centred in the item.
class QrCodeVexto : public QQuickPaintedItem
{
    Q_OBJECT
    QML_NAMED_ELEMENT(VextoQrCode)
    Q_PROPERTY(QString texto READ texto WRITE setTexto NOTIFY textoChanged)
    Q_PROPERTY(int modulos READ modulos NOTIFY textoChanged)

public:
    static constexpr int kZonaSilenciosa = 4;

    explicit QrCodeVexto(QQuickItem *parent = nullptr);

    QString texto() const { return m_texto; }
    void setTexto(const QString &texto);
    int modulos() const { return m_matriz.size; }

    void paint(QPainter *painter) override;

    // The code of text (UTF-8 bytes); empty when it cannot be encoded.
    static QrMatrix codificar(const QString &texto);
    // The code drawn into a white square of lado pixels (quiet zone included).
    static QImage renderizar(const QString &texto, int lado);
    static void dibujar(QPainter *painter, const QrMatrix &matriz, const QRectF &area);

Q_SIGNALS:
    void textoChanged();

private:
    QString m_texto;
    QrMatrix m_matriz;
};

} // namespace vexto
