/*
 * List model that feeds poster cards to QML. establecer() turns each JSON record into a finished
 * card, so data() only hands out stored values while a view scrolls. The raw records and the cards
 * are replaced together and share their order: row n of one belongs to row n of the other.
 */
#include "search_cards_model.h"

#include "identity.h"
#include "search_screen_state.h"
#include "tmdb.h"
#include "variante.h"

namespace vexto {

int ModeloTarjetasBusqueda::rowCount(const QModelIndex &parent) const
{
    // A flat list has no children, so any valid parent has zero rows.
    return parent.isValid() ? 0 : int(m_tarjetas.size());
}

QVariant ModeloTarjetasBusqueda::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_tarjetas.size())
        return {};
    const Tarjeta &t = m_tarjetas.at(index.row());
    switch (role) {
    case RegistroRol: return t.registro;
    case ImagenRol: return t.imagen;
    case CalificacionRol: return t.calificacion;
    case TituloRol: return t.titulo;
    case EsSerieRol: return t.esSerie;
    default: return {};
    }
}

QHash<int, QByteArray> ModeloTarjetasBusqueda::roleNames() const
{
    // These names are what QML delegates bind to; renaming one here breaks them without a compile
    // error.
    return {{RegistroRol, "registro"},
            {ImagenRol, "imagen"},
            {CalificacionRol, "calificacion"},
            {TituloRol, "titulo"},
            {EsSerieRol, "esSerie"}};
}

void ModeloTarjetasBusqueda::establecer(const QList<Json> &registros)
{
    const int antes = int(m_tarjetas.size());
    // The cards are built aside, before the reset begins, so views keep the old rows until the new
    // ones are complete.
    QList<Tarjeta> tarjetas;
    tarjetas.reserve(registros.size());
    for (const Json &r : registros) {
        Tarjeta t;
        t.registro = jsonAVariant(r).toMap();
        const Json *poster = json::find(r, "poster_path");
        t.imagen = poster ? imagenTmdb(*poster, QStringLiteral("w500")) : QString();
        const Json *voto = json::find(r, "vote_average");
        // A missing, non-numeric or zero vote leaves the text empty. Otherwise one decimal is
        // kept: 7.46 becomes "7.5".
        if (voto && json::isNumber(*voto) && voto->get<double>() > 0)
            t.calificacion = QString::number(voto->get<double>(), 'f', 1);
        t.titulo = SearchScreenState::tituloContenido(r);
        t.esSerie = esSerie(r);
        tarjetas.append(std::move(t));
    }
    beginResetModel();
    m_registros = registros;
    m_tarjetas = std::move(tarjetas);
    endResetModel();
    // Compared with the size from before the reset: swapping 20 cards for 20 others resets the
    // model but does not announce a new count.
    if (antes != m_tarjetas.size())
        Q_EMIT countChanged();
}

QVariantMap ModeloTarjetasBusqueda::registro(int fila) const
{
    // A row outside the list gives an empty map, so a caller holding an old index does not read
    // past the end.
    return fila >= 0 && fila < m_tarjetas.size() ? m_tarjetas.at(fila).registro : QVariantMap();
}

} // namespace vexto
