/*
 * Carries the choices made on the settings screens to the functions of
 * ServiciosPerfilVexto::actuales(), and reads My List records for display and opening. A new
 * language or playback setting takes effect first and is written afterwards by a detached task; a
 * failed write goes to registrar and the new value stays on screen. Coroutines that touch their
 * screen again after a wait hold a QPointer to it, because the screen can be destroyed meanwhile.
 * Texts are Spanish source texts, translated where they are shown.
 */
#include "settings_screens_state.h"

#include "alert.h"
#include "async.h"
#include "identity.h"
#include "json.h"
#include "language.h"
#include "log.h"
#include "preferences.h"
#include "profile_tab_state.h"
#include "tmdb.h"
#include "variante.h"

#include <QPointer>

#include <exception>

namespace vexto {

namespace {

void registrar(const QString &error) { log::line(QStringLiteral("[VEXTO AJUSTES] ") + error); }

struct OpcionIdioma {
    const char *codigo;
    const char *nombre;   // Spanish, translated for display
    const char *nativo;   // shown as it is
};

// The order here is the order of the list that opciones() returns. A codigo must be spelled as
// idiomaActualVexto() spells it, or the check for the current language in seleccionarIdiomaTarea
// would not match.
constexpr OpcionIdioma kIdiomas[] = {
    {"es", "Español", "Español"},
    {"en", "Inglés", "English"},
    {"pt", "Portugués", "Português"},
    {"fr", "Francés", "Français"},
    {"it", "Italiano", "Italiano"},
    {"de", "Alemán", "Deutsch"},
};

} // namespace

// ---- language ---------------------------------------------------------------------------------

QVariantList IdiomaScreenState::opciones()
{
    // The names hold accented letters, so the literals are read as UTF-8; the keys are what QML
    // looks up in each map.
    QVariantList lista;
    for (const OpcionIdioma &o : kIdiomas)
        lista.append(QVariantMap{{QStringLiteral("codigo"), QString::fromUtf8(o.codigo)},
                                 {QStringLiteral("nombre"), QString::fromUtf8(o.nombre)},
                                 {QStringLiteral("nativo"), QString::fromUtf8(o.nativo)}});
    return lista;
}

void IdiomaScreenState::seleccionarIdioma(const QString &codigo)
{
    startDetached(seleccionarIdiomaTarea(codigo), registrar);
}

QCoro::Task<> IdiomaScreenState::seleccionarIdiomaTarea(QString codigo)
{
    // m_guardando doubles as the busy flag: empty means that no save is running. A second choice
    // made during a save is dropped, not queued.
    if (!m_guardando.isEmpty() || codigo == idiomaActualVexto())
        co_return;
    // Every text follows the notifier: the screen, the tab behind it and the
    // shell change before the write starts.
    IdiomaVexto::establecer(codigo);
    // Set before the first suspension, so that a second tap already finds the save running.
    m_guardando = codigo;
    Q_EMIT guardandoChanged();
    QPointer<IdiomaScreenState> self(this);
    // The exception is held back so that the busy state is cleared on success and failure alike;
    // rethrowing inside the catch would leave the screen stuck as saving.
    std::exception_ptr fallo;
    try {
        auto escritura = ServiciosPerfilVexto::actuales().guardarIdioma(codigo);
        co_await std::move(escritura);
    } catch (...) {
        fallo = std::current_exception();
    }
    // After the wait the members may be gone, so they are touched only while the pointer still
    // holds.
    if (self) {
        m_guardando.clear();
        Q_EMIT guardandoChanged();
    }
    // Rethrown even when the screen is gone, so a failed write still reaches the caller. The
    // language set above is not turned back.
    if (fallo)
        std::rethrow_exception(fallo);
}

// ---- notifications ----------------------------------------------------------------------------

void NotificacionesScreenState::cambiarNotificaciones(bool activas)
{
    startDetached(cambiarNotificacionesTarea(activas), registrar);
}

QCoro::Task<> NotificacionesScreenState::cambiarNotificacionesTarea(bool activas)
{
    // One write at a time: a switch flipped while another is being stored is ignored, so two
    // writes from this screen cannot overlap.
    if (m_guardando)
        co_return;
    m_guardando = true;
    Q_EMIT guardandoChanged();
    QPointer<NotificacionesScreenState> self(this);
    std::exception_ptr fallo;
    try {
        // The service sets the switch's holder before it writes.
        auto escritura = ServiciosPerfilVexto::actuales().guardarNotificaciones(activas);
        co_await std::move(escritura);
    } catch (...) {
        fallo = std::current_exception();
    }
    // Same order as for the language: clear the flag if the screen still exists, then pass the
    // failure on.
    if (self) {
        m_guardando = false;
        Q_EMIT guardandoChanged();
    }
    if (fallo)
        std::rethrow_exception(fallo);
}

// ---- playback ---------------------------------------------------------------------------------

ReproduccionScreenState::ReproduccionScreenState(QObject *parent)
    : QObject(parent)
    , m_siguiente(PreferenciasReproduccionPerfilService::siguienteEpisodioAutomatico())
    , m_continuar(PreferenciasReproduccionPerfilService::continuarAutomaticamente())
    , m_estilo(PreferenciasReproduccionPerfilService::estiloSubtitulos())
    , m_decodificacion(PreferenciasReproduccionPerfilService::decodificacionHardware())
{
}

// The position in this list is the value cast to SubtitleStyle::Size and back, so the order must
// follow that enum; a new size needs its name at the matching place.
QStringList ReproduccionScreenState::tamanos()
{
    return {QStringLiteral("Pequeño"), QStringLiteral("Normal"), QStringLiteral("Grande"), QStringLiteral("Muy grande")};
}

void ReproduccionScreenState::cambiarSiguiente(bool activo)
{
    m_siguiente = activo;
    Q_EMIT cambiado();
    // guardarAjustesGenerales takes the "continue" setting first and the "next episode" setting
    // second; std::nullopt stands in for the one that this switch does not change.
    startDetached(ServiciosPerfilVexto::actuales().guardarAjustesGenerales(std::nullopt, activo), registrar);
}

void ReproduccionScreenState::cambiarContinuar(bool activo)
{
    m_continuar = activo;
    Q_EMIT cambiado();
    startDetached(ServiciosPerfilVexto::actuales().guardarAjustesGenerales(activo, std::nullopt), registrar);
}

void ReproduccionScreenState::cambiarTamanoSubtitulos(int tamano)
{
    // The range check comes before the cast to the enum. With four names, 0 to 3 pass, while -1
    // and 4 are ignored. The current size is dropped too, which spares a write that changes
    // nothing.
    if (tamano < 0 || tamano >= tamanos().size() || tamano == int(m_estilo.size))
        return;
    // Size and background are stored together as one style, so the half that did not change is
    // copied from m_estilo.
    guardarEstilo(SubtitleStyle{SubtitleStyle::Size(tamano), m_estilo.background});
}

void ReproduccionScreenState::cambiarFondoSubtitulos(bool activo)
{
    if (activo == m_estilo.background)
        return;
    guardarEstilo(SubtitleStyle{m_estilo.size, activo});
}

void ReproduccionScreenState::guardarEstilo(SubtitleStyle estilo)
{
    // The member changes before the signal, because QML reads the properties again as soon as
    // cambiado arrives.
    m_estilo = estilo;
    Q_EMIT cambiado();
    startDetached(ServiciosPerfilVexto::actuales().guardarEstiloSubtitulos(estilo), registrar);
}

void ReproduccionScreenState::cambiarDecodificacionHardware(bool automatica)
{
    // The switch knows two modes only: on is Automatic, off is Off.
    const HardwareDecoding modo = automatica ? HardwareDecoding::Automatic : HardwareDecoding::Off;
    if (modo == m_decodificacion)
        return;
    m_decodificacion = modo;
    Q_EMIT cambiado();
    startDetached(ServiciosPerfilVexto::actuales().guardarDecodificacionHardware(modo), registrar);
}

// ---- storage ----------------------------------------------------------------------------------

AlmacenamientoScreenState::AlmacenamientoScreenState(QObject *parent) : QObject(parent) { medir(); }

void AlmacenamientoScreenState::medir()
{
    const auto &tamano = ServiciosPerfilVexto::actuales().tamanoCacheImagenes;
    // The size function is optional; without one the cache counts as 0 bytes.
    m_bytes = tamano ? tamano() : 0;
    Q_EMIT cambiado();
}

void AlmacenamientoScreenState::limpiarCache() { startDetached(limpiarCacheTarea(), registrar); }

QCoro::Task<> AlmacenamientoScreenState::limpiarCacheTarea()
{
    // Clearing twice at once is refused until the wait below has ended.
    if (m_limpiando)
        co_return;
    m_limpiando = true;
    Q_EMIT cambiado();
    auto &servicios = ServiciosPerfilVexto::actuales();
    // Both caches are emptied before the wait, so they are cleared even if the user leaves the
    // screen at once. Each function is optional.
    if (servicios.vaciarCacheImagenes)
        servicios.vaciarCacheImagenes();
    if (servicios.vaciarFuentesPreparadas)
        servicios.vaciarFuentesPreparadas();
    QPointer<AlmacenamientoScreenState> self(this);
    // The wait only keeps the "clearing" state visible for kEsperaLimpiezaMs; no work is done in
    // it. If the screen closes meanwhile, neither the new measurement nor the alert follows.
    co_await sleepMs(kEsperaLimpiezaMs);
    if (!self)
        co_return;
    // Cleared before medir(), whose cambiado signal announces both the new size and the end of the
    // clearing.
    m_limpiando = false;
    medir();
    AlertaVexto::mostrarAlertaVexto(kMensajeLimpia);
}

QString AlmacenamientoScreenState::formatearBytes(double bytes)
{
    // Steps of 1024: 512 gives "512 B", 1536 gives 1.5 and "1.5 KB", 5242880 gives 5120 KB and so
    // "5.0 MB". MB is the largest unit, so 2 GiB reads "2048.0 MB".
    if (bytes < 1024)
        return QString::number(qint64(bytes)) + QStringLiteral(" B");
    const double k = bytes / 1024.0;
    if (k >= 1024)
        return QString::number(k / 1024.0, 'f', 1) + QStringLiteral(" MB");
    return QString::number(k, 'f', 1) + QStringLiteral(" KB");
}

// ---- help -------------------------------------------------------------------------------------

bool AyudaInformacionState::abrirWeb(const QString &ruta) const
{
    const auto &abrir = ServiciosPerfilVexto::actuales().abrirUrl;
    // A missing opener and one that returns false end the same way: the alert is shown and the
    // caller gets false.
    if (abrir && abrir(paginaWebVexto(ruta)))
        return true;
    AlertaVexto::mostrarAlertaVexto(kMensajeFallo);
    return false;
}

// ---- My List ----------------------------------------------------------------------------------

QString MiListaScreenState::tituloContenido(const QVariant &valor)
{
    const Json registro = variantAJson(valor);
    if (registro.is_object()) {
        // A blank or non-text title falls through to the name: {"title": "  ", "name": "Dark"}
        // gives "Dark".
        for (const char *clave : {"title", "name"}) {
            const Json *t = json::find(registro, clave);
            if (t && t->is_string()) {
                const QString texto = QString::fromStdString(t->get<std::string>()).trimmed();
                if (!texto.isEmpty())
                    return texto;
            }
        }
    }
    return QStringLiteral("Sin título");
}

QString MiListaScreenState::posterContenido(const QVariant &valor)
{
    const Json registro = variantAJson(valor);
    // A value that is not an object is treated like a record without a poster.
    const Json *ruta = registro.is_object() ? json::find(registro, "poster_path") : nullptr;
    return ruta ? imagenTmdb(*ruta, QStringLiteral("w500")) : QString();
}

bool MiListaScreenState::esSerieContenido(const QVariant &valor)
{
    const Json registro = variantAJson(valor);
    return registro.is_object() && esSerie(registro);
}

void MiListaScreenState::abrirContenido(const QVariant &valor)
{
    const Json registro = variantAJson(valor);
    if (!registro.is_object())
        return;
    const bool serie = esSerie(registro);
    // Only movies are prepared ahead, and only when that function is set; it is started before the
    // page is requested.
    if (!serie && ServiciosPerfilVexto::actuales().precalentarPelicula)
        ServiciosPerfilVexto::actuales().precalentarPelicula(registro);
    // Left as invalid QVariants unless the record holds a usable number. A series with season 2
    // and no episode sends 2 and an invalid episode; a movie sends both invalid.
    QVariant temporada, episodio;
    if (serie) {
        // Stored records are outside data: a number no qint64 holds is none
        // (converting it would be undefined).
        if (const Json *t = json::find(registro, "__season_number"))
            if (const auto n = json::truncToInt(*t))
                temporada = qlonglong(*n);
        if (const Json *e = json::find(registro, "__episode_number"))
            if (const auto n = json::truncToInt(*e))
                episodio = qlonglong(*n);
    }
    Q_EMIT detalleSolicitado(jsonAVariant(registro).toMap(), serie, temporada, episodio);
}

} // namespace vexto
