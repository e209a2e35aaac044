/*
 * Feeds the channel grid from a shared catalogue through two steps of indirection: a row picks a
 * position, the position picks an entry of the list's order, and that entry is a catalogue index.
 * Searching swaps only the positions, while the favourite marks are kept apart, by catalogue
 * index, and so outlast a new search.
 */
#include "canales_tv_model.h"

namespace vexto {

int CanalesTvModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_posiciones.size());
}

long CanalesTvModel::indice(int fila) const
{
    if (fila < 0 || size_t(fila) >= m_posiciones.size())
        return -1;
    return long(m_lista.indice(m_posiciones[size_t(fila)]));
}

QVariant CanalesTvModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    // checkIndex() has ruled out rows outside m_posiciones, so indice() cannot give -1 here and
    // turn into a huge index.
    const auto i = size_t(indice(index.row()));
    const CatalogoCanalesTv &catalogo = *m_lista.catalogo;
    const auto texto = [](std::string_view t) { return QString::fromUtf8(t.data(), qsizetype(t.size())); };
    switch (role) {
    case Qt::DisplayRole:
    case NombreRol: return texto(catalogo.nombre(i));
    case LogoRol: return texto(catalogo.logo(i));
    case SenalesRol: return int(catalogo.totalFuentes(i));
    case FavoritoRol: return i < m_favoritos.size() && m_favoritos[i] != 0;
    default: return {};
    }
}

QHash<int, QByteArray> CanalesTvModel::roleNames() const
{
    return {{NombreRol, "nombre"}, {LogoRol, "logo"}, {SenalesRol, "senales"}, {FavoritoRol, "favorito"}};
}

// Leaves m_favoritos alone: those marks follow catalogue indices, so a list with another catalogue
// needs marcarFavoritos() too.
void CanalesTvModel::reiniciar(ListaCanalesTv lista, std::vector<std::uint32_t> posiciones)
{
    beginResetModel();
    m_lista = std::move(lista);
    m_posiciones = std::move(posiciones);
    endResetModel();
}

void CanalesTvModel::marcarFavoritos(std::vector<std::uint8_t> marcado)
{
    if (marcado == m_favoritos)
        return;
    m_favoritos = std::move(marcado);
    if (!m_posiciones.empty())
        Q_EMIT dataChanged(index(0), index(int(m_posiciones.size()) - 1), {FavoritoRol});
}

void CanalesTvModel::filtrar(std::vector<std::uint32_t> posiciones)
{
    if (posiciones == m_posiciones)
        return;
    beginResetModel();
    m_posiciones = std::move(posiciones);
    endResetModel();
}

} // namespace vexto
