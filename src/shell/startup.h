#pragma once

#include <QList>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

class QTcpServer;
class QWindow;

namespace vexto {

// Only one instance runs per machine: the first holds a listener on the
// loopback port; a later start connects, says "activate" and opens no window.
class InstanciaUnica : public QObject
{
    Q_OBJECT
public:
    static constexpr quint16 kPuerto = 46371;

    explicit InstanciaUnica(quint16 puerto = kPuerto, QObject *parent = nullptr);

    // True when this process is the first instance and now holds the endpoint;
    // false when another instance was found (and has been asked to come forward).
    bool asegurarInstanciaUnicaVextoWindows();

Q_SIGNALS:
    // Any connection counts, whatever it sends.
    void activacionSolicitada();

private:
    quint16 m_puerto;
    QTcpServer *m_servidor = nullptr;
};

// Whether the update gate wraps the app: every channel except "store".
bool usarUpdateGate(const QString &canal);

struct Pantalla {
    QRect visible;       // visible area; empty when unknown
    QRect completa;      // whole display
};

// Top-left corner that centres a window of the given size on the display under
// the pointer (else the primary one).
QPoint posicionCentrada(const QList<Pantalla> &pantallas, int primaria, QPoint puntero, QSize ventana);

// The window options applied once before the window is first shown.
void aplicarOpcionesVentana(QWindow *ventana);

// Brings the window to the front: show, restore, focus; never fails.
void reactivarVentanaVextoWindows(QWindow *ventana);

} // namespace vexto
