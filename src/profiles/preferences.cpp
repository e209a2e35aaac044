/*
 * Holds two groups of preferences in two process-wide objects and mirrors them in the key-value
 * store. The app group has a language per profile plus two switches shared by the whole device,
 * each under its own key. The playback group is one JSON object per profile, read member by member
 * on loading and rebuilt whole by escribir after a change. Service coroutines do the work and emit
 * the change signals; the QML methods start them detached and log errors.
 */
#include "preferences.h"

#include "async.h"
#include "identity.h"
#include "json.h"
#include "language.h"
#include "log.h"
#include "store.h"

#include <QQmlEngine>

#include <algorithm>
#include <iterator>

namespace vexto {

namespace {

PreferenciasVexto &app() { return *PreferenciasVexto::instancia(); }
PreferenciasReproduccionVexto &reproduccion() { return *PreferenciasReproduccionVexto::instancia(); }

QString claveIdioma(const QString &idDatos) { return kPrefijoIdioma + idDatos; }
QString claveReproduccion(const QString &idDatos) { return kPrefijoPreferenciasReproduccion + idDatos; }

void informar(const QString &que, const QString &error)
{
    log::line(QStringLiteral("[VEXTO PREFERENCIAS] %1: %2").arg(que, error));
}

MapaOrdenado<QString, QString> leerElecciones(const Json &objeto)
{
    // The caller has checked that objeto is an object. Values that are not strings are taken as
    // text through textOf and not rejected.
    MapaOrdenado<QString, QString> elecciones;
    for (auto it = objeto.begin(); it != objeto.end(); ++it)
        elecciones.insert(json::fromStd(it.key()), json::textOf(it.value()));
    return elecciones;
}

Json eleccionesComoJson(const MapaOrdenado<QString, QString> &elecciones)
{
    Json objeto = Json::object();
    for (const QString &id : elecciones.keys())
        objeto[json::toStd(id)] = json::toStd(elecciones.at(id));
    return objeto;
}

// Stored codes of the subtitle sizes, in the order of SubtitleStyle::Size.
constexpr const char *kTamanosSubtitulos[] = {"pequeno", "normal", "grande", "muy_grande"};

// Zero means no delay and is expressed by having no entry, so it is not valid as a stored one. The
// limit itself is allowed in both directions.
bool retrasoValido(qint64 ms) { return ms != 0 && qAbs(ms) <= PreferenciasReproduccionPerfilService::kRetrasoMaximoMs; }

// Entries that are not whole numbers of ms within the range are left out,
// and so is a title left without any.
RetrasosSubtitulos leerRetrasos(const Json &objeto)
{
    RetrasosSubtitulos retrasos;
    for (auto titulo = objeto.begin(); titulo != objeto.end(); ++titulo) {
        if (!titulo.value().is_object())
            continue;
        MapaOrdenado<QString, qint64> porSubtitulo;
        for (auto sub = titulo.value().begin(); sub != titulo.value().end(); ++sub) {
            // Names are trimmed because saving and looking up trim them too; an untrimmed stored
            // name could not be found again. If two names become equal, the later value replaces
            // the earlier.
            const QString clave = json::fromStd(sub.key()).trimmed();
            // Checks the JSON type, not the value: 250 passes, while 250.0 and "250" are left out.
            if (clave.isEmpty() || !sub.value().is_number_integer())
                continue;
            const auto ms = json::truncToInt(sub.value());
            // An out-of-range value is dropped here, whereas guardarRetrasoSubtitulos clamps it.
            if (ms && retrasoValido(*ms))
                porSubtitulo.insert(clave, *ms);
        }
        if (!porSubtitulo.isEmpty())
            retrasos.insert(json::fromStd(titulo.key()), std::move(porSubtitulo));
    }
    return retrasos;
}

Json retrasosComoJson(const RetrasosSubtitulos &retrasos)
{
    // Two levels, title id and then subtitle: a 250 ms delay on subtitle "es" of title 550 becomes
    // {"550": {"es": 250}}.
    Json objeto = Json::object();
    for (const QString &id : retrasos.keys()) {
        Json porSubtitulo = Json::object();
        const auto &subtitulos = retrasos.at(id);
        for (const QString &sub : subtitulos.keys())
            porSubtitulo[json::toStd(sub)] = subtitulos.at(sub);
        objeto[json::toStd(id)] = std::move(porSubtitulo);
    }
    return objeto;
}

SubtitleStyle leerEstilo(const Json &objeto)
{
    // Starts from the default style, and each member replaces its part only when it has the right
    // type, so a damaged size does not lose the background.
    SubtitleStyle estilo;
    if (const Json *t = json::find(objeto, "tamano"); t && t->is_string()) {
        const std::string codigo = t->get<std::string>();
        // The index in the table is the enum value: "grande" is at index 2 and gives Size(2).
        // Reordering either the table or the enum would change the meaning of saved styles. An
        // unknown code keeps the default size.
        for (size_t i = 0; i < std::size(kTamanosSubtitulos); ++i)
            if (codigo == kTamanosSubtitulos[i])
                estilo.size = SubtitleStyle::Size(i);
    }
    if (const Json *f = json::find(objeto, "fondo"); f && f->is_boolean())
        estilo.background = f->get<bool>();
    return estilo;
}

} // namespace

// ---- App preferences ----

const QStringList &PreferenciasVextoService::idiomasValidos()
{
    static const QStringList codigos{QStringLiteral("es"), QStringLiteral("en"), QStringLiteral("pt"),
                                     QStringLiteral("fr"), QStringLiteral("it"), QStringLiteral("de")};
    return codigos;
}

QString PreferenciasVextoService::normalizarIdioma(const QString &codigo)
{
    // The comparison is exact and case-sensitive, so "ES" and "es-MX" both become "en".
    return idiomasValidos().contains(codigo) ? codigo : QStringLiteral("en");
}

void PreferenciasVextoService::aplicarIdioma(const QString &codigo)
{
    // Called even when m_idioma already has this code, and before the signal, so handlers of
    // cambiado run after the switch. The code is not checked here; callers pass it through
    // normalizarIdioma first.
    IdiomaVexto::establecer(codigo);
    if (app().m_idioma != codigo) {
        app().m_idioma = codigo;
        Q_EMIT app().cambiado();
    }
}

QCoro::Task<> PreferenciasVextoService::cargar(std::optional<QString> perfilId)
{
    const QString idDatos = idDatosPerfil(perfilId);
    app().m_idDatos = idDatos;
    auto &store = KeyValueStore::instance();
    // Rereads the store first, so the values below include writes made elsewhere.
    store.reload();

    // These two keys have no profile suffix: the switches belong to the device and stay the same
    // across profiles. With nothing stored, notifications are off and the profile question is on.
    const bool notificaciones = store.getBool(kClaveNotificaciones).value_or(false);
    const bool preguntar = store.getBool(kClavePreguntarPerfil).value_or(true);
    // Both fields are set before the one signal, so a listener does not see one new value beside
    // an old one.
    if (app().m_notificaciones != notificaciones || app().m_preguntarPerfil != preguntar) {
        app().m_notificaciones = notificaciones;
        app().m_preguntarPerfil = preguntar;
        Q_EMIT app().cambiado();
    }

    // A new profile starts in the language last used on this device.
    std::optional<QString> guardado = store.getString(claveIdioma(idDatos));
    if (!guardado)
        guardado = store.getString(kClaveIdiomaUltimo);
    if (!guardado)
        guardado = store.getString(kClaveIdiomaAplicacion);
    // The fallbacks above cover missing keys only. A stored code that is not valid, say "xx",
    // becomes "en" at once, without trying the next key.
    const QString idioma = normalizarIdioma(guardado.value_or(QStringLiteral("en")));

    // The resolved language is written back, giving a new profile its own key. If "fr" was last
    // used, the new profile is stored with "fr" and keeps it even after another profile switches
    // to "de". This comes before aplicarIdioma, so a write that throws leaves the language on
    // screen unchanged.
    store.batch([&] {
        store.setString(claveIdioma(idDatos), idioma);
        store.setString(kClaveIdiomaUltimo, idioma);
    });
    aplicarIdioma(idioma);
    co_return;
}

QCoro::Task<> PreferenciasVextoService::guardarIdioma(QString codigo)
{
    const QString idioma = normalizarIdioma(codigo);
    // The screen switches language before anything is written.
    aplicarIdioma(idioma);
    auto &store = KeyValueStore::instance();
    store.batch([&] {
        // The key comes from the active profile, not from m_idDatos. The two shared keys are
        // updated as well, so profiles without a language of their own start from this choice.
        store.setString(claveIdioma(idDatosPerfil()), idioma);
        store.setString(kClaveIdiomaUltimo, idioma);
        store.setString(kClaveIdiomaAplicacion, idioma);
    });
    co_return;
}

QCoro::Task<> PreferenciasVextoService::guardarNotificaciones(bool activas)
{
    if (app().m_notificaciones != activas) {
        app().m_notificaciones = activas;
        Q_EMIT app().cambiado();
    }
    // Written even when the value in memory was already the same, which gives the key an explicit
    // value in place of the default.
    KeyValueStore::instance().setBool(kClaveNotificaciones, activas);
    co_return;
}

QCoro::Task<> PreferenciasVextoService::guardarPreguntarPerfil(bool preguntar)
{
    // Same pattern as guardarNotificaciones: the signal depends on a change, the write does not.
    if (app().m_preguntarPerfil != preguntar) {
        app().m_preguntarPerfil = preguntar;
        Q_EMIT app().cambiado();
    }
    KeyValueStore::instance().setBool(kClavePreguntarPerfil, preguntar);
    co_return;
}

QCoro::Task<> PreferenciasVextoService::eliminarDatosPerfil(QString perfilId)
{
    // The shared last-used language stays, so a profile created later can still start from it.
    KeyValueStore::instance().remove(claveIdioma(idDatosPerfil(perfilId)));
    co_return;
}

QString PreferenciasVextoService::idioma() { return app().m_idioma; }
bool PreferenciasVextoService::notificacionesActivas() { return app().m_notificaciones; }
bool PreferenciasVextoService::preguntarPerfil() { return app().m_preguntarPerfil; }
std::optional<QString> PreferenciasVextoService::idDatosActual() { return app().m_idDatos; }

void PreferenciasVextoService::reiniciarParaPruebas()
{
    // Restores the values cargar uses when nothing is stored. The store itself is not touched, and
    // the signal goes out whether or not anything changed.
    app().m_idDatos.reset();
    app().m_notificaciones = false;
    app().m_preguntarPerfil = true;
    app().m_idioma = QStringLiteral("en");
    IdiomaVexto::establecer(QStringLiteral("en"));
    Q_EMIT app().cambiado();
}

PreferenciasVexto *PreferenciasVexto::instancia()
{
    // Created on first use and kept for the life of the process, as the references returned by
    // app() require.
    static PreferenciasVexto *p = new PreferenciasVexto();
    return p;
}

PreferenciasVexto *PreferenciasVexto::create(QQmlEngine *, QJSEngine *)
{
    auto *p = instancia();
    // Keeps the QML engine from deleting an object that the C++ services go on using.
    QQmlEngine::setObjectOwnership(p, QQmlEngine::CppOwnership);
    return p;
}

void PreferenciasVexto::guardarIdioma(const QString &codigo)
{
    // The screen call returns without a result; a failure, such as a write that throws inside the
    // coroutine, ends up as a log line.
    auto t = PreferenciasVextoService::guardarIdioma(codigo);
    startDetached(std::move(t), [](const QString &e) { informar(QStringLiteral("idioma"), e); });
}

void PreferenciasVexto::guardarNotificaciones(bool activas)
{
    auto t = PreferenciasVextoService::guardarNotificaciones(activas);
    startDetached(std::move(t), [](const QString &e) { informar(QStringLiteral("notificaciones"), e); });
}

void PreferenciasVexto::guardarPreguntarPerfil(bool preguntar)
{
    auto t = PreferenciasVextoService::guardarPreguntarPerfil(preguntar);
    startDetached(std::move(t), [](const QString &e) { informar(QStringLiteral("preguntar perfil"), e); });
}

// ---- Playback preferences ----

const MapaOrdenado<QString, QString> &audioPreferidoPerfilGlobal() { return reproduccion().m_audio; }
const MapaOrdenado<QString, QString> &subtituloPreferidoPerfilGlobal() { return reproduccion().m_subtitulos; }
const RetrasosSubtitulos &retrasoSubtitulosPerfilGlobal() { return reproduccion().m_retrasos; }

PreferenciasReproduccionGuardadas leerPreferenciasReproduccion(const std::optional<QString> &texto)
{
    // Each member is checked on its own, and one that is missing or of the wrong type leaves the
    // default in p. One damaged member therefore does not cost the others, and unreadable text
    // gives all defaults.
    PreferenciasReproduccionGuardadas p;
    if (texto && !texto->isEmpty()) {
        const Json raiz = json::decodeOrNull(*texto);
        if (raiz.is_object()) {
            if (const Json *a = json::find(raiz, "audio"); a && a->is_object())
                p.audio = leerElecciones(*a);
            if (const Json *s = json::find(raiz, "subtitulos"); s && s->is_object())
                p.subtitulos = leerElecciones(*s);
            if (const Json *v = json::find(raiz, "siguiente_episodio_automatico"); v && v->is_boolean())
                p.siguienteEpisodio = v->get<bool>();
            if (const Json *v = json::find(raiz, "continuar_automaticamente"); v && v->is_boolean())
                p.continuar = v->get<bool>();
            if (const Json *r = json::find(raiz, "retraso_subtitulos"); r && r->is_object())
                p.retrasos = leerRetrasos(*r);
            if (const Json *e = json::find(raiz, "estilo_subtitulos"); e && e->is_object())
                p.estilo = leerEstilo(*e);
            // Only the exact string "no" turns hardware decoding off; other values leave the
            // default mode.
            if (const Json *d = json::find(raiz, "decodificacion_hardware"); d && d->is_string() && d->get<std::string>() == "no")
                p.decodificacion = HardwareDecoding::Off;
        }
    }
    return p;
}

QCoro::Task<> PreferenciasReproduccionPerfilService::cargar(std::optional<QString> perfilId)
{
    const QString idDatos = idDatosPerfil(perfilId);
    // The text is read and parsed in full before the shared object changes, so an exception here
    // leaves the previous profile's preferences whole.
    PreferenciasReproduccionGuardadas leidas =
        leerPreferenciasReproduccion(KeyValueStore::instance().getString(claveReproduccion(idDatos)));

    auto &r = reproduccion();
    r.m_idDatos = idDatos;
    r.m_audio = std::move(leidas.audio);
    r.m_subtitulos = std::move(leidas.subtitulos);
    r.m_siguienteEpisodio = leidas.siguienteEpisodio;
    r.m_continuar = leidas.continuar;
    r.m_retrasos = std::move(leidas.retrasos);
    // Both comparisons must come before the assignments below, or they would find no difference.
    const bool otroEstilo = r.m_estilo != leidas.estilo;
    const bool otraDecodificacion = r.m_decodificacion != leidas.decodificacion;
    r.m_estilo = leidas.estilo;
    r.m_decodificacion = leidas.decodificacion;
    // Signals go out once every field is set. cambiado is sent on each load, the other two only
    // when the style or decoding mode really differs from the previous profile's.
    Q_EMIT r.cambiado();
    if (otroEstilo)
        Q_EMIT r.estiloSubtitulosCambiado();
    if (otraDecodificacion)
        Q_EMIT r.decodificacionHardwareCambiada();
    co_return;
}

std::optional<QString> PreferenciasReproduccionPerfilService::audioPara(qint64 idProgreso)
{
    // The maps are keyed by the id in decimal text, as in the stored JSON, so 550 is looked up as
    // "550".
    const QString *e = reproduccion().m_audio.find(QString::number(idProgreso));
    return e ? std::optional<QString>(*e) : std::nullopt;
}

std::optional<QString> PreferenciasReproduccionPerfilService::subtituloPara(qint64 idProgreso)
{
    const QString *e = reproduccion().m_subtitulos.find(QString::number(idProgreso));
    return e ? std::optional<QString>(*e) : std::nullopt;
}

QCoro::Task<> PreferenciasReproduccionPerfilService::guardarAudio(qint64 idProgreso, QString eleccion)
{
    // Choices are kept trimmed and in lower case, so " ES " is saved as "es". A blank choice is
    // ignored and the earlier one stays; it does not clear it.
    const QString limpia = eleccion.trimmed().toLower();
    if (limpia.isEmpty())
        co_return;
    reproduccion().m_audio.insert(QString::number(idProgreso), limpia);
    Q_EMIT reproduccion().cambiado();
    escribir();
}

QCoro::Task<> PreferenciasReproduccionPerfilService::guardarSubtitulo(qint64 idProgreso, QString eleccion)
{
    // Cleaned in the same way as the audio choice, and a blank one likewise leaves the saved
    // subtitle as it was.
    const QString limpia = eleccion.trimmed().toLower();
    if (limpia.isEmpty())
        co_return;
    reproduccion().m_subtitulos.insert(QString::number(idProgreso), limpia);
    Q_EMIT reproduccion().cambiado();
    escribir();
}

qint64 PreferenciasReproduccionPerfilService::retrasoSubtitulosPara(qint64 idProgreso, const QString &subtitulo)
{
    const auto *porSubtitulo = reproduccion().m_retrasos.find(QString::number(idProgreso));
    // The subtitle name is trimmed but keeps its case, matching how guardarRetrasoSubtitulos
    // stores it. A missing title and a missing subtitle both give 0.
    const qint64 *ms = porSubtitulo ? porSubtitulo->find(subtitulo.trimmed()) : nullptr;
    return ms ? *ms : 0;
}

QCoro::Task<> PreferenciasReproduccionPerfilService::guardarRetrasoSubtitulos(qint64 idProgreso, QString subtitulo,
                                                                              qint64 ms)
{
    const QString clave = subtitulo.trimmed();
    if (clave.isEmpty())
        co_return;
    // Clamped before the comparison below, so repeating a request beyond the limit counts as
    // unchanged and does not write again.
    ms = std::clamp(ms, -kRetrasoMaximoMs, kRetrasoMaximoMs);
    // Also covers asking for 0 where no delay exists, since a missing entry reads as 0.
    if (retrasoSubtitulosPara(idProgreso, clave) == ms)
        co_return;
    auto &retrasos = reproduccion().m_retrasos;
    const QString id = QString::number(idProgreso);
    // The outer map hands out const values only, so the inner map is copied, edited and put back;
    // insert then keeps the title's place in the order.
    MapaOrdenado<QString, qint64> porSubtitulo;
    if (const auto *actual = retrasos.find(id))
        porSubtitulo = *actual;
    if (ms == 0)
        porSubtitulo.remove(clave);
    else
        porSubtitulo.insert(clave, ms);
    // A title whose last delay was removed goes too. With {"550": {"es": 250}}, setting "es" to 0
    // empties the inner map, 550 is removed, and escribir then finds m_retrasos empty and omits
    // the member.
    if (porSubtitulo.isEmpty())
        retrasos.remove(id);
    else
        retrasos.insert(id, std::move(porSubtitulo));
    Q_EMIT reproduccion().cambiado();
    escribir();
}

QCoro::Task<> PreferenciasReproduccionPerfilService::guardarEstiloSubtitulos(SubtitleStyle estilo)
{
    auto &r = reproduccion();
    // Signals only on a real change, so setting the same style again does not make listeners
    // reapply it. The write below happens either way.
    if (r.m_estilo != estilo) {
        r.m_estilo = estilo;
        Q_EMIT r.cambiado();
        Q_EMIT r.estiloSubtitulosCambiado();
    }
    escribir();
    co_return;
}

QCoro::Task<> PreferenciasReproduccionPerfilService::guardarDecodificacionHardware(HardwareDecoding modo)
{
    auto &r = reproduccion();
    // Compared first because decodificacionHardwareCambiada is meant for a real change of mode;
    // saving the same mode again only writes.
    if (r.m_decodificacion != modo) {
        r.m_decodificacion = modo;
        Q_EMIT r.cambiado();
        Q_EMIT r.decodificacionHardwareCambiada();
    }
    escribir();
    co_return;
}

QCoro::Task<> PreferenciasReproduccionPerfilService::guardarAjustesGenerales(std::optional<bool> continuarAutomaticamente,
                                                                             std::optional<bool> siguienteEpisodioAutomatico)
{
    auto &r = reproduccion();
    // nullopt means "leave as it is", which lets each QML setter change one switch without knowing
    // the other.
    if (continuarAutomaticamente)
        r.m_continuar = *continuarAutomaticamente;
    if (siguienteEpisodioAutomatico)
        r.m_siguienteEpisodio = *siguienteEpisodioAutomatico;
    Q_EMIT r.cambiado();
    escribir();
    co_return;
}

QCoro::Task<> PreferenciasReproduccionPerfilService::persistirActual()
{
    // Writes what is in memory without a signal, for use after a change that did not write, such
    // as reemplazarElecciones.
    escribir();
    co_return;
}

QCoro::Task<> PreferenciasReproduccionPerfilService::eliminarDatosPerfil(QString perfilId)
{
    // Removes the stored text only; if this profile is the loaded one, its values stay in memory.
    KeyValueStore::instance().remove(claveReproduccion(idDatosPerfil(perfilId)));
    co_return;
}

bool PreferenciasReproduccionPerfilService::siguienteEpisodioAutomatico() { return reproduccion().m_siguienteEpisodio; }
bool PreferenciasReproduccionPerfilService::continuarAutomaticamente() { return reproduccion().m_continuar; }
SubtitleStyle PreferenciasReproduccionPerfilService::estiloSubtitulos() { return reproduccion().m_estilo; }
HardwareDecoding PreferenciasReproduccionPerfilService::decodificacionHardware() { return reproduccion().m_decodificacion; }
std::optional<QString> PreferenciasReproduccionPerfilService::idDatosActual() { return reproduccion().m_idDatos; }

void PreferenciasReproduccionPerfilService::reiniciarParaPruebas()
{
    auto &r = reproduccion();
    r.m_idDatos.reset();
    r.m_audio.clear();
    r.m_subtitulos.clear();
    r.m_siguienteEpisodio = true;
    r.m_continuar = false;
    r.m_retrasos.clear();
    r.m_estilo = {};
    r.m_decodificacion = HardwareDecoding::Automatic;
    // All three signals are sent without comparing, so listeners return to the defaults whatever
    // they held before.
    Q_EMIT r.cambiado();
    Q_EMIT r.estiloSubtitulosCambiado();
    Q_EMIT r.decodificacionHardwareCambiada();
}

void PreferenciasReproduccionPerfilService::reemplazarElecciones(MapaOrdenado<QString, QString> audio,
                                                                 MapaOrdenado<QString, QString> subtitulos,
                                                                 RetrasosSubtitulos retrasos)
{
    // Replaces the per-title choices and delays only. The general switches, subtitle style,
    // decoding mode and loaded id stay, and nothing is written here.
    auto &r = reproduccion();
    r.m_audio = std::move(audio);
    r.m_subtitulos = std::move(subtitulos);
    r.m_retrasos = std::move(retrasos);
    Q_EMIT r.cambiado();
}

// Under the loaded profile, or the active one before any load.
void PreferenciasReproduccionPerfilService::escribir()
{
    const auto &r = reproduccion();
    // The object is built from nothing and replaces the stored text, so a new preference has to be
    // added both here and in leerPreferenciasReproduccion or it is lost at the next write.
    Json objeto = Json::object();
    objeto["audio"] = eleccionesComoJson(r.m_audio);
    objeto["subtitulos"] = eleccionesComoJson(r.m_subtitulos);
    objeto["siguiente_episodio_automatico"] = r.m_siguienteEpisodio;
    objeto["continuar_automaticamente"] = r.m_continuar;
    // Newer members only when they hold something: a profile that never used
    // them keeps the text older versions wrote.
    if (!r.m_retrasos.isEmpty())
        objeto["retraso_subtitulos"] = retrasosComoJson(r.m_retrasos);
    // Leaving out the default style loses nothing, because the reader starts from the same
    // default. The size is used as an index, so each enum value needs its code in
    // kTamanosSubtitulos.
    if (r.m_estilo != SubtitleStyle{})
        objeto["estilo_subtitulos"] = Json{{"tamano", kTamanosSubtitulos[int(r.m_estilo.size)]},
                                           {"fondo", r.m_estilo.background}};
    // Automatic is stored as the absence of the member, which is how the reader takes it.
    if (r.m_decodificacion == HardwareDecoding::Off)
        objeto["decodificacion_hardware"] = "no";
    const QString idDatos = r.m_idDatos ? *r.m_idDatos : idDatosPerfil();
    KeyValueStore::instance().setString(claveReproduccion(idDatos), json::dump(objeto));
}

PreferenciasReproduccionVexto *PreferenciasReproduccionVexto::instancia()
{
    static PreferenciasReproduccionVexto *p = new PreferenciasReproduccionVexto();
    return p;
}

PreferenciasReproduccionVexto *PreferenciasReproduccionVexto::create(QQmlEngine *, QJSEngine *)
{
    auto *p = instancia();
    QQmlEngine::setObjectOwnership(p, QQmlEngine::CppOwnership);
    return p;
}

QString PreferenciasReproduccionVexto::audioPara(double idProgreso) const
{
    // QML gets an empty string when there is no choice. guardarAudio refuses blank choices, so it
    // does not save one that would look like this.
    return PreferenciasReproduccionPerfilService::audioPara(qint64(idProgreso)).value_or(QString());
}

QString PreferenciasReproduccionVexto::subtituloPara(double idProgreso) const
{
    return PreferenciasReproduccionPerfilService::subtituloPara(qint64(idProgreso)).value_or(QString());
}

void PreferenciasReproduccionVexto::guardarAudio(double idProgreso, const QString &eleccion)
{
    auto t = PreferenciasReproduccionPerfilService::guardarAudio(qint64(idProgreso), eleccion);
    startDetached(std::move(t), [](const QString &e) { informar(QStringLiteral("audio"), e); });
}

void PreferenciasReproduccionVexto::guardarSubtitulo(double idProgreso, const QString &eleccion)
{
    auto t = PreferenciasReproduccionPerfilService::guardarSubtitulo(qint64(idProgreso), eleccion);
    startDetached(std::move(t), [](const QString &e) { informar(QStringLiteral("subtítulos"), e); });
}

void PreferenciasReproduccionVexto::establecerSiguienteEpisodioAutomatico(bool activo)
{
    // Passes nullopt for the other switch, which therefore keeps its value.
    auto t = PreferenciasReproduccionPerfilService::guardarAjustesGenerales(std::nullopt, activo);
    startDetached(std::move(t), [](const QString &e) { informar(QStringLiteral("siguiente episodio"), e); });
}

void PreferenciasReproduccionVexto::establecerContinuarAutomaticamente(bool activo)
{
    auto t = PreferenciasReproduccionPerfilService::guardarAjustesGenerales(activo, std::nullopt);
    startDetached(std::move(t), [](const QString &e) { informar(QStringLiteral("continuar"), e); });
}

} // namespace vexto
