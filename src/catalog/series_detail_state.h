#pragma once

// State of a series' page: details, seasons, cast and similar series from
// TMDB; the season chips and the selected season's episodes with their saved
// progress; the play button's episode to watch next; and the road to the
// player for one episode: the resume
// question, the episode's streams (prefetched while the list is read, shared
// through a small per-page cache), the player's parameters and, when the
// player asks for it, the next episode: the next one of the season, or after
// the last one the first of the next season TMDB lists. The player hears
// of that episode for its next-episode card (at once, or once the next
// season's list has come). DetalleSerieScreen.qml lays it out and pushes the
// player when `abrirReproductor` is emitted.

#include "detail_common.h"
#include "json.h"
#include "ranking.h"
#include "shared_task.h"

#include <QCoroTask>
#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <map>
#include <memory>
#include <optional>

namespace vexto {

class Completion;

// The season numbers to offer from a TMDB series detail answer: numeric
// season_number, seasons with no episodes left out, specials (0 and below)
// only when there is no other season, ascending.
QList<int> temporadasDeDetalles(const Json &detalles);

// An episode's ranked streams, ready for the player.
struct FuentesEpisodioPreparadas
{
    QString imdbId;  // of the series
    QList<FuenteVideo> fuentes;
};

class DetalleSerieScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    // The page's parameters. temporadaInicial and episodioInicial are numbers
    // or null/undefined (none).
    Q_PROPERTY(QVariant serie READ serieQml WRITE setSerieQml NOTIFY datosCambiados)
    Q_PROPERTY(QVariant temporadaInicial READ temporadaInicialQml WRITE setTemporadaInicialQml NOTIFY cambiado)
    Q_PROPERTY(QVariant episodioInicial READ episodioInicialQml WRITE setEpisodioInicialQml NOTIFY cambiado)
    Q_PROPERTY(bool reproducirDirecto READ reproducirDirecto WRITE setReproducirDirecto NOTIFY cambiado)

    Q_PROPERTY(bool cargando READ cargando NOTIFY cambiado)
    Q_PROPERTY(bool error READ error NOTIFY cambiado)
    Q_PROPERTY(bool cargandoEpisodios READ cargandoEpisodios NOTIFY cambiado)
    Q_PROPERTY(bool verificando READ verificando NOTIFY cambiado)
    // The modal overlay while an episode's streams are awaited.
    Q_PROPERTY(bool cargandoFuentes READ cargandoFuentes NOTIFY cambiado)
    // The resume question's text; empty while no question is asked.
    Q_PROPERTY(QString preguntaReanudar READ preguntaReanudar NOTIFY cambiado)

    // What the page shows, from the details (the caller's record before).
    Q_PROPERTY(QString nombre READ nombre NOTIFY datosCambiados)
    Q_PROPERTY(QString fondo READ fondo NOTIFY datosCambiados)
    Q_PROPERTY(QString valoracion READ valoracion NOTIFY datosCambiados)
    Q_PROPERTY(QString sinopsis READ sinopsis NOTIFY datosCambiados)
    // From the details only: the first air date's year, an episode's running
    // time ("45 min"), the genres ("Drama, Crimen"); "" when unknown.
    Q_PROPERTY(QString anio READ anio NOTIFY datosCambiados)
    Q_PROPERTY(QString duracion READ duracion NOTIFY datosCambiados)
    Q_PROPERTY(QString generos READ generos NOTIFY datosCambiados)
    // "<n> temporadas" ("1 temporada"), n being the number of season chips.
    Q_PROPERTY(QString textoTemporadas READ textoTemporadas NOTIFY datosCambiados)
    Q_PROPERTY(QVariantList reparto READ reparto NOTIFY datosCambiados)
    // Season chips, ascending: [{numero, etiqueta}] ("Temporada 2", "Especiales").
    Q_PROPERTY(QVariantList temporadas READ temporadas NOTIFY datosCambiados)
    // [{registro, poster}] in TMDB's order.
    Q_PROPERTY(QVariantList similares READ similares NOTIFY datosCambiados)
    Q_PROPERTY(bool enMiLista READ enMiLista NOTIFY datosCambiados)
    // -1 when none is selected.
    Q_PROPERTY(int temporadaSeleccionada READ temporadaSeleccionadaQml NOTIFY cambiado)
    Q_PROPERTY(int episodioSeleccionado READ episodioSeleccionadoQml NOTIFY cambiado)
    // Episode cards of the selected season, in TMDB's order: [{indice,
    // numero, etiqueta ("EPISODIO 5"), nombre, nombreTraducible, imagen,
    // continuar ("Continuar en 12:05" or "")}]. indice is the position in the
    // season's list, for elegirEpisodio.
    Q_PROPERTY(QVariantList episodios READ episodios NOTIFY episodiosCambiados)
    // The episode the play button starts: {temporada, episodio, etiqueta
    // ("T2 E5"), continuarDesde ("12:05" or "")}; {} while there are no seasons.
    Q_PROPERTY(QVariantMap paraVer READ paraVer NOTIFY episodiosCambiados)

public:
    static constexpr qint64 kVidaCacheMs = 5 * 60 * 1000;
    static constexpr int kEsperaSiguienteMs = 120;

    explicit DetalleSerieScreenState(QObject *parent = nullptr);
    ~DetalleSerieScreenState() override;

    void setSerie(const Json &serie);
    void setTemporadaInicial(std::optional<int> temporada);
    void setEpisodioInicial(std::optional<int> episodio);
    bool reproducirDirecto() const { return m_reproducirDirecto; }
    void setReproducirDirecto(bool directo);

    // Page start: details, seasons, cast, similar series and the chosen
    // season's episodes.
    Q_INVOKABLE void iniciar();
    // "REINTENTAR" of the error view.
    Q_INVOKABLE void reintentar();
    // A season chip.
    Q_INVOKABLE void elegirTemporada(int temporada);
    // An episode card (its indice): selects it and plays it.
    Q_INVOKABLE void elegirEpisodio(int indice);
    // The play button: the episode to watch next, as its card would play it.
    Q_INVOKABLE void reproducirParaVer();
    // The resume question: from the beginning (true) or not; or dismissed.
    Q_INVOKABLE void responderReanudar(bool desdeInicio);
    Q_INVOKABLE void descartarReanudar();
    // The back action on the loading overlay: the launch is dropped.
    Q_INVOKABLE void cancelarCarga();
    // The player page closed; siguiente: it asks for the next episode.
    Q_INVOKABLE void reproductorCerrado(bool siguiente);
    Q_INVOKABLE void alternarMiLista();

    bool cargando() const { return m_cargando; }
    bool error() const { return m_error; }
    bool cargandoEpisodios() const { return m_cargandoEpisodios; }
    bool verificando() const { return m_verificando; }
    bool cargandoFuentes() const { return m_cargandoFuentes; }
    QString preguntaReanudar() const { return m_pregunta.texto(); }
    QString nombre() const;
    QString fondo() const;
    QString valoracion() const;
    QString sinopsis() const;
    QString anio() const;
    QString duracion() const;
    QString generos() const;
    QString textoTemporadas() const;
    QVariantList reparto() const { return m_reparto; }
    QVariantList temporadas() const;
    QVariantList similares() const { return m_similares; }
    bool enMiLista() const;
    QVariantList episodios() const { return m_filasEpisodios; }
    QVariantMap paraVer() const;

    // The episode to watch next, as (season, episode): the furthest one of
    // this series the active profile has saved progress for, whose season is
    // among the chips; else the first episode of the first season.
    std::optional<std::pair<int, int>> episodioParaVer() const;

    // The algorithms, awaitable by tests. Each ends early once the page is gone.
    QCoro::Task<> cargarDatosSerie();
    QCoro::Task<> cargarSimilares();
    QCoro::Task<> cargarEpisodios(int temporada);
    QCoro::Task<> verificarYReproducirEpisodio(Json episodio, bool forzarContinuacion = false);
    QCoro::Task<> reproducirParaVerTarea();
    // Through the page cache; raises the sources' errors.
    QCoro::Task<FuentesEpisodioPreparadas> prepararFuentesEpisodio(Json episodio);
    // The record the watch history keeps the episode under.
    Json crearMetadatosEpisodio(const Json &episodio) const;

    const Json &serie() const { return m_serie; }
    const Json &detalles() const { return m_detalles; }
    const QList<Json> &episodiosJson() const { return m_episodios; }
    QList<int> numerosTemporadas() const { return m_temporadas; }
    std::optional<int> temporadaSeleccionada() const { return m_temporadaSeleccionada; }
    std::optional<int> episodioSeleccionado() const { return m_episodioSeleccionado; }
    QString imdbId() const { return m_imdbId; }
    // "<season>:<episode>" of an episode (the selected season, or 1).
    QString claveEpisodio(const Json &episodio) const;
    // Whether the cache holds an entry under that key (tests).
    bool enCache(const QString &clave) const;

Q_SIGNALS:
    void cambiado();
    void datosCambiados();
    void episodiosCambiados();
    // Push the player with these parameters (fuentes, titulo, contenidoId,
    // imdbId, posicionInicialMs, tipo, temporada, episodio, and
    // siguienteEpisodio when the next one is known at once); answer with
    // reproductorCerrado once it closes.
    void abrirReproductor(const QVariantMap &parametros);
    // The open player's next episode, known only now: {temporada, episodio,
    // nombre, imagen}, for its siguienteEpisodio.
    void siguienteEpisodioConocido(const QVariantMap &siguiente);

private:
    using Lanzamiento = LanzamientoCancelable<FuentesEpisodioPreparadas>;
    struct Cierre;

    QVariant serieQml() const;
    void setSerieQml(const QVariant &registro);
    QVariant temporadaInicialQml() const;
    void setTemporadaInicialQml(const QVariant &v);
    QVariant episodioInicialQml() const;
    void setEpisodioInicialQml(const QVariant &v);
    int temporadaSeleccionadaQml() const { return m_temporadaSeleccionada.value_or(-1); }
    int episodioSeleccionadoQml() const { return m_episodioSeleccionado.value_or(-1); }

    const Json &mostrado() const;
    qint64 serieId() const;
    int temporadaOUna() const { return m_temporadaSeleccionada.value_or(1); }
    QCoro::Task<FuentesEpisodioPreparadas> descargarFuentesEpisodio(const Json &episodio) const;
    QCoro::Task<> procesarYReproducirEpisodio(Json episodio, Json registro, bool desdeInicio);
    // The episode listed after `numero` in the season shown, once it has
    // aired; whether `numero` is the season's last; the season after
    // `temporada` among the chips.
    std::optional<Json> siguienteEnTemporada(int numero) const;
    // The furthest episode with saved progress among those seasons.
    std::optional<std::pair<int, int>> episodioEnCurso(const QList<int> &temporadas) const;
    bool ultimoDeTemporada(int numero) const;
    std::optional<int> temporadaSiguiente(int temporada) const;
    QVariantMap datosSiguiente(int temporada, const Json &episodio) const;
    // Asks TMDB for the next season's first episode and tells the open player.
    QCoro::Task<> anunciarSiguienteTemporada(std::shared_ptr<Cierre> cierre, int temporada);
    // Shows the next season and plays its first episode.
    QCoro::Task<> reproducirInicioDeTemporada(int temporada);
    void olvidarFuentes(const QString &clave);
    void olvidarSiEsLaMisma(const QString &clave, const SharedTask<FuentesEpisodioPreparadas> &tarea);
    void cerrarCapa();
    void reconstruirEpisodios();

    Json m_serie = Json::object();
    std::optional<int> m_temporadaInicial;
    std::optional<int> m_episodioInicial;
    bool m_reproducirDirecto = false;

    Json m_detalles = Json::object();
    QList<int> m_temporadas;
    QList<Json> m_episodios;
    QVariantList m_filasEpisodios;
    QVariantList m_similares;
    QVariantList m_reparto;
    std::map<QString, SharedTask<FuentesEpisodioPreparadas>> m_cacheFuentesEpisodio;
    std::map<QString, qint64> m_fechaCacheFuentesEpisodio;
    bool m_cargando = true;
    bool m_cargandoEpisodios = false;
    bool m_error = false;
    bool m_verificando = false;
    bool m_autoReproducido = false;
    bool m_cargandoFuentes = false;
    std::optional<int> m_temporadaSeleccionada;
    std::optional<int> m_episodioSeleccionado;
    QString m_imdbId;
    PreguntaReanudar m_pregunta{[this] { Q_EMIT cambiado(); }};
    std::shared_ptr<Lanzamiento> m_lanzamiento;
    std::shared_ptr<Cierre> m_cierre;
};

} // namespace vexto
