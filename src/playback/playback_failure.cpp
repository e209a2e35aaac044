/*
 * Keeps the last failure reason and turns it into the text of the card. anotar changes the reason
 * silently; mostrar and reiniciar emit cambiado, and only when the card's visibility changes.
 */
#include "playback_failure.h"

namespace vexto {

QString FalloReproduccion::texto(Motivo motivo)
{
    switch (motivo) {
    case Motivo::SinFuentes:
        return QStringLiteral("No hay fuentes disponibles para este contenido.");
    case Motivo::SinRespuesta:
        return QStringLiteral("Ninguna fuente respondió a tiempo.");
    case Motivo::NoAbren:
        return QStringLiteral("No se pudo abrir ninguna fuente.");
    case Motivo::Conexion:
        return QStringLiteral("Se perdió la conexión con la fuente.");
    // An unknown reason gives an empty text.
    case Motivo::Desconocido:
        break;
    }
    return {};
}

void FalloReproduccion::mostrar()
{
    if (m_visible)
        return;
    m_visible = true;
    Q_EMIT cambiado();
}

void FalloReproduccion::reiniciar()
{
    // Cleared even while the card is hidden, so a reason noted in one search cannot show up in the
    // next.
    m_motivo = Motivo::Desconocido;
    if (!m_visible)
        return;
    m_visible = false;
    Q_EMIT cambiado();
}

} // namespace vexto
