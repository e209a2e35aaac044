/*
 * Keeps one profile's watch history in four insertion-ordered maps held by a single process-wide
 * object, and mirrors them as JSON text in the key-value store. cargar fills the maps and records
 * which profile data id they belong to; later writes go under that id. Saving or removing a title
 * changes memory first, then emits cambiado, then rewrites the stored text, so listeners see the
 * new state before the write runs. The object's QML methods start the same service coroutines
 * detached and log their errors.
 */
#include "history.h"

#include "async.h"
#include "identity.h"
#include "log.h"
#include "store.h"
#include "variante.h"

#include <QQmlEngine>

#include <stdexcept>

namespace vexto {

namespace {

HistorialVexto &estado() { return *HistorialVexto::instancia(); }

QString claveProgreso(const QString &idDatos) { return kPrefijoHistorial + idDatos; }
QString claveRegistros(const QString &idDatos) { return kPrefijoHistorialMeta + idDatos; }
QString claveDuraciones(const QString &idDatos) { return kPrefijoHistorialDuracion + idDatos; }
QString claveTerminados(const QString &idDatos) { return kPrefijoUltimoTerminado + idDatos; }

// A decimal integer with an optional sign, nothing else.
std::optional<qint64> enteroDecimal(const std::string &texto)
{
    // Skips one sign, then accepts digits alone. An empty text and a lone "-" both end up with i
    // equal to the size and are refused. Episode ids are negative, so "-1399001002" must pass,
    // while "12a" must not.
    size_t i = (!texto.empty() && (texto[0] == '-' || texto[0] == '+')) ? 1 : 0;
    if (i == texto.size())
        return std::nullopt;
    for (size_t j = i; j < texto.size(); ++j)
        if (texto[j] < '0' || texto[j] > '9')
            return std::nullopt;
    bool ok = false;
    // The digits can still exceed 64 bits: "9223372036854775808" clears ok and gives nullopt.
    const qint64 v = QByteArray::fromStdString(texto).toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

} // namespace

MapaOrdenado<qint64, qint64> leerProgreso(const std::optional<QString> &texto)
{
    MapaOrdenado<qint64, qint64> progreso;
    if (!texto || texto->isEmpty())
        return progreso;
    const Json raiz = json::decodeOrNull(*texto);
    if (!raiz.is_object())
        return {};
    for (auto it = raiz.begin(); it != raiz.end(); ++it) {
        const auto id = enteroDecimal(it.key());
        const auto ms = json::truncToInt(it.value());
        // Returns a fresh map, so members already read are dropped too: {"550": 1000, "abc": 5}
        // gives an empty map, not one holding 550.
        if (!id || !ms)
            return {};
        progreso.insert(*id, *ms);
    }
    return progreso;
}

MapaOrdenado<qint64, Json> leerRegistros(const std::optional<QString> &texto)
{
    MapaOrdenado<qint64, Json> registros;
    if (!texto || texto->isEmpty())
        return registros;
    const Json raiz = json::decodeOrNull(*texto);
    if (!raiz.is_array())
        return registros;
    for (const Json &e : raiz) {
        // Unlike leerProgreso, a bad element costs only itself; the remaining records are still
        // read.
        if (!e.is_object())
            continue;
        if (const auto id = idProgresoContenido(e))
            registros.insert(*id, e);
    }
    return registros;
}

namespace {

Json progresoComoJson(const MapaOrdenado<qint64, qint64> &progreso)
{
    Json objeto = Json::object();
    // JSON member names are text, so ids are written in decimal, the form enteroDecimal reads
    // back. at() requires a present key, which holds because the ids come from the same map.
    for (const qint64 id : progreso.keys())
        objeto[std::to_string(id)] = std::int64_t(progreso.at(id));
    return objeto;
}

Json registrosComoJson(const MapaOrdenado<qint64, Json> &registros)
{
    Json lista = Json::array();
    for (const qint64 id : registros.keys())
        lista.push_back(registros.at(id));
    return lista;
}

void informar(const QString &que, const QString &error)
{
    // The two-argument arg() fills both places in one pass, so a "%1" inside the error text is
    // left as it is.
    log::line(QStringLiteral("[VEXTO HISTORIAL] %1: %2").arg(que, error));
}

} // namespace

const MapaOrdenado<qint64, qint64> &historialProgresoGlobal() { return estado().m_progreso; }
const MapaOrdenado<qint64, Json> &peliculasHistorialGlobal() { return estado().m_registros; }
const MapaOrdenado<qint64, qint64> &duracionesHistorialGlobal() { return estado().m_duraciones; }
const MapaOrdenado<qint64, qint64> &ultimosTerminadosGlobal() { return estado().m_terminados; }

QCoro::Task<> HistorialProgresoService::cargar(std::optional<QString> perfilId)
{
    const QString idDatos = idDatosPerfil(perfilId);
    auto &store = KeyValueStore::instance();
    std::optional<QString> progreso = store.getString(claveProgreso(idDatos));
    std::optional<QString> registros = store.getString(claveRegistros(idDatos));

    // The single-profile version's data goes to whichever profile loads first.
    const bool migrar = store.getBool(kClaveMigrado) != std::optional<bool>(true);
    // A missing flag and a stored false both count as not migrated yet.
    if (migrar) {
        // The old key is consulted only when the profile has no value of its own; a stored empty
        // text counts as a value.
        if (!progreso)
            progreso = store.getString(kClaveProgresoAntigua);
        if (!registros)
            registros = store.getString(kClavePeliculasAntigua);
    }

    // The holders change together, before any write that could fail.
    estado().m_idDatos = idDatos;
    // Absent or unreadable text gives an empty map, so nothing of the previously loaded profile
    // stays behind.
    estado().m_progreso = leerProgreso(progreso);
    estado().m_registros = leerRegistros(registros);
    // Same form as the positions; one unreadable member only loses the bars'
    // measure, never a position.
    estado().m_duraciones = leerProgreso(store.getString(claveDuraciones(idDatos)));
    estado().m_terminados = leerProgreso(store.getString(claveTerminados(idDatos)));
    Q_EMIT estado().cambiado();

    if (migrar) {
        // The old texts are copied unparsed, in the same batch as the flag. The flag is set even
        // when there was nothing to copy, so later loads stop looking at the old keys.
        store.batch([&] {
            if (progreso && !progreso->isEmpty())
                store.setString(claveProgreso(idDatos), *progreso);
            if (registros && !registros->isEmpty())
                store.setString(claveRegistros(idDatos), *registros);
            store.setBool(kClaveMigrado, true);
        });
    }
    co_return;
}

QCoro::Task<> HistorialProgresoService::guardar(qint64 idProgreso, qint64 posicionMs, qint64 duracionMs)
{
    if (posicionMs <= 0)
        co_return;
    estado().m_progreso.insert(idProgreso, posicionMs);
    // A running time of 0 means unknown and leaves the earlier one: after guardar(550, 30000,
    // 7200000), guardar(550, 60000) still keeps 7200000.
    if (duracionMs > 0)
        estado().m_duraciones.insert(idProgreso, duracionMs);
    Q_EMIT estado().cambiado();
    persistirTodo();
}

void HistorialProgresoService::anotarPosicion(qint64 idProgreso, qint64 posicionMs)
{
    // The noted position reaches the store with the next persistirTodo, whichever title causes it,
    // since that writes the whole map.
    if (posicionMs > 0)
        estado().m_progreso.insert(idProgreso, posicionMs);
}

QCoro::Task<> HistorialProgresoService::eliminar(qint64 idProgreso)
{
    // m_terminados is left alone, because terminar relies on the finished mark outliving the
    // progress. Removing an id that is not there is harmless, though it still signals and writes.
    estado().m_progreso.remove(idProgreso);
    estado().m_registros.remove(idProgreso);
    estado().m_duraciones.remove(idProgreso);
    Q_EMIT estado().cambiado();
    persistirTodo();
    co_return;
}

QCoro::Task<> HistorialProgresoService::terminar(qint64 idProgreso)
{
    // Marked before eliminar runs, so that its single signal and batch cover the mark as well. Id
    // -1399001002 sets series 1399 to that episode; a movie id such as 550 is not an episode and
    // leaves no mark.
    if (const auto episodio = episodioDeIdProgreso(idProgreso))
        estado().m_terminados.insert(episodio->serieId, idProgreso);
    auto olvidar = eliminar(idProgreso);
    co_await std::move(olvidar);
}

QCoro::Task<qint64> HistorialProgresoService::obtener(qint64 idProgreso)
{
    auto &store = KeyValueStore::instance();
    store.reload();
    const auto guardado = leerProgreso(store.getString(claveProgreso(idDatosEscritura())));
    if (const qint64 *ms = guardado.find(idProgreso)) {
        const qint64 posicion = *ms;
        const qint64 *enMemoria = estado().m_progreso.find(idProgreso);
        // The stored position wins over the one in memory. Listeners are told only when this
        // changes something.
        if (!enMemoria || *enMemoria != posicion) {
            estado().m_progreso.insert(idProgreso, posicion);
            Q_EMIT estado().cambiado();
        }
        co_return posicion;
    }
    // Reached when the stored text is unreadable or lacks the id, for instance for a position kept
    // by anotarPosicion and not written yet.
    const qint64 *enMemoria = estado().m_progreso.find(idProgreso);
    co_return enMemoria ? *enMemoria : 0;
}

QCoro::Task<> HistorialProgresoService::registrarPelicula(Json registro)
{
    // A record without a usable id ends here, with neither signal nor write.
    if (!guardarRegistroEnMemoria(registro))
        co_return;
    Q_EMIT estado().cambiado();
    persistirMetadatos();
}

QCoro::Task<> HistorialProgresoService::registrarPeliculas(QList<Json> registros)
{
    bool alguno = false;
    // The call stands on the left of ||, otherwise short-circuiting would skip every record after
    // the first one kept.
    for (const Json &r : registros)
        alguno = guardarRegistroEnMemoria(r) || alguno;
    if (!alguno)
        co_return;
    Q_EMIT estado().cambiado();
    persistirMetadatos();
}

QCoro::Task<> HistorialProgresoService::eliminarDatosPerfil(QString perfilId)
{
    const QString idDatos = idDatosPerfil(perfilId);
    auto &store = KeyValueStore::instance();
    // Only stored text is removed; the maps in memory and the loaded id stay as they are. A blank
    // perfilId resolves to the guest data id, so the guest's keys are the ones removed.
    store.batch([&] {
        store.remove(claveProgreso(idDatos));
        store.remove(claveRegistros(idDatos));
        store.remove(claveDuraciones(idDatos));
        store.remove(claveTerminados(idDatos));
    });
    co_return;
}

std::optional<QString> HistorialProgresoService::idDatosActual() { return estado().m_idDatos; }

void HistorialProgresoService::reiniciarParaPruebas()
{
    estado().m_idDatos.reset();
    estado().m_progreso.clear();
    estado().m_registros.clear();
    estado().m_duraciones.clear();
    estado().m_terminados.clear();
    Q_EMIT estado().cambiado();
}

// Writes go under the loaded profile, or the active one before any load.
QString HistorialProgresoService::idDatosEscritura()
{
    return estado().m_idDatos ? *estado().m_idDatos : idDatosPerfil();
}

// Keeps a record once, in its first place; false when it has no progress id.
bool HistorialProgresoService::guardarRegistroEnMemoria(const Json &registro)
{
    if (!registro.is_object())
        return false;
    const auto id = idProgresoContenido(registro);
    if (!id)
        return false;
    // A known id keeps its place in the order but takes the newer record.
    estado().m_registros.insert(*id, registro);
    return true;
}

void HistorialProgresoService::persistirTodo()
{
    const QString idDatos = idDatosEscritura();
    auto &store = KeyValueStore::instance();
    // The four maps are written whole and in one batch, so titles other than the one just changed
    // are refreshed too.
    store.batch([&] {
        store.setString(claveProgreso(idDatos), json::dump(progresoComoJson(estado().m_progreso)));
        store.setString(claveRegistros(idDatos), json::dump(registrosComoJson(estado().m_registros)));
        store.setString(claveDuraciones(idDatos), json::dump(progresoComoJson(estado().m_duraciones)));
        store.setString(claveTerminados(idDatos), json::dump(progresoComoJson(estado().m_terminados)));
    });
}

void HistorialProgresoService::persistirMetadatos()
{
    // Writes the records alone, enough after registering titles since the other three maps have
    // not changed.
    KeyValueStore::instance().setString(claveRegistros(idDatosEscritura()),
                                        json::dump(registrosComoJson(estado().m_registros)));
}

void HistorialProgresoService::reemplazar(MapaOrdenado<qint64, qint64> progreso, MapaOrdenado<qint64, Json> registros,
                                          MapaOrdenado<qint64, qint64> duraciones, MapaOrdenado<qint64, qint64> terminados)
{
    // Swaps the contents without writing them and without touching m_idDatos; the caller has to
    // see to both. The signal waits until all four maps are in place.
    estado().m_progreso = std::move(progreso);
    estado().m_registros = std::move(registros);
    estado().m_duraciones = std::move(duraciones);
    estado().m_terminados = std::move(terminados);
    Q_EMIT estado().cambiado();
}

HistorialVexto *HistorialVexto::instancia()
{
    // Created on first use and never deleted, so references to its maps stay valid until the
    // process ends.
    static HistorialVexto *h = new HistorialVexto();
    return h;
}

HistorialVexto *HistorialVexto::create(QQmlEngine *, QJSEngine *)
{
    auto *h = instancia();
    // Without this the QML engine would own the singleton and delete it on shutdown, while C++
    // code still reaches it through instancia().
    QQmlEngine::setObjectOwnership(h, QQmlEngine::CppOwnership);
    return h;
}

QVariantList HistorialVexto::entradas() const
{
    QVariantList lista;
    lista.reserve(m_progreso.size());
    for (const qint64 id : m_progreso.keys()) {
        // A position can exist without a record, hence find() rather than at().
        const Json *registro = m_registros.find(id);
        // Ids and positions go out as double, the number type of JS, which is exact for whole
        // numbers up to 2^53.
        lista.append(QVariantMap{
            {QStringLiteral("id"), double(id)},
            {QStringLiteral("posicionMs"), double(m_progreso.at(id))},
            {QStringLiteral("registro"), registro ? jsonAVariant(*registro) : QVariantMap()},
        });
    }
    return lista;
}

QVariantList HistorialVexto::registros() const
{
    QVariantList lista;
    lista.reserve(m_registros.size());
    for (const qint64 id : m_registros.keys())
        lista.append(jsonAVariant(m_registros.at(id)));
    return lista;
}

double HistorialVexto::posicionMs(double idProgreso) const
{
    const qint64 *ms = m_progreso.find(qint64(idProgreso));
    return ms ? double(*ms) : 0.0;
}

void HistorialVexto::guardar(double idProgreso, double posicionMs)
{
    // Fractions are cut, so 0.4 ms becomes 0 and is ignored. No running time is passed, so the one
    // already known stays.
    auto t = HistorialProgresoService::guardar(qint64(idProgreso), qint64(posicionMs));
    startDetached(std::move(t), [](const QString &e) { informar(QStringLiteral("guardar"), e); });
}

void HistorialVexto::eliminar(double idProgreso)
{
    auto t = HistorialProgresoService::eliminar(qint64(idProgreso));
    startDetached(std::move(t), [](const QString &e) { informar(QStringLiteral("eliminar"), e); });
}

void HistorialVexto::registrar(const QVariant &registro)
{
    auto t = HistorialProgresoService::registrarPelicula(variantAJson(registro));
    startDetached(std::move(t), [](const QString &e) { informar(QStringLiteral("registrar"), e); });
}

} // namespace vexto
