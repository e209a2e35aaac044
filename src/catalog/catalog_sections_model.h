#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace vexto {

// The entries of one catalogue page, top to bottom: the hero banner, the
// continue-watching row, then the sections (rows of posters and top-10
// carousels), each under a key unique on its page. The page's ListView shows
// it; the catalogue state hands it every rebuild, and only what changed
// reaches the view: entries that stay keep their delegates (and so the
// scroll positions of their rows), moved entries are moved, new ones
// inserted, vanished ones removed, and an entry whose content changed gets
// dataChanged for the roles that did.
class ModeloSeccionesCatalogo : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Each page's model belongs to CatalogoGridStateRD")

public:
    enum Rol {
        // "#hero", "#continuar", or the section's title.
        ClaveRol = Qt::UserRole + 1,
        // "hero", "continuar", "fila" or "top10".
        TipoRol,
        // Icon name of the section's header ("" for the hero and continue row).
        IconoRol,
        EsSerieRol,
        // The hero's data (a map), or the row's cards (a list).
        DatosRol,
    };
    Q_ENUM(Rol)

    struct Seccion {
        QString clave;
        QString tipo;
        QString icono;
        bool esSerie = false;
        QVariant datos;
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Makes the model hold nuevas with the fewest removals, moves and
    // inserts. Keys must be unique within nuevas.
    void establecer(const QList<Seccion> &nuevas);

    const QList<Seccion> &secciones() const { return m_secciones; }
    QStringList claves() const;

private:
    void actualizar(int fila, const Seccion &nueva);

    QList<Seccion> m_secciones;
};

} // namespace vexto
