/*
 * Decides from raw pointer events whether a touch is the swipe back, following one pointer id from
 * press to release.
 */
#include "back_gesture.h"

#include <algorithm>
#include <cmath>

namespace vexto {

void VextoLeftEdgeBackGesture::pointerDown(int id, double x, double y, double anchoVentana)
{
    // The zone is 72 wide in a window of 300, and capped at 88 in one of 1000.
    if (x > std::min(kFraccionZona * anchoVentana, kZonaMaxima))
        return;
    m_id = id;
    m_inicio = QPointF(x, y);
    m_tieneInicio = true;
    m_disparado = false;
}

bool VextoLeftEdgeBackGesture::pointerMove(int id, double x, double y)
{
    if (id != m_id || !m_tieneInicio || m_disparado)
        return false;
    const double dx = x - m_inicio.x();
    const double dy = std::abs(y - m_inicio.y());
    // With dy 50, a dx of 60 passes (over 56); with dy 55 it fails (61.6).
    if (dx >= kDistanciaMinima && dx > kRelacionHorizontal * dy) {
        m_disparado = true;
        return true;
    }
    return false;
}

void VextoLeftEdgeBackGesture::pointerUp(int id)
{
    if (id != m_id)
        return;
    m_id = -1;
    m_tieneInicio = false;
    m_disparado = false;
}

} // namespace vexto
