/*
 * Keeps a cursor over a fixed channel list and a search-narrowed view of it. Both m_actual and
 * m_anterior are positions in m_lista.orden, so a new search never moves them, while m_posiciones
 * holds the matching positions in ascending order, which the binary searches need. Each move works
 * out a position and hands it to irA(), the one place that changes the cursor after construction.
 */
#include "zapping_tv.h"

#include <algorithm>

namespace vexto {

ZappingTv::ZappingTv(ListaCanalesTv lista, const QString &busqueda, long actual, QObject *parent)
    : QObject(parent), m_lista(std::move(lista)), m_modelo(new CanalesTvModel(this)), m_busqueda(busqueda)
{
    for (size_t p = 0; p < m_lista.orden.size() && actual >= 0; ++p) {
        if (m_lista.orden[p] == std::uint32_t(actual)) {
            m_actual = p;
            break;
        }
    }
    m_posiciones = canales::filtrar(m_lista, m_busqueda);
    m_modelo->reiniciar(m_lista, m_posiciones);
}

long ZappingTv::actual() const { return m_actual == kNinguno ? -1 : long(m_lista.orden[m_actual]); }

bool ZappingTv::hayOtros() const
{
    return m_lista.orden.size() > 1 || (m_lista.orden.size() == 1 && m_actual == kNinguno);
}

int ZappingTv::filaActual() const
{
    const auto it = std::lower_bound(m_posiciones.begin(), m_posiciones.end(), std::uint32_t(m_actual));
    return m_actual != kNinguno && it != m_posiciones.end() && *it == m_actual ? int(it - m_posiciones.begin()) : -1;
}

std::optional<CanalTv> ZappingTv::irA(size_t posicion)
{
    if (posicion == m_actual || posicion >= m_lista.orden.size())
        return std::nullopt;
    // Saved before m_actual is replaced, so volver() swaps the two and a second call returns to
    // where the first began.
    m_anterior = m_actual;
    m_actual = posicion;
    Q_EMIT cambiado();
    return m_lista.catalogo->canal(m_lista.orden[posicion]);
}

// The search may hide the channel playing: with matches 2, 5 and 9 and position 6 playing, next is
// 9 and previous is 5. A lone match that is already playing ends in irA()'s refusal.
std::optional<CanalTv> ZappingTv::siguiente()
{
    if (m_posiciones.empty())
        return std::nullopt;
    // The first one shown after the channel playing, round to the first.
    auto it = m_actual == kNinguno ? m_posiciones.begin()
                                   : std::upper_bound(m_posiciones.begin(), m_posiciones.end(), std::uint32_t(m_actual));
    if (it == m_posiciones.end())
        it = m_posiciones.begin();
    return irA(*it);
}

std::optional<CanalTv> ZappingTv::anterior()
{
    if (m_posiciones.empty())
        return std::nullopt;
    auto it = m_actual == kNinguno ? m_posiciones.end()
                                   : std::lower_bound(m_posiciones.begin(), m_posiciones.end(), std::uint32_t(m_actual));
    // Wrapping to the end makes std::prev() give the last match; from begin() it would step
    // outside the vector.
    if (it == m_posiciones.begin())
        it = m_posiciones.end();
    return irA(*std::prev(it));
}

std::optional<CanalTv> ZappingTv::volver()
{
    if (m_anterior == kNinguno)
        return std::nullopt;
    return irA(m_anterior);
}

std::optional<CanalTv> ZappingTv::elegir(int fila)
{
    if (fila < 0 || size_t(fila) >= m_posiciones.size())
        return std::nullopt;
    return irA(m_posiciones[size_t(fila)]);
}

void ZappingTv::filtrar(const QString &texto)
{
    if (texto == m_busqueda)
        return;
    m_busqueda = texto;
    m_posiciones = canales::filtrar(m_lista, texto);
    m_modelo->filtrar(m_posiciones);
    Q_EMIT cambiado();
}

} // namespace vexto
