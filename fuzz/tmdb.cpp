// TMDB answers: a list answer or a detail answer, turned into the records
// and the card, hero, cast and season data the screens show.

#include "catalog_state.h"
#include "detail_common.h"
#include "fuzz_input.h"
#include "movie_detail_state.h"
#include "search_screen_state.h"
#include "series_detail_state.h"
#include "tmdb.h"

#include <QMetaProperty>

using namespace vexto;

namespace {

// Every property the page's QML could bind to.
void leerPropiedades(const QObject &objeto)
{
    const QMetaObject *meta = objeto.metaObject();
    // Starting at propertyOffset() skips properties inherited from base classes, such as
    // objectName, and reading through the meta-object runs each getter the way a binding would.
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i)
        (void)meta->property(i).read(&objeto);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // One body feeds the list, search and detail code alike, so it is free to be any JSON value
    // and not only an object.
    const Json cuerpo = json::decodeOrNull(fuzz::comoBytes(data, size));

    const QList<Json> peliculas = registrosDeLista(cuerpo, QStringLiteral("movie"), true);
    const QList<Json> series = registrosDeLista(cuerpo, QStringLiteral("tv"), false);
    for (const Json &r : CatalogoGridStateRD::mezclarContenido(peliculas, series)) {
        (void)CatalogoGridStateRD::datosHero(r, false);
        (void)CatalogoGridStateRD::datosTarjeta(r, true);
    }

    // Without "results" the normaliser still runs, on a null Json.
    const Json *resultados = json::find(cuerpo, "results");
    for (const Json &r : SearchScreenState::normalizarContenido(resultados ? *resultados : Json()))
        (void)SearchScreenState::tituloContenido(r);
    (void)SearchScreenState::normalizarContenido(resultados ? *resultados : Json(), QStringLiteral("tv"));

    if (const Json *creditos = json::find(cuerpo, "credits"))
        if (const Json *reparto = json::find(*creditos, "cast"))
            (void)construirRepartoPrincipal(*reparto);
    // Seasons must come out in ascending order; equal neighbours pass, so 1, 1, 2 is accepted and
    // 2, 1 traps.
    const QList<int> temporadas = temporadasDeDetalles(cuerpo);
    for (qsizetype i = 1; i < temporadas.size(); ++i)
        if (temporadas[i] < temporadas[i - 1])
            __builtin_trap();

    // Static, so each state object is built once and reused: setPelicula and setSerie meet
    // whatever the previous input left behind.
    static DetallePeliculaScreenState pelicula;
    pelicula.setPelicula(cuerpo);
    leerPropiedades(pelicula);
    static DetalleSerieScreenState serie;
    serie.setSerie(cuerpo);
    leerPropiedades(serie);
    return 0;
}
