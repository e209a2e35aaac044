#pragma once

// The spinner over the picture while a stream that should be playing is
// waiting for data: the engine paused itself to fill its cache, or the
// position has not moved for a moment although nothing paused it. It is
// what a stalled stream shows instead of a frozen picture that looks like
// playing. The engine's fill level goes with it when the engine knows it.
//
// Time comes from the program's clock, so tests run it in virtual time.

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace vexto {

class Timer;

class IndicadorCarga : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the player state.")

    Q_PROPERTY(bool visible READ visible NOTIFY cambiado)
    // The cache fill level, 0 to 100, while the engine waits for it; -1 unknown.
    Q_PROPERTY(int porcentaje READ porcentaje NOTIFY cambiado)

public:
    // A playing picture that has not moved for this long is waiting.
    static constexpr int kQuietoMs = 1500;

    explicit IndicadorCarga(QObject *parent = nullptr);

    bool visible() const { return m_activo && m_reproduciendo && (m_almacenando || m_quieto); }
    int porcentaje() const { return visible() && m_almacenando ? m_porcentaje : -1; }

    // A stream is on screen and meant to move: opened, not failed, not closing.
    void setActivo(bool activo);
    void setReproduciendo(bool reproduciendo);
    // The engine paused playback to fill its cache, and how full it is.
    void setAlmacenando(bool almacenando);
    void setPorcentaje(int porcentaje);
    // A position reported by the engine.
    void alPosicion(qint64 ms);

Q_SIGNALS:
    void cambiado();

private:
    void vigilar();
    void alVencer();
    void actualizar(bool antes, int porcentajeAntes);

    Timer *m_temporizador;
    bool m_activo = false;
    bool m_reproduciendo = false;
    bool m_almacenando = false;
    bool m_quieto = false;
    int m_porcentaje = -1;
    qint64 m_ultimaPosicion = -1;
    qint64 m_ultimoAvance = 0;
};

} // namespace vexto
