/*
 * Holds the rows of the key list and the flag that shows it. The rows are built at the first call
 * and shared by later ones, while mostrar, cerrar and alternar all pass through setVisible, the
 * one place that changes the flag.
 */
#include "key_map.h"

#include <QVariantMap>

namespace vexto {

QVariantList MapaTeclas::filas()
{
    // Keep in step with the player's key handling and the README's table.
    static const QVariantList lista = [] {
        // The order here is the order of the returned list. fromUtf16 is given no length and reads
        // up to the terminating zero, which these literals have.
        const std::pair<const char16_t *, const char16_t *> filas[] = {
            {u"Espacio", u"Reproducir o pausar"},
            {u"← →", u"Retroceder o avanzar 10 s"},
            {u"↑ ↓", u"Subir o bajar el volumen"},
            {u"M", u"Silenciar o devolver el sonido"},
            {u"F", u"Pantalla completa"},
            {u"A", u"Elegir el audio"},
            {u"S", u"Elegir los subtítulos"},
            {u"V", u"Mostrar u ocultar los subtítulos"},
            {u"G H", u"Subtítulos antes o después (Mayús: de 1 s en 1 s)"},
            {u"[ ]", u"Velocidad más lenta o más rápida"},
            {u"Tab, Mayús+Tab", u"Ir de un control a otro; luego las flechas"},
            {u"Enter, Espacio", u"Pulsar el control elegido"},
            {u"Enter, Esc", u"Con el siguiente episodio anunciado: verlo ahora o cancelarlo"},
            {u"?", u"Mostrar u ocultar esta lista"},
            {u"Esc", u"Salir de pantalla completa o cerrar el reproductor"},
        };
        QVariantList l;
        for (const auto &[teclas, accion] : filas)
            l.append(QVariantMap{{QStringLiteral("teclas"), QString::fromUtf16(teclas)},
                                 {QStringLiteral("accion"), QString::fromUtf16(accion)}});
        return l;
    }();
    return lista;
}

void MapaTeclas::setVisible(bool visible)
{
    // Showing a list already shown emits nothing, so cambiado stands for a real change.
    if (m_visible == visible)
        return;
    m_visible = visible;
    Q_EMIT cambiado();
}

} // namespace vexto
