/*
 * Decides when a stream counts as waiting from two signals: the engine's buffering flag and a
 * position that stays still for kQuietoMs. Each setter reads visible() and porcentaje() first,
 * changes its fields and lets actualizar() compare, so cambiado goes out only when a shown value
 * differs. New positions stamp m_ultimoAvance, and the timer checks that stamp while the stream is
 * active and playing.
 */
#include "buffering_indicator.h"

#include "clock.h"

namespace vexto {

namespace {
qint64 ahora() { return Clock::instance().nowMs(); }
} // namespace

IndicadorCarga::IndicadorCarga(QObject *parent) : QObject(parent), m_temporizador(new Timer(this))
{
    connect(m_temporizador, &Timer::timeout, this, &IndicadorCarga::alVencer);
}

void IndicadorCarga::setActivo(bool activo)
{
    if (m_activo == activo)
        return;
    const bool antes = visible();
    const int porcentajeAntes = porcentaje();
    m_activo = activo;
    m_ultimoAvance = ahora();
    m_quieto = false;
    vigilar();
    actualizar(antes, porcentajeAntes);
}

void IndicadorCarga::setReproduciendo(bool reproduciendo)
{
    if (m_reproduciendo == reproduciendo)
        return;
    const bool antes = visible();
    const int porcentajeAntes = porcentaje();
    m_reproduciendo = reproduciendo;
    // A film that resumes is given a moment before it counts as waiting.
    m_ultimoAvance = ahora();
    m_quieto = false;
    vigilar();
    actualizar(antes, porcentajeAntes);
}

void IndicadorCarga::setAlmacenando(bool almacenando)
{
    const bool antes = visible();
    const int porcentajeAntes = porcentaje();
    m_almacenando = almacenando;
    actualizar(antes, porcentajeAntes);
}

void IndicadorCarga::setPorcentaje(int porcentaje)
{
    const bool antes = visible();
    const int porcentajeAntes = this->porcentaje();
    m_porcentaje = porcentaje;
    actualizar(antes, porcentajeAntes);
}

void IndicadorCarga::alPosicion(qint64 ms)
{
    // A repeated position is no movement: if it refreshed the stamp, a frozen stream that keeps
    // reporting would never count as quiet.
    if (ms == m_ultimaPosicion)
        return;
    m_ultimaPosicion = ms;
    m_ultimoAvance = ahora();
    if (m_quieto) {
        const bool antes = visible();
        const int porcentajeAntes = porcentaje();
        // Cleared before vigilar() runs below, because that does not start the timer while
        // m_quieto is set.
        m_quieto = false;
        actualizar(antes, porcentajeAntes);
    }
    vigilar();
}

void IndicadorCarga::vigilar()
{
    if (!m_activo || !m_reproduciendo) {
        m_temporizador->stop();
        return;
    }
    // Started once and re-armed when it fires: positions arrive at every
    // frame, and restarting a timer for each would cost more than it tells.
    if (!m_temporizador->isActive() && !m_quieto)
        m_temporizador->start(kQuietoMs);
}

void IndicadorCarga::alVencer()
{
    if (!m_activo || !m_reproduciendo)
        return;
    // Say the timer started at 0 and the picture last moved at 1000: it fires at 1500, finds 500
    // ms of quiet and waits 1000 more, until 2500, a full kQuietoMs after the movement.
    const qint64 quieto = ahora() - m_ultimoAvance;
    if (quieto < kQuietoMs) {
        m_temporizador->start(int(kQuietoMs - quieto));
        return;
    }
    const bool antes = visible();
    const int porcentajeAntes = porcentaje();
    m_quieto = true;
    actualizar(antes, porcentajeAntes);
}

void IndicadorCarga::actualizar(bool antes, int porcentajeAntes)
{
    if (visible() != antes || porcentaje() != porcentajeAntes)
        Q_EMIT cambiado();
}

} // namespace vexto
