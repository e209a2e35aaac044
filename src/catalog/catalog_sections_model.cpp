#include "catalog_sections_model.h"

#include <QSet>

namespace vexto {

int ModeloSeccionesCatalogo::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_secciones.size());
}

QVariant ModeloSeccionesCatalogo::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Seccion &s = m_secciones.at(index.row());
    switch (role) {
    case ClaveRol:
        return s.clave;
    case TipoRol:
        return s.tipo;
    case IconoRol:
        return s.icono;
    case EsSerieRol:
        return s.esSerie;
    case DatosRol:
        return s.datos;
    default:
        return {};
    }
}

QHash<int, QByteArray> ModeloSeccionesCatalogo::roleNames() const
{
    return {{ClaveRol, "clave"}, {TipoRol, "tipo"}, {IconoRol, "icono"}, {EsSerieRol, "esSerie"}, {DatosRol, "datos"}};
}

QStringList ModeloSeccionesCatalogo::claves() const
{
    QStringList claves;
    for (const Seccion &s : m_secciones)
        claves << s.clave;
    return claves;
}

void ModeloSeccionesCatalogo::actualizar(int fila, const Seccion &nueva)
{
    Seccion &actual = m_secciones[fila];
    QList<int> roles;
    if (actual.tipo != nueva.tipo)
        roles << TipoRol;
    if (actual.icono != nueva.icono)
        roles << IconoRol;
    if (actual.esSerie != nueva.esSerie)
        roles << EsSerieRol;
    if (actual.datos != nueva.datos)
        roles << DatosRol;
    if (roles.isEmpty())
        return;
    actual = nueva;
    const QModelIndex i = index(fila);
    Q_EMIT dataChanged(i, i, roles);
}

namespace {

// Positions (into posiciones) of one longest increasing run of values, not
// necessarily contiguous: the entries that can stay while the others move.
QList<int> subsecuenciaCreciente(const QList<int> &posiciones)
{
    const int n = int(posiciones.size());
    QList<int> largo(n, 1);
    QList<int> previo(n, -1);
    int mejor = -1;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < i; ++j) {
            if (posiciones[j] < posiciones[i] && largo[j] + 1 > largo[i]) {
                largo[i] = largo[j] + 1;
                previo[i] = j;
            }
        }
        if (mejor < 0 || largo[i] > largo[mejor])
            mejor = i;
    }
    QList<int> run;
    for (int i = mejor; i >= 0; i = previo[i])
        run.prepend(i);
    return run;
}

int posicionDe(const QList<ModeloSeccionesCatalogo::Seccion> &lista, const QString &clave)
{
    for (int i = 0; i < lista.size(); ++i)
        if (lista.at(i).clave == clave)
            return i;
    return -1;
}

} // namespace

void ModeloSeccionesCatalogo::establecer(const QList<Seccion> &nuevas)
{
    QSet<QString> clavesNuevas;
    for (const Seccion &s : nuevas)
        clavesNuevas.insert(s.clave);

    // 1. Entries that are gone, a run of neighbours at a time, from the end.
    for (int fin = int(m_secciones.size()) - 1; fin >= 0;) {
        if (clavesNuevas.contains(m_secciones.at(fin).clave)) {
            --fin;
            continue;
        }
        int inicio = fin;
        while (inicio > 0 && !clavesNuevas.contains(m_secciones.at(inicio - 1).clave))
            --inicio;
        beginRemoveRows({}, inicio, fin);
        m_secciones.remove(inicio, fin - inicio + 1);
        endRemoveRows();
        fin = inicio - 1;
    }

    // 2. The entries that stay, in their new order. The longest run already
    // in that order stays put; each other one moves right behind the entry
    // that precedes it in the new order.
    QStringList quedan;
    QList<int> posiciones;
    for (const Seccion &s : nuevas) {
        const int p = posicionDe(m_secciones, s.clave);
        if (p >= 0) {
            quedan << s.clave;
            posiciones << p;
        }
    }
    QSet<QString> fijas;
    for (int i : subsecuenciaCreciente(posiciones))
        fijas.insert(quedan.at(i));
    QString anterior;
    for (const QString &clave : quedan) {
        if (!fijas.contains(clave)) {
            const int desde = posicionDe(m_secciones, clave);
            const int tras = anterior.isEmpty() ? -1 : posicionDe(m_secciones, anterior);
            // Qt counts the destination before the move, QList after it.
            const int destino = tras + 1;
            const int hasta = desde < destino ? destino - 1 : destino;
            if (desde != hasta) {
                beginMoveRows({}, desde, desde, {}, destino);
                m_secciones.move(desde, hasta);
                endMoveRows();
            }
        }
        anterior = clave;
    }

    // 3. New entries, a run at a time; changed contents of the others.
    for (int i = 0; i < nuevas.size();) {
        if (i < m_secciones.size() && m_secciones.at(i).clave == nuevas.at(i).clave) {
            actualizar(i, nuevas.at(i));
            ++i;
            continue;
        }
        // The entries that stay are in order by now: a mismatch is a new one.
        int fin = i;
        while (fin + 1 < nuevas.size() && posicionDe(m_secciones, nuevas.at(fin + 1).clave) < 0)
            ++fin;
        beginInsertRows({}, i, fin);
        for (int k = i; k <= fin; ++k)
            m_secciones.insert(k, nuevas.at(k));
        endInsertRows();
        i = fin + 1;
    }
}

} // namespace vexto
