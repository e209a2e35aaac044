#pragma once

#include "json.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

namespace vexto {

// The poster cards of one list of the search tab (a discovery row or the
// results): each record with what its card draws, worked out once when the
// list is handed over. The list is always replaced whole.
class ModeloTarjetasBusqueda : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Each list's model belongs to SearchScreenState")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Rol {
        RegistroRol = Qt::UserRole + 1,  // the content record, as a map
        ImagenRol,                       // poster URL (w500), "" without poster_path
        CalificacionRol,                 // vote_average with one decimal, "" when not above 0
        TituloRol,                       // title, else name, else "Sin título"
        EsSerieRol,
    };
    Q_ENUM(Rol)

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void establecer(const QList<Json> &registros);
    const QList<Json> &registros() const { return m_registros; }
    // The record of a row as a map (for opening it); an empty map outside.
    Q_INVOKABLE QVariantMap registro(int fila) const;

Q_SIGNALS:
    void countChanged();

private:
    struct Tarjeta {
        QVariantMap registro;
        QString imagen;
        QString calificacion;
        QString titulo;
        bool esSerie = false;
    };
    QList<Json> m_registros;
    QList<Tarjeta> m_tarjetas;
};

} // namespace vexto
