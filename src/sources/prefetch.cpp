/*
 * Keeps one running or finished stream preparation per movie id, so that a warm-up and a later
 * play request share the same work. A request joins the stored task while it is young enough;
 * otherwise it starts descargarFuentesPelicula, which asks TMDB for the IMDb id, then the sources
 * for streams, and ranks them. Tasks and start times sit in two maps under the same key and are
 * written and erased together. A change of source empties both through a listener that the first
 * use of the cache registers.
 */
#include "prefetch.h"

#include "clock.h"
#include "http.h"
#include "log.h"
#include "shared_task.h"
#include "source_service.h"
#include "tmdb.h"

#include <map>
#include <stdexcept>

namespace vexto {

namespace {

struct Cache {
    std::map<qint64, SharedTask<FuentesPreparadas>> preparaciones;
    std::map<qint64, qint64> inicios;  // Clock::nowMs() at the start of each
    int oyente = 0;
};

Cache &cache()
{
    static Cache c;
    // The handle is stored by the first call, and handles start at 1, so 0 means not registered
    // yet. The listener calls vaciar(), which comes back here and finds the handle set, so it does
    // not register again.
    if (c.oyente == 0)
        c.oyente = VextoSourceService::addCacheListener([] { FuentesPeliculasVexto::vaciar(); });
    return c;
}

qint64 idDe(const Json &movie)
{
    const Json *id = json::find(movie, "id");
    const std::optional<qint64> valor = id ? json::truncToInt(*id) : std::nullopt;
    if (!valor)
        throw std::runtime_error("id");
    return *valor;
}

// Forgets the preparation of id, unless a newer one has taken its place.
void olvidarSiEsLaMisma(qint64 id, const SharedTask<FuentesPreparadas> &preparacion)
{
    Cache &c = cache();
    auto it = c.preparaciones.find(id);
    // The caller may have waited long enough for the entry to expire and be replaced, or for
    // vaciar() to remove it. Comparing the tasks keeps a late failure from erasing its successor.
    if (it != c.preparaciones.end() && it->second == preparacion) {
        c.preparaciones.erase(it);
        c.inicios.erase(id);
    }
}

// Absent titles stay in the list, as null texts.
QString tituloDe(const Json &objeto, std::string_view clave)
{
    return json::textOfPresent(objeto, clave).value_or(QString());
}

} // namespace

int &FuentesPeliculasVexto::limiteTmdbMs()
{
    static int ms = 4000;
    return ms;
}

QCoro::Task<FuentesPreparadas> FuentesPeliculasVexto::prepararFuentesPelicula(Json movie)
{
    const qint64 id = idDe(movie);
    Cache &c = cache();
    const qint64 ahora = Clock::instance().nowMs();
    SharedTask<FuentesPreparadas> preparacion;
    auto guardada = c.preparaciones.find(id);
    auto inicio = c.inicios.find(id);
    // Age counts from the start, not from the result: work begun at 1,000 ms is joined at 480,999
    // and replaced at 481,000.
    if (guardada != c.preparaciones.end() && inicio != c.inicios.end() && ahora - inicio->second < kVidaMs) {
        preparacion = guardada->second;
    } else {
        c.preparaciones.erase(id);
        c.inicios.erase(id);
        auto trabajo = descargarFuentesPelicula(std::move(movie));
        preparacion = SharedTask<FuentesPreparadas>::start(std::move(trabajo));
        // Stored before the first co_await, so a second request for the same movie finds this task
        // rather than starting another.
        c.preparaciones[id] = preparacion;
        c.inicios[id] = ahora;
    }

    try {
        auto espera = preparacion.result();
        FuentesPreparadas resultado = co_await std::move(espera);
        if (resultado.fuentes.isEmpty())
            olvidarSiEsLaMisma(id, preparacion);
        co_return resultado;
    } catch (...) {
        olvidarSiEsLaMisma(id, preparacion);
        throw;
    }
}

void FuentesPeliculasVexto::precalentarFuentesPelicula(Json movie)
{
    auto tarea = [](Json m) -> QCoro::Task<> {
        try {
            auto preparacion = prepararFuentesPelicula(std::move(m));
            co_await std::move(preparacion);
        } catch (...) {
            // Warming is best effort: play asks again and reports the error.
        }
    }(std::move(movie));
    startDetached(std::move(tarea));
}

QCoro::Task<FuentesPreparadas> FuentesPeliculasVexto::descargarFuentesPelicula(Json movie)
{
    const qint64 id = idDe(movie);
    const QUrl uri = uriTmdbVexto(urlDetallesPeliculaTmdb(id));
    auto pedido = Http::get(uri, {{"Accept", "application/json"}}, limiteTmdbMs());
    const HttpResponse r = co_await std::move(pedido);
    if (r.error != HttpError::None || r.status != 200)
        throw std::runtime_error("details");
    auto decodificado = json::decodeObjectOrEmptyAsync(r.body);
    const Json detalles = co_await std::move(decodificado);
    const Json *imdbValor = json::find(detalles, "imdb_id");
    const QString imdb = imdbValor && !imdbValor->is_null() ? json::textOf(*imdbValor).trimmed() : QString();
    if (imdb.isEmpty())
        throw std::runtime_error("imdb");

    auto busqueda = VextoSourceService::getStreams(QStringLiteral("movie"), imdb);
    const Json streams = co_await std::move(busqueda);
    // The record's titles and TMDB's may be in different languages; the ranking takes the best
    // match among the four.
    const QStringList titulos{tituloDe(movie, "title"), tituloDe(movie, "original_title"),
                              tituloDe(detalles, "title"), tituloDe(detalles, "original_title")};
    co_return FuentesPreparadas{imdb, extraerFuentesStreaming(streams, titulos)};
}

void FuentesPeliculasVexto::vaciar()
{
    Cache &c = cache();
    c.preparaciones.clear();
    c.inicios.clear();
}

int FuentesPeliculasVexto::entradas() { return int(cache().preparaciones.size()); }

} // namespace vexto
