/*
 * Keeps the viewer profiles and the active one in a single process-wide object, mirrors them to
 * the key-value store and moves per-profile data when the active one changes. A change works on a
 * copy of the list, swaps it in with establecer, stores it with persistir and raises the revision
 * last, once any loads are done. The QML entry points pass the service's coroutines to ejecutar,
 * which turns their outcome into signals. Nothing here queues operations: selecting and deleting
 * suspend halfway, so callers must let one finish before starting the next.
 */
#include "profiles.h"

#include "async.h"
#include "favoritos_tv.h"
#include "history.h"
#include "identity.h"
#include "log.h"
#include "my_list.h"
#include "preferences.h"
#include "store.h"

#include <QQmlEngine>

#include <algorithm>
#include <chrono>
#include <exception>
#include <limits>
#include <vector>

namespace vexto {

namespace {

PerfilesVexto &estado() { return *PerfilesVexto::instancia(); }

// Awaits every task, even after one has failed, then raises the first error.
QCoro::Task<> esperarTodas(std::vector<QCoro::Task<>> tareas)
{
    // QCoro tasks start running when they are created, so this loop only collects results. If the
    // second and fourth of five tasks fail, the fifth is still awaited and the second's error is
    // the one raised.
    std::exception_ptr primerError;
    for (auto &t : tareas) {
        try {
            co_await std::move(t);
        } catch (...) {
            if (!primerError)
                primerError = std::current_exception();
        }
    }
    if (primerError)
        std::rethrow_exception(primerError);
}

// Loads every per-profile service for one profile (or the guest), together.
std::vector<QCoro::Task<>> cargasDePerfil(const std::optional<QString> &perfilId)
{
    // Calling each service already starts its load, so the loads overlap. The tasks are move-only,
    // which is why the vector is filled one by one and later moved into esperarTodas.
    std::vector<QCoro::Task<>> cargas;
    cargas.push_back(MiListaService::cargar(perfilId));
    cargas.push_back(HistorialProgresoService::cargar(perfilId));
    cargas.push_back(PreferenciasReproduccionPerfilService::cargar(perfilId));
    cargas.push_back(PreferenciasVextoService::cargar(perfilId));
    cargas.push_back(FavoritosTv::cargar(perfilId));
    return cargas;
}

QString nuevoIdPerfil(const QList<VextoProfile> &perfiles)
{
    using namespace std::chrono;
    // The clock only supplies a starting point. With ids 1000 and 1001 taken and a clock reading
    // of 1000, the loop below moves on to 1002.
    qint64 micros = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    auto ocupado = [&perfiles](const QString &id) {
        return std::any_of(perfiles.cbegin(), perfiles.cend(), [&id](const VextoProfile &p) { return p.id == id; });
    };
    // Two profiles made within the same microsecond still get different ids.
    while (ocupado(QString::number(micros)))
        ++micros;
    return QString::number(micros);
}

// Gives the position of the first profile with this id, or -1, which callers use as the test for
// an unknown id.
qsizetype indiceDe(const QList<VextoProfile> &perfiles, const QString &id)
{
    for (qsizetype i = 0; i < perfiles.size(); ++i)
        if (perfiles[i].id == id)
            return i;
    return -1;
}

} // namespace

// ---- VextoProfile ----

VextoProfile VextoProfile::fromJson(const Json &objeto)
{
    VextoProfile p;
    // A missing or null id or name is not an error here; it becomes an empty string, and
    // leerPerfiles then drops the entry.
    const Json *id = json::find(objeto, "id");
    p.id = (id && !id->is_null()) ? json::textOf(*id) : QString();
    const Json *nombre = json::find(objeto, "nombre");
    p.nombre = (nombre && !nombre->is_null()) ? json::textOf(*nombre).trimmed() : QString();
    const Json *avatar = json::find(objeto, "avatarIndex");
    if (avatar && !avatar->is_null()) {
        const auto indice = json::truncToInt(*avatar);
        if (!indice)
            throw std::invalid_argument("avatarIndex");
        // Clamped before narrowing, so 3000000000 becomes 2147483647 instead of wrapping to a
        // negative number.
        p.avatarIndex = int(std::clamp<qint64>(*indice, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    }
    return p;
}

Json VextoProfile::toJson() const
{
    // Writes the same three keys that fromJson reads, so a stored list can be read back by
    // leerPerfiles.
    Json objeto = Json::object();
    objeto["id"] = json::toStd(id);
    objeto["nombre"] = json::toStd(nombre);
    objeto["avatarIndex"] = avatarIndex;
    return objeto;
}

QVariantMap VextoProfile::toVariantMap() const
{
    return {{QStringLiteral("id"), id}, {QStringLiteral("nombre"), nombre}, {QStringLiteral("avatarIndex"), avatarIndex}};
}

// ---- Holders ----

const QList<VextoProfile> &perfilesVextoGlobal() { return estado().m_perfiles; }
std::optional<QString> perfilActivoId() { return estado().m_activoId; }
RevisionPerfilesVexto *revisionPerfilesVextoNotifier() { return estado().m_revision; }

// ---- PerfilVextoService ----

QList<VextoProfile> leerPerfiles(const std::optional<QString> &texto)
{
    QList<VextoProfile> perfiles;
    if (texto && !texto->isEmpty()) {
        const Json raiz = json::decodeOrNull(*texto);
        if (raiz.is_array()) {
            for (const Json &e : raiz) {
                // Entries that are not objects are skipped, and so is everything after the fifth
                // accepted profile. Skipped entries are not parsed, so damage in them does not
                // matter.
                if (!e.is_object() || perfiles.size() >= PerfilVextoService::kMaximoPerfiles)
                    continue;
                VextoProfile p;
                try {
                    // Only a throwing entry ends the reading: a list of A, an object whose
                    // avatarIndex is text, and B gives just A, while A, the number 7, and B gives
                    // both A and B.
                    p = VextoProfile::fromJson(e);
                } catch (const std::exception &) {
                    break; // keep what was read before the damage
                }
                if (p.id.isEmpty() || p.nombre.isEmpty())
                    continue;
                perfiles.append(std::move(p));
            }
        }
    }
    return perfiles;
}

QCoro::Task<> PerfilVextoService::cargar()
{
    auto &store = KeyValueStore::instance();
    QList<VextoProfile> perfiles = leerPerfiles(store.getString(kClavePerfiles));

    std::optional<QString> activo;
    // The stored id counts only if it names a profile that was read. With profiles 10 and 20 and a
    // stored id of 30, profile 10 becomes active; with no profiles there is no active id.
    const std::optional<QString> guardado = store.getString(kClavePerfilActivo);
    if (guardado && indiceDe(perfiles, *guardado) >= 0)
        activo = guardado;
    else if (!perfiles.isEmpty())
        activo = perfiles.first().id;

    estado().establecer(std::move(perfiles), activo);
    // Writing back brings the store in line with memory, so entries dropped while reading and an
    // outdated active id do not come up again at the next start.
    persistir();
    notificarCambioPerfilVexto();
    co_return;
}

QCoro::Task<VextoProfile> PerfilVextoService::guardar(std::optional<QString> id, QString nombre, int avatarIndex)
{
    const QString limpio = nombre.trimmed();
    if (limpio.isEmpty())
        throw ErrorArgumentoPerfil("nombre");

    // Edits go to a copy, so a thrown limit error leaves the shared list untouched.
    QList<VextoProfile> perfiles = estado().m_perfiles;
    // An id that is not in the list is handled like no id at all: the new profile gets a fresh id,
    // not the one passed in.
    const qsizetype indice = id ? indiceDe(perfiles, *id) : -1;
    VextoProfile perfil;
    if (indice < 0) {
        // The limit applies only to creation. With five profiles stored, editing one of them still
        // works.
        if (perfiles.size() >= kMaximoPerfiles)
            throw ErrorEstadoPerfil("limite");
        perfil = VextoProfile{nuevoIdPerfil(perfiles), limpio, avatarIndex};
        perfiles.append(perfil);
    } else {
        perfil = VextoProfile{perfiles[indice].id, limpio, avatarIndex};
        perfiles[indice] = perfil;
    }

    // The first profile becomes active; its data is loaded when it is selected.
    const std::optional<QString> activo = estado().m_activoId ? estado().m_activoId : std::optional<QString>(perfil.id);
    estado().establecer(std::move(perfiles), activo);
    persistir();
    notificarCambioPerfilVexto();
    co_return perfil;
}

QCoro::Task<> PerfilVextoService::seleccionar(QString id)
{
    if (indiceDe(estado().m_perfiles, id) < 0)
        co_return;

    const QString idDatos = idDatosPerfil(id);
    // The active id alone does not prove that the data is loaded, since guardar activates the
    // first profile without loading anything. The services must also report this profile's data
    // id.
    const bool yaCargado = estado().m_activoId == id && MiListaService::idDatosActual() == idDatos
                           && HistorialProgresoService::idDatosActual() == idDatos
                           && PreferenciasReproduccionPerfilService::idDatosActual() == idDatos
                           && PreferenciasVextoService::idDatosActual() == idDatos;
    if (yaCargado) {
        notificarCambioPerfilVexto();
        co_return;
    }

    // What the guest collected before the first profile existed goes to it.
    const bool traspasoInvitado = MiListaService::idDatosActual() == QString(kIdDatosInvitado)
                                  && estado().m_perfiles.size() == 1;
    // These are copies by value, taken before the loads below replace what the services hold.
    // Reading the globals later would give the incoming profile's data instead of the guest's.
    const QList<Json> listaInvitado = miListaGlobal();
    const MapaOrdenado<qint64, qint64> progresoInvitado = historialProgresoGlobal();
    const MapaOrdenado<qint64, Json> registrosInvitado = peliculasHistorialGlobal();
    const MapaOrdenado<qint64, qint64> duracionesInvitado = duracionesHistorialGlobal();
    const MapaOrdenado<qint64, qint64> terminadosInvitado = ultimosTerminadosGlobal();
    const MapaOrdenado<QString, QString> audioInvitado = audioPreferidoPerfilGlobal();
    const MapaOrdenado<QString, QString> subtitulosInvitado = subtituloPreferidoPerfilGlobal();
    const RetrasosSubtitulos retrasosInvitado = retrasoSubtitulosPerfilGlobal();
    const QList<FavoritoTv> favoritosInvitado =
        traspasoInvitado ? FavoritosTv::guardadosDe(QString(kIdDatosInvitado)) : QList<FavoritoTv>();

    // The outgoing data is saved under its own data id; a service that never
    // loaded has nothing of its own to save.
    {
        // The saves must finish before the loads start, because both work on the same services.
        std::vector<QCoro::Task<>> guardados;
        if (MiListaService::idDatosActual())
            guardados.push_back(MiListaService::persistir());
        // persistirTodo is called as a plain function, so a small coroutine wraps it. An exception
        // from it then lands in the task, and the other saves are still awaited.
        if (HistorialProgresoService::idDatosActual())
            guardados.push_back([]() -> QCoro::Task<> {
                HistorialProgresoService::persistirTodo();
                co_return;
            }());
        if (PreferenciasReproduccionPerfilService::idDatosActual())
            guardados.push_back(PreferenciasReproduccionPerfilService::persistirActual());
        auto todos = esperarTodas(std::move(guardados));
        // A failed save leaves the method here, before the active id changes, so the previous
        // profile stays active.
        co_await std::move(todos);
    }

    // The id is switched and stored before its data is loaded. If a load fails, selecting the same
    // id again repeats the work unless the data ids checked above already match.
    estado().establecer(estado().m_perfiles, id);
    persistir();

    {
        auto cargas = esperarTodas(cargasDePerfil(id));
        co_await std::move(cargas);
    }

    if (traspasoInvitado) {
        std::vector<QCoro::Task<>> guardados;
        // The handover only fills gaps: a list the profile already has is kept, and the guest's is
        // used only when the profile's is empty.
        if (miListaGlobal().isEmpty() && !listaInvitado.isEmpty()) {
            MiListaService::reemplazar(listaInvitado);
            guardados.push_back(MiListaService::persistir());
        }
        // Progress, records, durations and finished dates are replaced together so that they stay
        // consistent with each other. One entry of progress or of finished titles in the profile
        // is enough to keep its own history.
        if (historialProgresoGlobal().isEmpty() && ultimosTerminadosGlobal().isEmpty()
            && (!progresoInvitado.isEmpty() || !terminadosInvitado.isEmpty())) {
            HistorialProgresoService::reemplazar(progresoInvitado, registrosInvitado, duracionesInvitado,
                                                 terminadosInvitado);
            guardados.push_back([]() -> QCoro::Task<> {
                HistorialProgresoService::persistirTodo();
                co_return;
            }());
        }
        // Each kind of choice is judged separately. A profile with its own audio choices but no
        // subtitle choices keeps the former and takes the guest's subtitles.
        const bool audio = audioPreferidoPerfilGlobal().isEmpty() && !audioInvitado.isEmpty();
        const bool subtitulos = subtituloPreferidoPerfilGlobal().isEmpty() && !subtitulosInvitado.isEmpty();
        const bool retrasos = retrasoSubtitulosPerfilGlobal().isEmpty() && !retrasosInvitado.isEmpty();
        if (audio || subtitulos || retrasos) {
            // The call replaces all three maps at once, so those not handed over are passed back
            // with their current values.
            PreferenciasReproduccionPerfilService::reemplazarElecciones(
                audio ? audioInvitado : audioPreferidoPerfilGlobal(),
                subtitulos ? subtitulosInvitado : subtituloPreferidoPerfilGlobal(),
                retrasos ? retrasosInvitado : retrasoSubtitulosPerfilGlobal());
            guardados.push_back(PreferenciasReproduccionPerfilService::persistirActual());
        }
        if (FavoritosTv::lista().isEmpty() && !favoritosInvitado.isEmpty()) {
            FavoritosTv::reemplazar(favoritosInvitado);
            guardados.push_back(FavoritosTv::persistir());
        }
        auto todos = esperarTodas(std::move(guardados));
        co_await std::move(todos);
    }

    // Raised last, so that listeners find the new profile's data already loaded.
    notificarCambioPerfilVexto();
}

QCoro::Task<> PerfilVextoService::eliminar(QString id)
{
    // Must be read before establecer changes the active id.
    const bool eraActivo = estado().m_activoId == id;
    QList<VextoProfile> perfiles = estado().m_perfiles;
    perfiles.removeIf([&id](const VextoProfile &p) { return p.id == id; });
    std::optional<QString> activo = estado().m_activoId;
    // With profiles 10, 20 and 30 and 10 active, deleting 10 activates 20. Deleting 30 leaves 10
    // active and needs no load.
    if (eraActivo)
        activo = perfiles.isEmpty() ? std::nullopt : std::optional<QString>(perfiles.first().id);
    estado().establecer(std::move(perfiles), activo);
    persistir();

    {
        std::vector<QCoro::Task<>> borrados;
        // The shortened list is already stored at this point, so an interruption during the
        // erasing does not bring the profile back.
        borrados.push_back(MiListaService::eliminarDatosPerfil(id));
        borrados.push_back(HistorialProgresoService::eliminarDatosPerfil(id));
        borrados.push_back(PreferenciasReproduccionPerfilService::eliminarDatosPerfil(id));
        borrados.push_back(PreferenciasVextoService::eliminarDatosPerfil(id));
        borrados.push_back(FavoritosTv::eliminarDatosPerfil(id));
        auto todos = esperarTodas(std::move(borrados));
        co_await std::move(todos);
    }

    // Unlike in seleccionar, nothing is saved first: the outgoing data has just been erased and
    // must not be written again.
    if (eraActivo) {
        // With no profile left this loads the guest's data.
        auto cargas = esperarTodas(cargasDePerfil(activo));
        co_await std::move(cargas);
    }

    notificarCambioPerfilVexto();
}

void PerfilVextoService::reiniciarParaPruebas() { estado().reiniciar(); }

void PerfilVextoService::persistir()
{
    auto &store = KeyValueStore::instance();
    Json lista = Json::array();
    for (const VextoProfile &p : estado().m_perfiles)
        lista.push_back(p.toJson());
    store.batch([&] {
        store.setString(kClavePerfiles, json::dump(lista));
        // Having no active profile is stored as a missing key, so no old id stays behind.
        if (estado().m_activoId)
            store.setString(kClavePerfilActivo, *estado().m_activoId);
        else
            store.remove(kClavePerfilActivo);
    });
}

void PerfilVextoService::notificarCambioPerfilVexto() { estado().incrementarRevision(); }

// ---- PerfilesVexto ----

PerfilesVexto::PerfilesVexto(QObject *parent) : QObject(parent), m_revision(new RevisionPerfilesVexto(this))
{
    // The counter lives in its own object, so its signal is passed on for the revision property to
    // update in QML.
    connect(m_revision, &RevisionPerfilesVexto::valorChanged, this, &PerfilesVexto::revisionChanged);
}

PerfilesVexto *PerfilesVexto::instancia()
{
    // Created on first use and not deleted, so references to its list stay valid, though their
    // contents change with establecer.
    static PerfilesVexto *p = new PerfilesVexto();
    return p;
}

PerfilesVexto *PerfilesVexto::create(QQmlEngine *, QJSEngine *)
{
    auto *p = instancia();
    // Without this the QML engine could take ownership and delete an object that the C++ side
    // still uses.
    QQmlEngine::setObjectOwnership(p, QQmlEngine::CppOwnership);
    return p;
}

QVariantList PerfilesVexto::perfiles() const
{
    QVariantList lista;
    for (const VextoProfile &p : m_perfiles)
        lista.append(p.toVariantMap());
    return lista;
}

QString PerfilesVexto::activoId() const { return m_activoId.value_or(QString()); }

QVariantMap PerfilesVexto::activo() const
{
    if (!m_activoId)
        return {};
    const qsizetype i = indiceDe(m_perfiles, *m_activoId);
    return i < 0 ? QVariantMap() : m_perfiles[i].toVariantMap();
}

void PerfilesVexto::establecer(QList<VextoProfile> perfiles, std::optional<QString> activoId)
{
    // An unchanged state sends no signal, which spares QML a needless refresh. Otherwise both
    // members are set before the signal, so handlers see a list and an active id that belong
    // together.
    if (m_perfiles == perfiles && m_activoId == activoId)
        return;
    m_perfiles = std::move(perfiles);
    m_activoId = std::move(activoId);
    Q_EMIT perfilesChanged();
}

void PerfilesVexto::incrementarRevision()
{
    ++m_revision->m_valor;
    Q_EMIT m_revision->valorChanged(m_revision->m_valor);
}

void PerfilesVexto::reiniciar()
{
    establecer({}, std::nullopt);
    if (m_revision->m_valor != 0) {
        m_revision->m_valor = 0;
        Q_EMIT m_revision->valorChanged(0);
    }
}

void PerfilesVexto::ejecutar(const QString &operacion, QCoro::Task<VextoProfile> tarea)
{
    // A counter rather than a flag: with two overlapping operations it goes 0, 1, 2, 1, 0, and
    // ocupadoChanged is sent only at the first and last step.
    if (m_ocupado++ == 0)
        Q_EMIT ocupadoChanged();
    // Everything is passed as a parameter because a coroutine keeps its parameters in its frame,
    // while captures would vanish with the lambda object.
    auto envoltura = [](PerfilesVexto *self, QString op, QCoro::Task<VextoProfile> t) -> QCoro::Task<> {
        QString error;
        QVariantMap perfil;
        try {
            const VextoProfile p = co_await std::move(t);
            if (!p.id.isEmpty())
                perfil = p.toVariantMap();
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        } catch (...) {
            error = QStringLiteral("error");
        }
        if (!error.isEmpty())
            log::line(QStringLiteral("[VEXTO PERFILES] %1: %2").arg(op, error));
        // The busy count drops before terminado is sent, so a handler can start the next operation
        // straight away.
        if (--self->m_ocupado == 0)
            Q_EMIT self->ocupadoChanged();
        Q_EMIT self->terminado(op, error, perfil);
    }(this, operacion, std::move(tarea));
    startDetached(std::move(envoltura));
}

void PerfilesVexto::guardar(const QString &id, const QString &nombre, int avatarIndex)
{
    // guardar never suspends, so the list has already changed, or the error is already held in the
    // task, before ejecutar raises the busy state.
    auto t = PerfilVextoService::guardar(id.isEmpty() ? std::nullopt : std::optional<QString>(id), nombre, avatarIndex);
    ejecutar(QStringLiteral("guardar"), std::move(t));
}

void PerfilesVexto::seleccionar(const QString &id)
{
    // The id is copied into the coroutine, since the caller's reference may be gone when it
    // resumes. The empty profile returned makes terminado carry an empty map.
    auto t = [](QString perfilId) -> QCoro::Task<VextoProfile> {
        auto s = PerfilVextoService::seleccionar(perfilId);
        co_await std::move(s);
        co_return VextoProfile{};
    }(id);
    ejecutar(QStringLiteral("seleccionar"), std::move(t));
}

void PerfilesVexto::eliminar(const QString &id)
{
    auto t = [](QString perfilId) -> QCoro::Task<VextoProfile> {
        auto s = PerfilVextoService::eliminar(perfilId);
        co_await std::move(s);
        co_return VextoProfile{};
    }(id);
    ejecutar(QStringLiteral("eliminar"), std::move(t));
}

} // namespace vexto
