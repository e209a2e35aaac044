/*
 * Carries out the actions of the profile tab and of the profile editor: switching, saving and
 * deleting profiles, counting sources, signing out and opening the account deletion page. The
 * plain slots hand a coroutine to startDetached with registrar as the error callback. The
 * coroutines reach the services through one process-wide table of replaceable functions. Since the
 * state object may be destroyed while a service call is pending, each of them holds a QPointer to
 * it and checks that before touching members or emitting again.
 */
#include "profile_tab_state.h"

#include "alert.h"
#include "async.h"
#include "auth_service.h"
#include "image_cache.h"
#include "log.h"
#include "preferences.h"
#include "prefetch.h"
#include "settings.h"
#include "source_service.h"
#include "variante.h"

#include <QDesktopServices>

#include <algorithm>

namespace vexto {

namespace {

ServiciosPerfilVexto serviciosReales()
{
    ServiciosPerfilVexto s;
    s.seleccionar = [](QString id) { return PerfilVextoService::seleccionar(std::move(id)); };
    s.guardar = [](std::optional<QString> id, QString nombre, int avatar) {
        return PerfilVextoService::guardar(std::move(id), std::move(nombre), avatar);
    };
    s.eliminar = [](QString id) { return PerfilVextoService::eliminar(std::move(id)); };
    // A coroutine of its own, because the list has to be awaited before its size can be returned
    // as an int.
    s.contarFuentes = []() -> QCoro::Task<int> {
        auto lista = VextoSourceService::listSources();
        co_return int((co_await std::move(lista)).size());
    };
    s.cerrarSesion = [] { return VextoAuthService::cerrarSesion(); };
    s.abrirUrl = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    s.guardarIdioma = [](QString codigo) { return PreferenciasVextoService::guardarIdioma(std::move(codigo)); };
    s.guardarNotificaciones = [](bool activas) { return PreferenciasVextoService::guardarNotificaciones(activas); };
    // Both arguments have the same type, so swapping them would still compile: continuar comes
    // first here and in guardarAjustesGenerales.
    s.guardarAjustesGenerales = [](std::optional<bool> continuar, std::optional<bool> siguiente) {
        return PreferenciasReproduccionPerfilService::guardarAjustesGenerales(continuar, siguiente);
    };
    s.guardarEstiloSubtitulos = [](SubtitleStyle estilo) {
        return PreferenciasReproduccionPerfilService::guardarEstiloSubtitulos(estilo);
    };
    s.guardarDecodificacionHardware = [](HardwareDecoding modo) {
        return PreferenciasReproduccionPerfilService::guardarDecodificacionHardware(modo);
    };
    s.tamanoCacheImagenes = [] { return RemoteImageProvider::memoryBytes(); };
    s.vaciarCacheImagenes = [] {
        RemoteImageProvider::clearMemory();
        RemoteImageProvider::clearDisk();
    };
    s.vaciarFuentesPreparadas = [] { FuentesPeliculasVexto::vaciar(); };
    s.precalentarPelicula = [](Json pelicula) { FuentesPeliculasVexto::precalentarFuentesPelicula(std::move(pelicula)); };
    return s;
}

void registrar(const QString &error) { log::line(QStringLiteral("[VEXTO PERFIL] ") + error); }

} // namespace

ServiciosPerfilVexto &ServiciosPerfilVexto::actuales()
{
    // Built on first use. The returned reference stays valid after restaurar, which assigns new
    // functions into this same object.
    static ServiciosPerfilVexto s = serviciosReales();
    return s;
}

void ServiciosPerfilVexto::restaurar() { actuales() = serviciosReales(); }

// Hands a failure back as a value instead of throwing, so the caller can put its own state in
// order before deciding to rethrow. An empty fallo means the switch succeeded.
QCoro::Task<CambioPerfil> cambiarPerfilRecogiendoFallo(QString id)
{
    try {
        auto cambio = ServiciosPerfilVexto::actuales().seleccionar(id);
        co_await std::move(cambio);
    } catch (...) {
        co_return CambioPerfil{std::current_exception()};
    }
    co_return CambioPerfil{};
}

QUrl paginaWebVexto(const QString &ruta)
{
    // Adds the slash only when the configured origin lacks one, so ruta is passed without a
    // leading slash, as in "delete-account/".
    QString origen = Settings::current().webOrigin;
    if (!origen.endsWith(QLatin1Char('/')))
        origen += QLatin1Char('/');
    return QUrl(origen + ruta);
}

// ---- profile tab ------------------------------------------------------------------------------

ProfileScreenState::ProfileScreenState(QObject *parent) : QObject(parent) {}

void ProfileScreenState::seleccionarPerfil(const QString &id) { startDetached(seleccionarPerfilTarea(id), registrar); }

QCoro::Task<> ProfileScreenState::seleccionarPerfilTarea(QString id)
{
    // A second request made while a switch is pending is dropped, not queued.
    if (m_ocupado)
        co_return;
    m_ocupado = true;
    Q_EMIT ocupadoChanged();
    QPointer<ProfileScreenState> self(this);
    const std::exception_ptr fallo = (co_await cambiarPerfilRecogiendoFallo(id)).fallo;
    // The flag is lowered before the rethrow below, so a failed switch does not leave the tab
    // busy. The rethrow itself needs no member and happens even if the tab is gone.
    if (self) {
        m_ocupado = false;
        Q_EMIT ocupadoChanged();
    }
    if (fallo)
        std::rethrow_exception(fallo);
}

void ProfileScreenState::refrescarFuentes() { startDetached(refrescarFuentesTarea(), registrar); }

QCoro::Task<> ProfileScreenState::refrescarFuentesTarea()
{
    QPointer<ProfileScreenState> self(this);
    auto cuenta = ServiciosPerfilVexto::actuales().contarFuentes();
    const int n = co_await std::move(cuenta);
    // self is tested first because m_cantidadFuentes belongs to the object. An unchanged count
    // emits nothing, and if counting throws, the previous count stays.
    if (!self || n == m_cantidadFuentes)
        co_return;
    m_cantidadFuentes = n;
    Q_EMIT cantidadFuentesChanged();
}

bool ProfileScreenState::puedeAbrirEditor(bool nuevo) const
{
    // The limit applies only to new profiles; an existing one can still be edited when the list is
    // full.
    if (nuevo && perfilesVextoGlobal().size() >= PerfilVextoService::kMaximoPerfiles) {
        AlertaVexto::mostrarAlertaVexto(kMensajeLimite);
        return false;
    }
    return true;
}

void ProfileScreenState::cerrarSesion() { startDetached(cerrarSesionTarea(), registrar); }

QCoro::Task<> ProfileScreenState::cerrarSesionTarea()
{
    QPointer<ProfileScreenState> self(this);
    auto salida = ServiciosPerfilVexto::actuales().cerrarSesion();
    // An exception here skips the signal, so sesionCerrada is sent only after signing out has
    // succeeded.
    co_await std::move(salida);
    if (self)
        Q_EMIT sesionCerrada();
}

void ProfileScreenState::abrirEliminarCuenta() const
{
    const auto &abrir = ServiciosPerfilVexto::actuales().abrirUrl;
    // The message appears both when no opener is set and when the opener reports failure.
    if (!abrir || !abrir(paginaWebVexto(QStringLiteral("delete-account/"))))
        AlertaVexto::mostrarAlertaVexto(kMensajeEliminarCuenta);
}

// ---- profile editor ---------------------------------------------------------------------------

EditarPerfilState::EditarPerfilState(QObject *parent) : QObject(parent) {}

void EditarPerfilState::setPerfil(const QVariantMap &perfil)
{
    m_perfil = perfil;
    const QString id = perfil.value(QStringLiteral("id")).toString();
    // Without an id the editor works on a new profile: saving passes nullopt, deleting does
    // nothing, and the avatar below is the first free one instead of the stored one.
    m_id = id.isEmpty() ? std::nullopt : std::optional<QString>(id);
    Q_EMIT perfilChanged();
    setNombre(perfil.value(QStringLiteral("nombre")).toString());
    setAvatarIndex(m_id ? perfil.value(QStringLiteral("avatarIndex")).toInt() : primerAvatarLibre(perfilesVextoGlobal()));
}

// Returns the lowest index no profile uses: with 0, 1 and 3 taken it gives 2. Stored indexes are
// clamped first, so a profile holding -1 occupies 0. When all are taken the result is 0, and
// avatars may then repeat.
int EditarPerfilState::primerAvatarLibre(const QList<VextoProfile> &perfiles)
{
    for (int i = 0; i < kAvatares; ++i) {
        const bool usado = std::any_of(perfiles.begin(), perfiles.end(),
                                       [i](const VextoProfile &p) { return indiceAvatarValido(p.avatarIndex) == i; });
        if (!usado)
            return i;
    }
    return 0;
}

void EditarPerfilState::setNombre(const QString &nombre)
{
    if (nombre == m_nombre)
        return;
    m_nombre = nombre;
    Q_EMIT nombreChanged();
}

void EditarPerfilState::setAvatarIndex(int indice)
{
    // Clamped before the comparison, so an out-of-range value that lands on the current avatar
    // emits nothing.
    indice = indiceAvatarValido(indice);
    if (indice == m_avatarIndex)
        return;
    m_avatarIndex = indice;
    Q_EMIT avatarIndexChanged();
}

// Raises the first letter of each word and leaves the rest alone: "ana maría" becomes "Ana María",
// and "mcDONALD" becomes "McDONALD". Spaces are kept and count towards the limit.
QString EditarPerfilState::formatearNombre(const QString &texto)
{
    QString resultado;
    resultado.reserve(texto.size());
    bool inicioPalabra = true;
    int caracteres = 0;
    for (int i = 0; i < texto.size() && caracteres < kLargoMaximoNombre; ++i) {
        const QChar c = texto.at(i);
        // A surrogate pair is copied whole and counts as one character, so the limit never cuts it
        // in half; the result can therefore hold more than kLargoMaximoNombre QChars.
        if (c.isHighSurrogate() && i + 1 < texto.size() && texto.at(i + 1).isLowSurrogate()) {
            resultado += c;
            resultado += texto.at(++i);
            inicioPalabra = false;
        } else if (c.isSpace()) {
            resultado += c;
            inicioPalabra = true;
        } else {
            resultado += inicioPalabra ? c.toUpper() : c;
            inicioPalabra = false;
        }
        ++caracteres;
    }
    return resultado;
}

int EditarPerfilState::indiceAvatarValido(int indice) { return std::clamp(indice, 0, kAvatares - 1); }

QString EditarPerfilState::preguntaEliminar(const QString &nombre)
{
    return QStringLiteral("¿Quieres eliminar el perfil ") + nombre + QStringLiteral("?");
}

void EditarPerfilState::guardar() { startDetached(guardarTarea(), registrar); }

QCoro::Task<> EditarPerfilState::guardarTarea()
{
    // Only the trimmed copy is checked and saved; m_nombre keeps what was typed.
    const QString nombre = m_nombre.trimmed();
    if (nombre.isEmpty()) {
        AlertaVexto::mostrarAlertaVexto(kMensajeNombre);
        co_return;
    }
    if (m_guardando)
        co_return;
    m_guardando = true;
    Q_EMIT guardandoChanged();
    QPointer<EditarPerfilState> self(this);
    bool guardado = false;
    try {
        auto &servicios = ServiciosPerfilVexto::actuales();
        auto escritura = servicios.guardar(m_id, nombre, m_avatarIndex);
        const VextoProfile perfil = co_await std::move(escritura);
        // Selecting has to follow saving, because a new profile's id is known only from the
        // returned profile.
        auto cambio = servicios.seleccionar(perfil.id);
        co_await std::move(cambio);
        // Reached only when both steps succeeded. After either alert below it is still false, so
        // cerrar is not emitted and the editor can stay open.
        guardado = true;
    } catch (const ErrorEstadoPerfil &) {
        AlertaVexto::mostrarAlertaVexto(ProfileScreenState::kMensajeLimite);
    } catch (const std::exception &error) {
        registrar(QString::fromUtf8(error.what()));
        AlertaVexto::mostrarAlertaVexto(kMensajeGuardar);
    }
    if (!self)
        co_return;
    m_guardando = false;
    Q_EMIT guardandoChanged();
    if (guardado)
        Q_EMIT cerrar(true);
}

void EditarPerfilState::eliminar() { startDetached(eliminarTarea(), registrar); }

QCoro::Task<> EditarPerfilState::eliminarTarea()
{
    if (!m_id || m_eliminando)
        co_return;
    m_eliminando = true;
    QPointer<EditarPerfilState> self(this);
    std::exception_ptr fallo;
    try {
        auto borrado = ServiciosPerfilVexto::actuales().eliminar(*m_id);
        co_await std::move(borrado);
    } catch (...) {
        // Kept until m_eliminando has been reset, so that deleting can be tried again after a
        // failure. The rethrow then skips cerrar.
        fallo = std::current_exception();
    }
    if (!self)
        co_return;
    m_eliminando = false;
    if (fallo)
        std::rethrow_exception(fallo);
    Q_EMIT cerrar(true);
}

} // namespace vexto
