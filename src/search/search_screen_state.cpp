/*
 * Loads the discovery rows and runs the searches of the search tab against TMDB. Requests pass
 * through obtenerListado, which turns failures into ErrorListadoTmdb and filters the answer with
 * normalizarContenido; the tasks then hand the lists to the card models and emit cambiado. Typing
 * goes through the m_espera timer, while submitting and a language change call ejecutarBusqueda
 * directly. m_generacion ties a search to the state of the field, so an overtaken answer is
 * dropped. Everything that resumes after a wait checks a QPointer before it touches the state.
 */
#include "search_screen_state.h"

#include "async.h"
#include "clock.h"
#include "http.h"
#include "identity.h"
#include "language.h"
#include "log.h"
#include "prefetch.h"
#include "tmdb.h"
#include "variante.h"

#include <QHash>
#include <QPointer>

#include <algorithm>

namespace vexto {

namespace {

void registrar(const QString &texto) { log::line(QStringLiteral("[VEXTO BUSQUEDA] ") + texto); }

QUrl direccion(const QString &ruta, const QString &resto = {}) { return uriTmdbVexto(urlTmdb(ruta, resto)); }

// The text is percent-encoded so that its own characters cannot split the query string: "a&b"
// travels as "a%26b". Only the first page is requested.
QUrl direccionBusqueda(const QString &consulta)
{
    return direccion(QStringLiteral("/search/multi"),
                     QStringLiteral("include_adult=false&query=") + QString::fromLatin1(QUrl::toPercentEncoding(consulta))
                         + QStringLiteral("&page=1"));
}

// A missing or non-numeric popularity counts as 0, so such a record sorts behind those with a
// positive one instead of failing.
double popularidad(const Json &registro)
{
    const Json *p = json::find(registro, "popularity");
    return p && json::isNumber(*p) ? p->get<double>() : 0.0;
}

QList<Json> primeros(QList<Json> lista, int cuantos)
{
    if (lista.size() > cuantos)
        lista.resize(cuantos);
    return lista;
}

} // namespace

SearchScreenState::SearchScreenState(QObject *parent) : QObject(parent), m_espera(new Timer(this))
{
    m_idiomaBusqueda = idiomaActualVexto();
    m_espera->setSingleShot(true);
    // The text is read from m_textoPendiente when the timer fires, not when it is connected, so
    // one connection serves every keystroke.
    connect(m_espera, &Timer::timeout, this, [this] { startDetached(ejecutarBusqueda(m_textoPendiente), registrar); });
}

// Stops a waiting debounce. A request already sent is not cancelled; its task finds the QPointer
// empty and ends.
SearchScreenState::~SearchScreenState() { cancelarEspera(); }

void SearchScreenState::iniciar()
{
    // A second call would connect the language signal again and load the rows twice.
    if (m_iniciado)
        return;
    m_iniciado = true;
    // Read again because the language may have changed since construction, and recargarPorIdioma
    // compares against this value.
    m_idiomaBusqueda = idiomaActualVexto();
    connect(IdiomaVexto::idiomaAplicacionVextoNotifier(), &IdiomaVexto::codigoChanged, this,
            [this] { recargarPorIdioma(); });
    cargarDescubrimiento();
}

void SearchScreenState::cancelarEspera()
{
    if (m_espera)
        m_espera->stop();
}

// ---- TMDB lists ---------------------------------------------------------------------

QList<Json> SearchScreenState::normalizarContenido(const Json &lista, const std::optional<QString> &tipoForzado)
{
    QList<Json> salida;
    if (!lista.is_array())
        return salida;
    // Maps "type:id" to a place in salida. For movie 603, series 603 and movie 603 again, the
    // result has two entries: the third record overwrites place 0, and the series stays at place 1
    // because its key differs.
    QHash<QString, qsizetype> posiciones;
    for (const Json &elemento : lista) {
        if (!elemento.is_object())
            continue;
        const Json *idJson = json::find(elemento, "id");
        if (!idJson || !json::isNumber(*idJson))
            continue;
        // A number no integer holds (1e20) cannot be keyed either.
        const std::optional<qint64> id = json::truncToInt(*idJson);
        if (!id)
            continue;
        // A forced type wins over the record's own media_type. Without one, the record must name
        // its type itself; people, which TMDB's multi search also returns, are dropped by the next
        // check.
        const QString tipo = tipoForzado ? *tipoForzado : json::textOfMember(elemento, "media_type");
        if (tipo != QLatin1String("movie") && tipo != QLatin1String("tv"))
            continue;
        // Adult titles leave before the key is looked up, so one never replaces an earlier
        // duplicate.
        if (const Json *adulto = json::find(elemento, "adult"); adulto && json::isTrue(*adulto))
            continue;
        Json copia = elemento;
        // Writing the type into the copy lets the list be normalized again later without a forced
        // type, as obtenerPopularesMixtos does.
        copia["media_type"] = tipo.toStdString();
        const QString clave = tipo + QLatin1Char(':') + QString::number(*id);
        if (const auto it = posiciones.constFind(clave); it != posiciones.constEnd()) {
            salida[*it] = std::move(copia);
        } else {
            posiciones.insert(clave, salida.size());
            salida.append(std::move(copia));
        }
    }
    return salida;
}

QCoro::Task<QList<Json>> SearchScreenState::obtenerListado(QUrl url, std::optional<QString> tipoForzado)
{
    HttpRequest pedido;
    pedido.url = std::move(url);
    pedido.timeoutMs = kLimiteMs;
    const HttpResponse r = co_await Http::send(std::move(pedido));
    // Tested ahead of the general error, because a time-out gets its own message.
    if (r.error == HttpError::Timeout)
        throw ErrorListadoTmdb("TMDB no respondió a tiempo");
    if (r.error != HttpError::None)
        throw ErrorListadoTmdb(("TMDB no disponible: " + r.errorString).toStdString());
    if (r.status != 200)
        throw ErrorListadoTmdb(QStringLiteral("TMDB respondió %1").arg(r.status).toStdString());
    // An answer that is not JSON at all (an HTML error page from a proxy, a
    // cut body) is a failure, not an empty list.
    auto decodificado = json::decodeOrNullAsync(r.body);
    const Json cuerpo = co_await std::move(decodificado);
    // The decoder gives null both for a body it cannot read and for a literal "null", so the body
    // itself tells them apart.
    if (cuerpo.is_null() && r.body.trimmed() != "null")
        throw ErrorListadoTmdb("TMDB respondió algo que no es JSON");
    const Json *resultados = json::find(cuerpo, "results");
    // An answer without "results" passes a null value, which normalizarContenido turns into an
    // empty list.
    co_return normalizarContenido(resultados ? *resultados : Json(), tipoForzado);
}

QCoro::Task<QList<Json>> SearchScreenState::obtenerPopularesMixtos()
{
    // Both requests are under way before the first wait.
    auto peliculas = obtenerListado(direccion(QStringLiteral("/movie/popular"), QStringLiteral("region=US&page=1")),
                                    QStringLiteral("movie"));
    auto series = obtenerListado(direccion(QStringLiteral("/tv/popular"), QStringLiteral("page=1")), QStringLiteral("tv"));
    // The first failure is kept while the second request is still awaited, so both have ended
    // before anything is raised. One failure is enough to lose the whole row: movies alone are not
    // returned.
    std::exception_ptr error;
    QList<Json> unidas;
    try {
        unidas = co_await std::move(peliculas);
    } catch (...) {
        error = std::current_exception();
    }
    try {
        unidas += co_await std::move(series);
    } catch (...) {
        if (!error)
            error = std::current_exception();
    }
    if (error)
        std::rethrow_exception(error);
    // The joined list goes through normalizarContenido once more as a JSON array. No type is
    // forced, since each record already carries its own, and a movie and a series with the same id
    // both stay.
    Json todas = Json::array();
    for (Json &r : unidas)
        todas.push_back(std::move(r));
    QList<Json> mezcla = normalizarContenido(todas);
    // Sorting comes before the cut, so the row holds the most popular of both lists together. The
    // sort is stable: at equal popularity movies stay ahead of series, as they were joined.
    std::stable_sort(mezcla.begin(), mezcla.end(),
                     [](const Json &a, const Json &b) { return popularidad(a) > popularidad(b); });
    co_return primeros(std::move(mezcla), kMaxFila);
}

QString SearchScreenState::tituloContenido(const Json &registro)
{
    std::optional<QString> titulo = json::textOfPresent(registro, "title");
    // The name is read only when there is no title. The text is returned untrimmed; trimming only
    // decides whether it is blank.
    if (!titulo)
        titulo = json::textOfPresent(registro, "name");
    return titulo && !titulo->trimmed().isEmpty() ? *titulo : QStringLiteral("Sin título");
}

// ---- discovery --------------------------------------------------------------------------

void SearchScreenState::cargarDescubrimiento() { startDetached(cargarDescubrimientoTarea(), registrar); }

QCoro::Task<> SearchScreenState::cargarDescubrimientoTarea()
{
    QPointer<SearchScreenState> self(this);
    // Set before the requests start, so the screen shows the loading state and drops an old error
    // at once.
    m_cargandoDescubrimiento = true;
    m_errorDescubrimiento.clear();
    Q_EMIT cambiado();

    // The three lists travel together.
    auto hoy = obtenerListado(direccion(QStringLiteral("/trending/all/day")));
    auto semana = obtenerListado(direccion(QStringLiteral("/trending/all/week")));
    auto populares = obtenerPopularesMixtos();
    QList<Json> listaHoy, listaSemana, listaPopulares;
    QString fallo;
    // Keeps the message of the first failure only. Each list is awaited in its own try, so a
    // failed one does not keep the others from being awaited.
    auto anotar = [&fallo](const std::exception &e) {
        if (fallo.isEmpty())
            fallo = QString::fromStdString(e.what());
    };
    try {
        listaHoy = co_await std::move(hoy);
    } catch (const std::exception &e) {
        anotar(e);
    }
    try {
        listaSemana = co_await std::move(semana);
    } catch (const std::exception &e) {
        anotar(e);
    }
    try {
        listaPopulares = co_await std::move(populares);
    } catch (const std::exception &e) {
        anotar(e);
    }
    // Loads are not told apart: whichever answer comes last fills the rows.
    if (!self)
        co_return;
    m_cargandoDescubrimiento = false;
    // An empty row is no error: it is simply not shown (the page still pulls
    // down to reload).
    if (!fallo.isEmpty()) {
        // All or nothing: if one of the lists fails, the rows keep their earlier content, even
        // when the other two arrived. The cause goes to the log, and the screen gets a general
        // message.
        registrar(QStringLiteral("descubrimiento: ") + fallo);
        m_errorDescubrimiento = QStringLiteral("No se pudieron cargar las tendencias. Revisa tu conexión.");
    } else {
        // These two are cut here; the popular list was already cut by obtenerPopularesMixtos.
        m_hoy->establecer(primeros(std::move(listaHoy), kMaxFila));
        m_semana->establecer(primeros(std::move(listaSemana), kMaxFila));
        m_populares->establecer(listaPopulares);
    }
    Q_EMIT cambiado();
}

// ---- searching ----------------------------------------------------------------------------

void SearchScreenState::buscarContenido(const QString &texto)
{
    // Each keystroke restarts the wait. Typing "d" and then "du" 100 ms later sends one request,
    // for "du", 350 ms after the second key.
    cancelarEspera();
    const QString limpio = texto.trimmed();
    m_textoCampo = texto;
    // Raised at the keystroke and not when the timer fires, so an answer arriving during the wait
    // is already out of date.
    ++m_generacion;
    m_consulta = limpio;
    m_mensajeResultados.clear();
    m_busquedaFallida = false;
    if (!limpio.isEmpty()) {
        // The old results stay in the model until the new answer comes; only an empty field clears
        // them at once.
        m_buscando = true;
    } else {
        m_resultados->establecer({});
        m_buscando = false;
    }
    Q_EMIT cambiado();
    if (!limpio.isEmpty()) {
        m_textoPendiente = limpio;
        m_espera->start(kDebounceMs);
    }
}

void SearchScreenState::enviarBusqueda(const QString &texto)
{
    const QString limpio = texto.trimmed();
    m_textoCampo = texto;
    // A blank submission only records the field's text: a waiting debounce, the results and the
    // messages stay as they are.
    if (limpio.isEmpty())
        return;
    // Without this the debounce would fire later and send the same text a second time.
    cancelarEspera();
    m_consulta = limpio;
    m_buscando = true;
    m_mensajeResultados.clear();
    m_busquedaFallida = false;
    Q_EMIT cambiado();
    startDetached(ejecutarBusqueda(limpio), registrar);
}

QCoro::Task<> SearchScreenState::ejecutarBusqueda(QString consulta)
{
    QPointer<SearchScreenState> self(this);
    // Each run takes a number of its own. If this search gets 5 and a keystroke then raises the
    // counter to 6, the answer for 5 is ignored below.
    const quint64 generacion = ++m_generacion;
    // Tells two outcomes apart: no value means that the request failed, an empty list means that
    // nothing was found.
    std::optional<QList<Json>> lista;
    try {
        lista = co_await obtenerListado(direccionBusqueda(consulta));
    } catch (const std::exception &e) {
        registrar(QStringLiteral("búsqueda: ") + QString::fromStdString(e.what()));
    }
    // A newer keystroke, search or clearing has happened: not ours any more.
    if (!self || m_generacion != generacion)
        co_return;
    // Reached only by the current search. An overtaken one leaves m_buscando alone, since it now
    // belongs to whatever replaced it.
    m_buscando = false;
    m_busquedaFallida = false;
    if (lista) {
        m_resultados->establecer(*lista);
        m_mensajeResultados = lista->isEmpty()
                                  ? QStringLiteral("No encontramos resultados para “") + consulta + QStringLiteral("”.")
                                  : QString();
    } else {
        m_resultados->establecer({});
        m_mensajeResultados = QStringLiteral("No se pudo completar la búsqueda. Inténtalo nuevamente.");
        m_busquedaFallida = true;
    }
    Q_EMIT cambiado();
}

void SearchScreenState::limpiarBusqueda()
{
    cancelarEspera();
    // A search still under way would otherwise fill the list that is emptied here.
    ++m_generacion;
    m_textoCampo.clear();
    m_consulta.clear();
    m_resultados->establecer({});
    m_buscando = false;
    m_mensajeResultados.clear();
    m_busquedaFallida = false;
    Q_EMIT cambiado();
}

void SearchScreenState::recargarPorIdioma()
{
    const QString idioma = idiomaActualVexto();
    // The notifier may fire without a real change for this tab; loading again would then fetch the
    // same lists.
    if (idioma == m_idiomaBusqueda)
        return;
    m_idiomaBusqueda = idioma;
    cargarDescubrimiento();
    // Taken from the field and not from m_consulta, so the search repeated is for the text as last
    // typed.
    const QString texto = m_textoCampo.trimmed();
    if (!texto.isEmpty()) {
        // A pending debounce would send the same text in the old order of things.
        cancelarEspera();
        startDetached(ejecutarBusqueda(texto), registrar);
    }
}

// ---- opening -----------------------------------------------------------------------------------

void SearchScreenState::abrirContenido(const QVariant &valor)
{
    const Json registro = variantAJson(valor);
    if (!registro.is_object())
        return;
    const bool serie = esSerie(registro);
    // Only movies have their sources warmed, and this starts before the page is requested; a
    // series goes straight to the signal.
    if (!serie)
        FuentesPeliculasVexto::precalentarFuentesPelicula(registro);
    Q_EMIT detalleSolicitado(jsonAVariant(registro).toMap(), serie);
}

// The division is cut to a whole number and then limited: 1000 gives 5, 400 gives 2 and is raised
// to 3, 2000 gives 10 and is lowered to 8.
int SearchScreenState::columnasResultados(double ancho) { return std::clamp(int(ancho / 190.0), 3, 8); }

} // namespace vexto
