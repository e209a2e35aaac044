#pragma once

#include "mapa_ordenado.h"
#include "media_engine.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QQmlEngine;
class QJSEngine;

namespace vexto {

// App preferences: the interface language (per profile, falling back to the
// last language used on the device), the notifications switch and whether
// the program asks who is watching at start (both installation-wide).
// Setting the language also sets the interface language.
class PreferenciasVextoService
{
public:
    static constexpr QLatin1String kClaveNotificaciones{"vexto_notificaciones_activas_v1"};
    // On (the default): with two or more profiles, the program starts by asking who is watching.
    static constexpr QLatin1String kClavePreguntarPerfil{"vexto_preguntar_perfil_al_iniciar_v1"};
    static constexpr QLatin1String kClaveIdiomaUltimo{"vexto_idioma_ultimo_v3"};
    static constexpr QLatin1String kClaveIdiomaAplicacion{"vexto_idioma_aplicacion_v1"};

    // "es", "en", "pt", "fr", "it", "de".
    static const QStringList &idiomasValidos();
    // A valid code as it is, anything else "en".
    static QString normalizarIdioma(const QString &codigo);

    // Loads the switch and the profile's language (the active profile by
    // default), writes the language back and applies it.
    static QCoro::Task<> cargar(std::optional<QString> perfilId = std::nullopt);
    // Applies the language at once, then stores it for the active profile and
    // for the installation.
    static QCoro::Task<> guardarIdioma(QString codigo);
    static QCoro::Task<> guardarNotificaciones(bool activas);
    static QCoro::Task<> guardarPreguntarPerfil(bool preguntar);
    static QCoro::Task<> eliminarDatosPerfil(QString perfilId);

    static QString idioma();
    static bool notificacionesActivas();
    static bool preguntarPerfil();
    static std::optional<QString> idDatosActual();

    static void reiniciarParaPruebas();

private:
    static void aplicarIdioma(const QString &codigo);
};

// Progress id in decimal -> the subtitle it was shown with -> its delay in ms.
using RetrasosSubtitulos = MapaOrdenado<QString, MapaOrdenado<QString, qint64>>;

// A profile's stored playback preferences text read back; what is missing
// or damaged keeps its default.
struct PreferenciasReproduccionGuardadas
{
    MapaOrdenado<QString, QString> audio;
    MapaOrdenado<QString, QString> subtitulos;
    bool siguienteEpisodio = true;
    bool continuar = false;
    RetrasosSubtitulos retrasos;
    SubtitleStyle estilo;
    HardwareDecoding decodificacion = HardwareDecoding::Automatic;
};
PreferenciasReproduccionGuardadas leerPreferenciasReproduccion(const std::optional<QString> &texto);

// Playback preferences per profile: the audio and subtitle choice remembered
// per progress id (trimmed, lower-case), the subtitle delay remembered per
// progress id and subtitle, two switches, the subtitle style and whether
// video may be decoded in hardware. Stored as one JSON object per profile,
// the newer members after the first four and only when they differ from
// their defaults.
class PreferenciasReproduccionPerfilService
{
public:
    // Delays beyond this, either way, are not remembered (nor read back).
    static constexpr qint64 kRetrasoMaximoMs = 10 * 60 * 1000;

    // Loads a profile's preferences (the active one by default); damaged
    // values give the defaults.
    static QCoro::Task<> cargar(std::optional<QString> perfilId = std::nullopt);

    static std::optional<QString> audioPara(qint64 idProgreso);
    static std::optional<QString> subtituloPara(qint64 idProgreso);
    // A blank choice is not stored.
    static QCoro::Task<> guardarAudio(qint64 idProgreso, QString eleccion);
    static QCoro::Task<> guardarSubtitulo(qint64 idProgreso, QString eleccion);
    // Given values replace the switches; writes in any case.
    static QCoro::Task<> guardarAjustesGenerales(std::optional<bool> continuarAutomaticamente = std::nullopt,
                                                 std::optional<bool> siguienteEpisodioAutomatico = std::nullopt);
    // Writes the preferences under the loaded profile's key.
    static QCoro::Task<> persistirActual();
    static QCoro::Task<> eliminarDatosPerfil(QString perfilId);

    // The delay of a title's subtitle, in ms (0 when none is remembered).
    // subtitulo names the subtitle the way the player knows it (the address
    // of an external file, say); it is trimmed and must not be blank.
    static qint64 retrasoSubtitulosPara(qint64 idProgreso, const QString &subtitulo);
    // Kept to kRetrasoMaximoMs either way; 0 forgets it. Writes only when it changes.
    static QCoro::Task<> guardarRetrasoSubtitulos(qint64 idProgreso, QString subtitulo, qint64 ms);
    // Each applies at once (PreferenciasReproduccionVexto's signals) and is written.
    static QCoro::Task<> guardarEstiloSubtitulos(SubtitleStyle estilo);
    static QCoro::Task<> guardarDecodificacionHardware(HardwareDecoding modo);

    static bool siguienteEpisodioAutomatico();  // default true
    static bool continuarAutomaticamente();     // default false
    static SubtitleStyle estiloSubtitulos();    // default normal size, no box
    static HardwareDecoding decodificacionHardware(); // default automatic
    static std::optional<QString> idDatosActual();

    static void reiniciarParaPruebas();

private:
    friend class PerfilVextoService;
    static void reemplazarElecciones(MapaOrdenado<QString, QString> audio, MapaOrdenado<QString, QString> subtitulos,
                                     RetrasosSubtitulos retrasos);
    static void escribir();
};

// Process-wide holders: progress id in decimal -> choice.
const MapaOrdenado<QString, QString> &audioPreferidoPerfilGlobal();
const MapaOrdenado<QString, QString> &subtituloPreferidoPerfilGlobal();
const RetrasosSubtitulos &retrasoSubtitulosPerfilGlobal();

// App preferences for QML.
class PreferenciasVexto : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(Preferencias)
    QML_SINGLETON
    Q_PROPERTY(QString idioma READ idioma NOTIFY cambiado)
    Q_PROPERTY(bool notificaciones READ notificaciones NOTIFY cambiado)
    Q_PROPERTY(bool preguntarPerfil READ preguntarPerfil NOTIFY cambiado)
    Q_PROPERTY(QStringList idiomas READ idiomas CONSTANT)

public:
    static PreferenciasVexto *instancia();
    static PreferenciasVexto *create(QQmlEngine *, QJSEngine *);

    QString idioma() const { return m_idioma; }
    bool notificaciones() const { return m_notificaciones; }
    bool preguntarPerfil() const { return m_preguntarPerfil; }
    QStringList idiomas() const { return PreferenciasVextoService::idiomasValidos(); }

    Q_INVOKABLE void guardarIdioma(const QString &codigo);
    Q_INVOKABLE void guardarNotificaciones(bool activas);
    Q_INVOKABLE void guardarPreguntarPerfil(bool preguntar);

Q_SIGNALS:
    void cambiado();

private:
    friend class PreferenciasVextoService;
    explicit PreferenciasVexto(QObject *parent = nullptr) : QObject(parent) {}

    QString m_idioma = QStringLiteral("en");
    bool m_notificaciones = false;
    bool m_preguntarPerfil = true;
    std::optional<QString> m_idDatos;
};

// Playback preferences for QML. Ids are JS numbers; a missing choice is "".
// An open player follows estiloSubtitulosCambiado and
// decodificacionHardwareCambiada (also sent when another profile loads).
class PreferenciasReproduccionVexto : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(PreferenciasReproduccion)
    QML_SINGLETON
    Q_PROPERTY(bool siguienteEpisodioAutomatico READ siguienteEpisodioAutomatico NOTIFY cambiado)
    Q_PROPERTY(bool continuarAutomaticamente READ continuarAutomaticamente NOTIFY cambiado)

public:
    static PreferenciasReproduccionVexto *instancia();
    static PreferenciasReproduccionVexto *create(QQmlEngine *, QJSEngine *);

    bool siguienteEpisodioAutomatico() const { return m_siguienteEpisodio; }
    bool continuarAutomaticamente() const { return m_continuar; }

    Q_INVOKABLE QString audioPara(double idProgreso) const;
    Q_INVOKABLE QString subtituloPara(double idProgreso) const;
    Q_INVOKABLE void guardarAudio(double idProgreso, const QString &eleccion);
    Q_INVOKABLE void guardarSubtitulo(double idProgreso, const QString &eleccion);
    Q_INVOKABLE void establecerSiguienteEpisodioAutomatico(bool activo);
    Q_INVOKABLE void establecerContinuarAutomaticamente(bool activo);

Q_SIGNALS:
    void cambiado();
    void estiloSubtitulosCambiado();
    void decodificacionHardwareCambiada();

private:
    friend class PreferenciasReproduccionPerfilService;
    friend const MapaOrdenado<QString, QString> &audioPreferidoPerfilGlobal();
    friend const MapaOrdenado<QString, QString> &subtituloPreferidoPerfilGlobal();
    friend const RetrasosSubtitulos &retrasoSubtitulosPerfilGlobal();
    explicit PreferenciasReproduccionVexto(QObject *parent = nullptr) : QObject(parent) {}

    MapaOrdenado<QString, QString> m_audio;
    MapaOrdenado<QString, QString> m_subtitulos;
    bool m_siguienteEpisodio = true;
    bool m_continuar = false;
    RetrasosSubtitulos m_retrasos;
    SubtitleStyle m_estilo;
    HardwareDecoding m_decodificacion = HardwareDecoding::Automatic;
    std::optional<QString> m_idDatos;
};

} // namespace vexto
