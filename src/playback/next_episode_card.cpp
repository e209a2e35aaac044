/*
 * Decides when the next-episode card is up and runs its countdown. Position updates and the end of
 * the episode both lead to intentarMostrar, which may raise the card; changes that affect the
 * countdown then pass through actualizarCuenta, where the one-second timer is started or stopped.
 * A cancelled card stays cancelled until alPosicion sees a position before the last seconds.
 */
#include "next_episode_card.h"

#include "clock.h"

namespace vexto {

SiguienteEpisodio::SiguienteEpisodio(QObject *parent) : QObject(parent), m_temporizador(new Timer(this))
{
    m_temporizador->setSingleShot(false);
    connect(m_temporizador, &Timer::timeout, this, &SiguienteEpisodio::alSegundo);
}

void SiguienteEpisodio::setDatos(const QVariantMap &datos)
{
    m_datos = datos;
    m_temporada = qMax(0, datos.value(QStringLiteral("temporada")).toInt());
    m_episodio = qMax(0, datos.value(QStringLiteral("episodio")).toInt());
    m_nombre = datos.value(QStringLiteral("nombre")).toString();
    m_imagen = datos.value(QStringLiteral("imagen")).toString();
    // A card already up has nothing left to announce once the next episode is unknown, so it goes
    // and its timer stops with it.
    if (!conocido() && m_visible) {
        m_visible = false;
        actualizarCuenta();
    }
    Q_EMIT cambiado();
}

QString SiguienteEpisodio::etiqueta() const
{
    return conocido() ? QStringLiteral("T%1 E%2").arg(m_temporada).arg(m_episodio) : QString();
}

void SiguienteEpisodio::alPosicion(qint64 posicion, qint64 duracion)
{
    if (duracion <= 0)
        return;
    // With a 1,200,000 ms episode the card may come up from 1,185,000 ms on. Later updates call
    // intentarMostrar again, which does nothing while the card is up or cancelled.
    if (posicion >= duracion - kAntesDelFinalMs) {
        intentarMostrar();
        return;
    }
    // Back before the last seconds: the episode is not ending any more, and
    // a card the viewer cancelled may come again at the next end.
    const bool habia = m_visible || m_cancelada || m_terminado;
    m_visible = false;
    m_cancelada = false;
    m_terminado = false;
    actualizarCuenta();
    if (habia)
        Q_EMIT cambiado();
}

void SiguienteEpisodio::setReproduciendo(bool reproduciendo)
{
    m_reproduciendo = reproduciendo;
    actualizarCuenta();
}

bool SiguienteEpisodio::alTerminar()
{
    m_terminado = true;
    intentarMostrar();
    actualizarCuenta();
    // A cancelled card also counts as handled, so the caller does not move on by itself against
    // the viewer's choice.
    return m_visible || m_cancelada;
}

void SiguienteEpisodio::intentarMostrar()
{
    if (m_visible || m_cancelada || !conocido() || (m_condicion && !m_condicion()))
        return;
    m_visible = true;
    m_segundos = kCuentaAtrasS;
    m_temporizador->stop();
    actualizarCuenta();
    Q_EMIT cambiado();
}

void SiguienteEpisodio::actualizarCuenta()
{
    // m_terminado keeps the countdown going when the end of the episode also turns playing off.
    // The test for seconds left keeps the timer from starting again after zero, which would emit
    // siguiente twice.
    const bool corre = m_visible && m_segundos > 0 && (m_reproduciendo || m_terminado);
    if (!corre)
        m_temporizador->stop();
    else if (!m_temporizador->isActive())
        m_temporizador->start(1000);
}

void SiguienteEpisodio::alSegundo()
{
    if (!m_visible)
        return;
    m_segundos = qMax(0, m_segundos - 1);
    Q_EMIT cambiado();
    if (m_segundos == 0) {
        m_temporizador->stop();
        Q_EMIT siguiente();
    }
}

void SiguienteEpisodio::verAhora()
{
    if (!m_visible)
        return;
    m_temporizador->stop();
    Q_EMIT siguiente();
}

void SiguienteEpisodio::cancelar()
{
    if (!m_visible)
        return;
    m_visible = false;
    m_cancelada = true;
    actualizarCuenta();
    Q_EMIT cambiado();
}

void SiguienteEpisodio::ocultar()
{
    if (!m_visible)
        return;
    m_visible = false;
    actualizarCuenta();
    Q_EMIT cambiado();
}

} // namespace vexto
