#pragma once

#include "canales_tv.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

namespace vexto {

// The channels a grid shows: a list in display order and the positions of it
// that the search lets through. Texts are converted only for the rows drawn.
class CanalesTvModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by TvScreenState.")

public:
    enum Rol { NombreRol = Qt::UserRole + 1, LogoRol, SenalesRol, FavoritoRol };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Replaces everything at once (a reset: lists reach 100 000 rows).
    void reiniciar(ListaCanalesTv lista, std::vector<std::uint32_t> posiciones);
    void filtrar(std::vector<std::uint32_t> posiciones);
    // Which channels are favourites, per catalogue index (missing: none).
    void marcarFavoritos(std::vector<std::uint8_t> marcado);

    const ListaCanalesTv &lista() const { return m_lista; }
    // Index in the catalogue of a row's channel, -1 outside the rows.
    long indice(int fila) const;

private:
    ListaCanalesTv m_lista;
    std::vector<std::uint32_t> m_posiciones;
    std::vector<std::uint8_t> m_favoritos;
};

} // namespace vexto
