/*
 * Decides when the controls and the pointer show, from one timer, one flag and a bit mask of
 * holds. Pointer movements and keys start the timer; its expiry hides the controls unless a hold
 * remains, and clearing the last hold starts it afresh.
 */
#include "controls_visibility.h"

#include "clock.h"

namespace vexto {

VisibilidadControles::VisibilidadControles(QObject *parent) : QObject(parent), m_temporizador(new Timer(this))
{
    connect(m_temporizador, &Timer::timeout, this, &VisibilidadControles::alVencer);
}

bool VisibilidadControles::punteroOculto() const
{
    // With only Pausa set, 1 & (2 | 8) is 0, so the pointer hides along with hidden controls.
    return !m_visibles && !(m_retenciones & (Dialogo | SinImagen));
}

void VisibilidadControles::retener(Retencion motivo, bool activa)
{
    const unsigned antes = m_retenciones;
    m_retenciones = activa ? (m_retenciones | motivo) : (m_retenciones & ~unsigned(motivo));
    if (m_retenciones == antes)
        return;
    if (m_retenciones == 0)
        m_temporizador->start(kOcultarMs);
    Q_EMIT cambiado();
}

void VisibilidadControles::movimientoPuntero(double x, double y)
{
    const QPointF punto(x, y);
    // The optional starts empty and equals no point, so the first position counts as movement.
    if (m_ultimoPuntero == punto)
        return;
    m_ultimoPuntero = punto;
    mostrar();
}

void VisibilidadControles::mostrar()
{
    m_temporizador->start(kOcultarMs);
    setVisibles(true);
}

void VisibilidadControles::prolongar()
{
    if (m_visibles)
        m_temporizador->start(kOcultarMs);
}

void VisibilidadControles::alternar()
{
    if (m_visibles) {
        m_temporizador->stop();
        setVisibles(false);
    } else {
        mostrar();
    }
}

void VisibilidadControles::setVisibles(bool visibles)
{
    if (!visibles)
        m_temporizador->stop();
    if (m_visibles == visibles)
        return;
    m_visibles = visibles;
    Q_EMIT cambiado();
}

void VisibilidadControles::alVencer()
{
    // An expiry during a hold changes nothing; retener starts a new countdown once the mask is 0.
    if (m_retenciones == 0)
        setVisibles(false);
}

} // namespace vexto
