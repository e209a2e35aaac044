#pragma once

// State of the movie and episode player. It opens the candidate streams one
// after another within a fixed budget (two streams, 14 s from the first open),
// tells failed and stalled streams apart from slow ones, resumes where the
// viewer stopped, saves progress, restores the remembered audio language,
// loads external subtitles, and carries the picture, volume and keyboard
// controls. ReproductorProScreen.qml only lays it out and forwards input.
// What the screen shows around the film has classes of its own, owned and
// fed by this state: the failure card (FalloReproduccion), the spinner of a
// stream waiting for data (IndicadorCarga), when the controls and the
// pointer hide (VisibilidadControles), the answer to a key meanwhile
// (IndicacionPantalla), the control the keyboard is on (FocoControles), the
// key map (MapaTeclas) and the next-episode card (SiguienteEpisodio).
//
// Everything runs on the interface thread. Every open raises the generation
// counter; an asynchronous step that finds another generation after a wait
// stops there, so late answers of an abandoned stream change nothing.

#include "media_engine.h"
#include "mpris.h"
#include "ranking.h"
#include "shared_task.h"

#include <QCoroTask>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

#include <QWindow>

namespace vexto {

class Timer;
class InhibidorSalvapantallas;
class VisibilidadControles;
class IndicacionPantalla;
class FalloReproduccion;
class IndicadorCarga;
class FocoControles;
class MapaTeclas;
class SiguienteEpisodio;
class TiempoReproduccion;
class AjustesPerfilMotor;

// An external subtitle offered in the selector.
struct SubtituloExterno {
    QString url;
    QString titulo;  // language name shown
    QString idioma;  // code after the language check

    bool operator==(const SubtituloExterno &) const = default;
};

class ReproductorProScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    // Parameters, set once before iniciar().
    Q_PROPERTY(QVariantList fuentes READ fuentesQml WRITE setFuentesQml NOTIFY parametrosCambiados)
    Q_PROPERTY(QString titulo READ titulo WRITE setTitulo NOTIFY parametrosCambiados)
    // Artwork shown by the desktop's media controls.
    Q_PROPERTY(QString imagen READ imagen WRITE setImagen NOTIFY parametrosCambiados)
    Q_PROPERTY(double contenidoId READ contenidoIdQml WRITE setContenidoIdQml NOTIFY parametrosCambiados)
    Q_PROPERTY(QString imdbId READ imdbId WRITE setImdbId NOTIFY parametrosCambiados)
    Q_PROPERTY(double posicionInicialMs READ posicionInicialQml WRITE setPosicionInicialQml NOTIFY parametrosCambiados)
    Q_PROPERTY(QString tipo READ tipo WRITE setTipo NOTIFY parametrosCambiados)
    Q_PROPERTY(int temporada READ temporadaQml WRITE setTemporadaQml NOTIFY parametrosCambiados)
    Q_PROPERTY(int episodio READ episodioQml WRITE setEpisodioQml NOTIFY parametrosCambiados)
    // The episode after this one, for the next-episode card: {temporada,
    // episodio, nombre, imagen}, empty when there is none. The series page
    // may hand it over once the player is open.
    Q_PROPERTY(QVariantMap siguienteEpisodio READ siguienteEpisodio WRITE setSiguienteEpisodio NOTIFY parametrosCambiados)
    // The window whose full-screen state the player toggles.
    Q_PROPERTY(QWindow *ventana READ ventana WRITE setVentana NOTIFY ventanaChanged)

    Q_PROPERTY(vexto::MediaEngine *engine READ engine NOTIFY engineChanged)
    Q_PROPERTY(bool listo READ listo NOTIFY cambiado)
    Q_PROPERTY(bool controlesVisibles READ controlesVisibles WRITE setControlesVisibles NOTIFY cambiado)
    Q_PROPERTY(bool reproduciendo READ reproduciendo NOTIFY cambiado)
    Q_PROPERTY(bool modoRelleno READ modoRelleno NOTIFY cambiado)
    Q_PROPERTY(double posicionMs READ posicionQml NOTIFY posicionCambiada)
    Q_PROPERTY(double duracionMs READ duracionQml NOTIFY cambiado)
    Q_PROPERTY(double brillo READ brillo NOTIFY cambiado)
    Q_PROPERTY(double volumen READ volumen NOTIFY cambiado)
    Q_PROPERTY(QString indicadorAjuste READ indicadorAjuste NOTIFY cambiado)
    Q_PROPERTY(bool ajustandoBrillo READ ajustandoBrillo NOTIFY cambiado)
    Q_PROPERTY(bool pantallaCompleta READ pantallaCompleta NOTIFY cambiado)
    // Open selector: rows {etiqueta, detalle, marcado}; empty when closed.
    // marcado is the track playing; detalle tells apart rows whose etiqueta
    // reads the same (shown as it is, after the translated etiqueta).
    Q_PROPERTY(QVariantList selectorAudio READ selectorAudio NOTIFY selectoresCambiados)
    Q_PROPERTY(QVariantList selectorSubtitulos READ selectorSubtitulos NOTIFY selectoresCambiados)
    // When the controls and the pointer hide; the answer in the middle of
    // the picture to a key; the failure card; the spinner of a stream that
    // waits for data.
    Q_PROPERTY(vexto::VisibilidadControles *visibilidadControles READ visibilidadControles CONSTANT)
    Q_PROPERTY(vexto::IndicacionPantalla *indicacion READ indicacion CONSTANT)
    Q_PROPERTY(vexto::FalloReproduccion *fallo READ fallo CONSTANT)
    Q_PROPERTY(vexto::IndicadorCarga *carga READ carga CONSTANT)
    // Where the keyboard is; the key map; the next-episode card.
    Q_PROPERTY(vexto::FocoControles *foco READ foco CONSTANT)
    Q_PROPERTY(vexto::MapaTeclas *mapaTeclas READ mapaTeclas CONSTANT)
    Q_PROPERTY(vexto::SiguienteEpisodio *siguiente READ siguiente CONSTANT)
    // Subtitle and audio delay and speed (the dialogs, G/H and [/]).
    Q_PROPERTY(vexto::TiempoReproduccion *tiempo READ tiempo CONSTANT)
    // An external subtitle is shown.
    Q_PROPERTY(bool subtitulosActivos READ subtitulosActivos NOTIFY cambiado)

public:
    static constexpr qint64 kPresupuestoBusquedaMs = 14000;
    static constexpr qint64 kLimitePrimeraFuenteMs = 7000;
    static constexpr qint64 kLimiteOtraFuenteMs = 5000;
    static constexpr qint64 kArranqueMs = 700;
    static constexpr int kVigilanteMs = 4000;
    static constexpr qint64 kAtascoMs = 18000;
    static constexpr int kGuardadoMs = 5000;
    static constexpr int kIndicadorMs = 850;

    explicit ReproductorProScreenState(QObject *parent = nullptr);
    ~ReproductorProScreenState() override; // disposal: saves progress, releases the engine

    // C++ callers (the detail pages) hand the ranked streams directly.
    void setFuentes(const QList<FuenteVideo> &fuentes);
    QList<FuenteVideo> fuentes() const { return m_fuentes; }
    void setContenidoId(qint64 id) { m_contenidoId = id; }
    qint64 contenidoId() const { return m_contenidoId; }
    void setPosicionInicial(qint64 ms) { m_posicionInicial = qMax<qint64>(0, ms); }
    void setTemporadaEpisodio(std::optional<int> temporada, std::optional<int> episodio);

    // Start: engine, volume, full-screen state, events, watchdog, the search.
    Q_INVOKABLE void iniciar();

    // Exits: back button and Escape; system back (always lets the page close);
    // the automatic close before the next episode.
    Q_INVOKABLE void cerrarReproductor();
    Q_INVOKABLE bool prepararSalidaDelReproductor();
    // The failure card's REINTENTAR: a new search from the first stream,
    // with a new time budget.
    Q_INVOKABLE void reintentar();

    // Transport.
    Q_INVOKABLE void alternarReproduccion();
    Q_INVOKABLE void retroceder10();
    Q_INVOKABLE void avanzar10();
    Q_INVOKABLE void buscar(double ms);
    Q_INVOKABLE void alternarControles();

    // Volume and full screen. Muting remembers the level it replaces, and
    // unmuting gives it back.
    Q_INVOKABLE void establecerVolumen(double volumen);
    Q_INVOKABLE void alternarSilencio();
    Q_INVOKABLE void alternarPantallaCompleta();

    // Keyboard: true when the key was handled. While a track dialog or the
    // key map is open every key is taken and none reaches the film; Escape
    // closes it. With the keyboard on a control (Tab), Enter and Space
    // press it and the arrows move between the controls (Left and Right move
    // the seek bar, Up and Down the volume bar); Escape hands the keys back to
    // the picture, where Space plays or pauses and the arrows seek and set
    // the volume.
    Q_INVOKABLE bool manejarTeclaReproductor(int tecla, int modificadores = 0);

    // Pinch on the picture.
    Q_INVOKABLE void iniciarZoomVideo();
    Q_INVOKABLE void actualizarZoomVideo(double escala);
    Q_INVOKABLE void terminarZoomVideo();
    // Vertical drags: brightness on the left half, volume on the right.
    Q_INVOKABLE void iniciarAjustePantalla(int puntero, double x, double y, double ancho, double alto);
    Q_INVOKABLE void actualizarAjustePantalla(int puntero, double x, double y, double ancho, double alto);
    Q_INVOKABLE void terminarAjustePantalla(int puntero);

    // Track selectors. The dialogs show selectorAudio / selectorSubtitulos;
    // elegir* with the row index, or -1 when the dialog is dismissed. Row
    // labels are the Spanish source texts, translated where they are shown.
    Q_INVOKABLE void mostrarSelectorAudio();
    Q_INVOKABLE void elegirAudio(int indice);
    Q_INVOKABLE void mostrarSelectorSubtitulos();
    Q_INVOKABLE void elegirSubtitulo(int indice);
    // V: subtitles off, or back on (the one shown last on this screen, else
    // the remembered language's, else the first offered); remembered for
    // the title like a choice in the dialog.
    Q_INVOKABLE void alternarSubtitulos();

    // Seek-bar labels.
    Q_INVOKABLE static QString formatearTiempo(double ms);

    // Fill mode (also switched by the pinch).
    Q_INVOKABLE void aplicarModoRelleno(bool activo);

    // Derived values.
    int totalFuentesAProbar() const { return int(qMin<qsizetype>(2, m_fuentes.size())); }
    qint64 tiempoRestanteBusqueda() const;
    bool busquedaAgotada() const;

    // For the view and for tests.
    MediaEngine *engine() const { return m_engine; }
    bool listo() const { return m_listo; }
    bool controlesVisibles() const;
    void setControlesVisibles(bool visibles);
    bool reproduciendo() const { return m_reproduciendo; }
    bool saliendo() const { return m_saliendo; }
    bool modoRelleno() const { return m_modoRelleno; }
    bool zoomActivo() const { return m_zoomActivo; }
    double escalaZoom() const { return m_escalaZoom; }
    qint64 posicion() const { return m_posicion; }
    qint64 ultimaPosicion() const { return m_ultimaPosicion; }
    qint64 duracion() const { return m_duracion; }
    double brillo() const { return m_brillo; }
    double volumen() const { return m_volumen; }
    QString indicadorAjuste() const { return m_indicadorAjuste; }
    bool ajustandoBrillo() const { return m_ajustandoBrillo; }
    bool pantallaCompleta() const { return m_pantallaCompleta; }
    bool busquedaTerminada() const { return m_busquedaTerminada; }
    bool arrancado() const { return m_arrancado; }
    bool reanudacionPendiente() const { return m_reanudacionPendiente; }
    int indiceFuente() const { return m_indiceFuente; }
    int fuentesProbadas() const { return m_fuentesProbadas; }
    quint64 generacion() const { return m_generacion; }
    QList<SubtituloExterno> subtitulosExternos() const { return m_subtitulosExternos; }
    bool subtitulosCargados() const { return m_subtitulosCargados; }
    bool cargaSubtitulosIniciada() const { return m_cargaSubtitulos.isValid(); }
    std::optional<SubtituloExterno> subtituloElegido() const { return m_subtituloElegido; }
    QVariantList selectorAudio() const { return m_selectorAudio; }
    QVariantList selectorSubtitulos() const { return m_selectorSubtitulos; }
    bool selectorAbierto() const { return !m_selectorAudio.isEmpty() || !m_selectorSubtitulos.isEmpty(); }
    bool subtitulosActivos() const { return m_subtituloElegido.has_value(); }
    VisibilidadControles *visibilidadControles() const { return m_visibilidad; }
    IndicacionPantalla *indicacion() const { return m_indicacion; }
    FalloReproduccion *fallo() const { return m_fallo; }
    IndicadorCarga *carga() const { return m_carga; }
    FocoControles *foco() const { return m_foco; }
    MapaTeclas *mapaTeclas() const { return m_mapaTeclas; }
    SiguienteEpisodio *siguiente() const { return m_siguiente; }
    TiempoReproduccion *tiempo() const { return m_tiempo; }
    // The share of the picture the bottom bar covers while the controls
    // show, 0 while they are hidden: the subtitle line is lifted above it.
    Q_INVOKABLE void setElevacionSubtitulos(double parte);
    QVariantMap siguienteEpisodio() const;
    void setSiguienteEpisodio(const QVariantMap &datos);

    QString titulo() const { return m_titulo; }
    QString imagen() const { return m_imagen; }
    void setImagen(const QString &imagen);
    void setTitulo(const QString &titulo);
    QString imdbId() const { return m_imdbId; }
    void setImdbId(const QString &id);
    QString tipo() const { return m_tipo; }
    void setTipo(const QString &tipo);
    QWindow *ventana() const { return m_ventana; }
    void setVentana(QWindow *ventana);

    // Saves or clears the progress entry of this title (also on exits and
    // when the application goes to the background).
    QCoro::Task<> guardarProgresoActual();
    // The external subtitle load; one per screen, shared by its two callers.
    QCoro::Task<> cargarSubtitulosOpenSubtitles();

Q_SIGNALS:
    void parametrosCambiados();
    void ventanaChanged();
    void engineChanged();
    void cambiado();
    void posicionCambiada();
    void selectoresCambiados();
    // The page must close; siguiente is true when it closes itself so that
    // the series page plays the next episode.
    void cerrar(bool siguiente);

private:
    QVariantList fuentesQml() const;
    void setFuentesQml(const QVariantList &lista);
    double contenidoIdQml() const { return double(m_contenidoId); }
    void setContenidoIdQml(double id) { m_contenidoId = qint64(id); }
    double posicionInicialQml() const { return double(m_posicionInicial); }
    void setPosicionInicialQml(double ms) { setPosicionInicial(qint64(ms)); }
    int temporadaQml() const { return m_temporada.value_or(-1); }
    void setTemporadaQml(int t) { m_temporada = t >= 0 ? std::optional<int>(t) : std::nullopt; }
    int episodioQml() const { return m_episodio.value_or(-1); }
    void setEpisodioQml(int e) { m_episodio = e >= 0 ? std::optional<int>(e) : std::nullopt; }
    double posicionQml() const { return double(m_posicion); }
    double duracionQml() const { return double(m_duracion); }
    bool esSerie() const;
    SesionMediosVexto::Datos datosSesionMedios() const;
    qint64 limiteFuente(int indice) const;

    enum class Apertura { Lista, Fallida, Abandonada };

    QCoro::Task<> abrirYRestaurarVideo();
    QCoro::Task<> abrirFuente(int indice);
    QCoro::Task<Apertura> intentarApertura(quint64 g, int indice, qint64 reanudar);
    void iniciarTemporizadorDeFuente(quint64 g);
    QCoro::Task<> probarSiguienteFuente();
    void finalizarBusquedaSinFuente();
    void mostrarFallo();
    QCoro::Task<> detenerFuente();
    void actualizarImagen();
    // A key that acted on the film: its answer in the middle while the
    // controls are hidden.
    void responderTecla(const std::function<void()> &mostrarIndicacion);
    // What the keys do on each control.
    void prepararFoco();
    void actualizarRetencionDialogo();
    QCoro::Task<> vigilarReanudacionEnSegundoPlano(quint64 g, qint64 reanudar);
    QCoro::Task<> configurarZoomDelMotor();
    QCoro::Task<> inicializarVolumenSistema();
    void solicitarVolumenSistema(double volumen);
    void programarOcultarIndicador();
    void iniciarSalidaDelReproductor();
    void cerrarParaReproducirSiguiente();
    void establecerPantallaCompleta(bool activa);
    void alVisibilidadVentana(QWindow::Visibility visibilidad);

    QCoro::Task<> restaurarAudioPreferido(quint64 g);
    QCoro::Task<> restaurarSubtituloPreferido();
    QCoro::Task<bool> cargarSubtitulos();
    void iniciarCargaSubtitulos();
    QCoro::Task<> abrirSelectorSubtitulos();
    QCoro::Task<> seleccionarAudio(MediaTrack pista);
    QCoro::Task<> seleccionarSubtitulo(std::optional<SubtituloExterno> pista);
    QCoro::Task<> reaplicarSubtitulo(SubtituloExterno pista);
    QCoro::Task<> alternarSubtitulosTarea(bool mostrar);
    void setSubtituloElegido(std::optional<SubtituloExterno> pista);

    void alPosicion(qint64 ms);
    void alCompletar();
    void alError(const QString &error);
    void alVigilante();
    void alTemporizadorFuente();
    void alEstadoAplicacion(Qt::ApplicationState estado);
    void setListo(bool listo);
    void seekLimitado(qint64 ms);

    // Parameters.
    QList<FuenteVideo> m_fuentes;
    QString m_titulo;
    QString m_imagen;
    qint64 m_contenidoId = 0;
    QString m_imdbId;
    qint64 m_posicionInicial = 0;
    QString m_tipo = QStringLiteral("movie");
    std::optional<int> m_temporada;
    std::optional<int> m_episodio;
    QPointer<QWindow> m_ventana;

    // State.
    QPointer<MediaEngine> m_engine;
    bool m_iniciado = false;
    bool m_listo = false;
    VisibilidadControles *m_visibilidad;
    IndicacionPantalla *m_indicacion;
    FalloReproduccion *m_fallo;
    IndicadorCarga *m_carga;
    FocoControles *m_foco;
    MapaTeclas *m_mapaTeclas;
    SiguienteEpisodio *m_siguiente;
    TiempoReproduccion *m_tiempo;
    AjustesPerfilMotor *m_ajustesMotor;
    bool m_controlesVisiblesAnunciados = true;
    bool m_reproduciendo = true;
    bool m_saliendo = false;
    bool m_modoRelleno = false;
    bool m_zoomActivo = false;
    double m_escalaZoom = 1.0;
    qint64 m_posicion = 0;
    qint64 m_ultimaPosicion = 0;
    qint64 m_duracion = 0;
    Timer *m_temporizadorGuardado;
    Timer *m_temporizadorFuente;
    Timer *m_vigilante;
    Timer *m_temporizadorSubtitulos;
    Timer *m_temporizadorIndicador;
    bool m_temporizadorSubtitulosIniciado = false;
    bool m_reanudacionPendiente = false;
    bool m_abriendo = false;
    bool m_esperandoArranque = false;
    bool m_arrancado = false;
    bool m_busquedaTerminada = false;
    bool m_fuenteAbierta = false; // the engine holds the current stream, opened
    bool m_fuenteCaida = false;   // the engine reported the current stream failed
    int m_indiceFuente = 0;
    int m_fuentesProbadas = 0;
    quint64 m_generacion = 0;
    quint64 m_generacionTemporizador = 0;
    qint64 m_inicioBusqueda = 0;
    qint64 m_posicionAlAbrir = 0;
    qint64 m_posicionReanudar = 0;
    qint64 m_posicionMovimiento = 0;
    qint64 m_ultimoMovimiento = 0;

    QList<SubtituloExterno> m_subtitulosExternos;
    SharedTask<bool> m_cargaSubtitulos;
    bool m_subtitulosCargados = false;
    std::optional<SubtituloExterno> m_subtituloElegido;
    std::optional<SubtituloExterno> m_ultimoSubtitulo; // the last one shown, for V
    QList<MediaTrack> m_pistasSelector;
    QList<std::optional<SubtituloExterno>> m_opcionesSubtitulos;
    QVariantList m_selectorAudio;
    QVariantList m_selectorSubtitulos;

    int m_punterosActivos = 0;
    std::optional<int> m_punteroAjuste;
    std::optional<QPointF> m_inicioAjuste;
    double m_valorInicialAjuste = 0.0;
    bool m_ajustandoBrillo = true;
    double m_brillo = 1.0;
    double m_volumen = 100.0;
    double m_volumenAntesDeSilencio = 0.0;
    QString m_indicadorAjuste;
    bool m_pantallaCompleta = false;
    bool m_maximizadaAntesDePantallaCompleta = false; // restored when full screen ends

    InhibidorSalvapantallas *m_inhibidor = nullptr;
};

} // namespace vexto
