#pragma once

#include "catalog_sections_model.h"
#include "json.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <functional>
#include <optional>

namespace vexto {

// The home catalogue: fourteen movie rows and twelve series rows from TMDB,
// the two top-10 lists, the page shown (home, movies, series, My List) and
// everything the screen draws from them, ready-made. The screen only lays it
// out. Records are TMDB objects kept whole (see records.h).
class CatalogoGridStateRD : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool cargandoPeliculas READ cargandoPeliculas NOTIFY cambiado)
    Q_PROPERTY(bool errorPeliculas READ errorPeliculas NOTIFY cambiado)
    Q_PROPERTY(bool cargandoSeries READ cargandoSeries NOTIFY cambiado)
    Q_PROPERTY(bool seriesCargadas READ seriesCargadas NOTIFY cambiado)
    Q_PROPERTY(bool errorSeries READ errorSeries NOTIFY cambiado)
    Q_PROPERTY(bool hayTodasSeries READ hayTodasSeries NOTIFY cambiado)
    Q_PROPERTY(QString seccionActual READ seccionActual NOTIFY cambiado)
    // Bumped by every rebuild (rows published, profile, My List or history changed).
    Q_PROPERTY(int revision READ revision NOTIFY cambiado)

    // Sections of each page: [{titulo, icono, tipo: "top10" | "fila", esSerie,
    // tarjetas: [card]}], empty sections left out. A card (tipo "fila"):
    // {registro, imagen, calificacion, titulo, esSerie}; a top-10 item:
    // {registro, rango, imagen, margenImagen}.
    Q_PROPERTY(QVariantList seccionesInicio READ seccionesInicio NOTIFY cambiado)
    Q_PROPERTY(QVariantList seccionesPeliculas READ seccionesPeliculas NOTIFY cambiado)
    Q_PROPERTY(QVariantList seccionesSeries READ seccionesSeries NOTIFY cambiado)
    // Hero of each page, or null: {registro, imagen, chip, insignia, titulo,
    // hechos, sinopsis, esSerie}.
    Q_PROPERTY(QVariant heroInicio READ heroInicio NOTIFY cambiado)
    Q_PROPERTY(QVariant heroPeliculas READ heroPeliculas NOTIFY cambiado)
    Q_PROPERTY(QVariant heroSeries READ heroSeries NOTIFY cambiado)
    // Continue-watching cards of each page: [{registro, imagen, titulo,
    // fraccion, idProgreso}], empty when the history is.
    Q_PROPERTY(QVariantList continuarInicio READ continuarInicio NOTIFY cambiado)
    Q_PROPERTY(QVariantList continuarPeliculas READ continuarPeliculas NOTIFY cambiado)
    Q_PROPERTY(QVariantList continuarSeries READ continuarSeries NOTIFY cambiado)
    // Each page's entries as the page's ListView shows them: the hero, the
    // continue-watching row and the sections (see ModeloSeccionesCatalogo).
    Q_PROPERTY(vexto::ModeloSeccionesCatalogo *modeloInicio READ modeloInicio CONSTANT)
    Q_PROPERTY(vexto::ModeloSeccionesCatalogo *modeloPeliculas READ modeloPeliculas CONSTANT)
    Q_PROPERTY(vexto::ModeloSeccionesCatalogo *modeloSeries READ modeloSeries CONSTANT)
    // My List grid cells: [{registro, imagen}]; notified only when they change.
    Q_PROPERTY(QVariantList miLista READ miLista NOTIFY miListaCambiada)
    // The home page's scroll offset, kept up to date by the screen, so that
    // mostrarInicio can time its scroll to the top.
    Q_PROPERTY(double desplazamientoInicio READ desplazamientoInicio WRITE setDesplazamientoInicio)

public:
    static constexpr int kFilasPeliculas = 14;
    static constexpr int kFilasSeries = 12;
    static constexpr int kMaxFila = 20;

    explicit CatalogoGridStateRD(QObject *parent = nullptr);
    ~CatalogoGridStateRD() override;

    bool cargandoPeliculas() const { return m_cargandoPeliculas; }
    bool errorPeliculas() const { return m_errorPeliculas; }
    bool cargandoSeries() const { return m_cargandoSeries; }
    bool seriesCargadas() const { return m_seriesCargadas; }
    bool errorSeries() const { return m_errorSeries; }
    bool hayTodasSeries() const { return !m_todasSeries.isEmpty(); }
    QString seccionActual() const { return m_seccionActual; }
    int revision() const { return m_revision; }

    QVariantList seccionesInicio() const { return m_seccionesInicio; }
    QVariantList seccionesPeliculas() const { return m_seccionesPeliculas; }
    QVariantList seccionesSeries() const { return m_seccionesSeries; }
    QVariant heroInicio() const { return m_heroInicio; }
    QVariant heroPeliculas() const { return m_heroPeliculas; }
    QVariant heroSeries() const { return m_heroSeries; }
    QVariantList continuarInicio() const { return m_continuarInicio; }
    QVariantList continuarPeliculas() const { return m_continuarPeliculas; }
    QVariantList continuarSeries() const { return m_continuarSeries; }
    QVariantList miLista() const { return m_miLista; }
    ModeloSeccionesCatalogo *modeloInicio() const { return m_modeloInicio; }
    ModeloSeccionesCatalogo *modeloPeliculas() const { return m_modeloPeliculas; }
    ModeloSeccionesCatalogo *modeloSeries() const { return m_modeloSeries; }
    double desplazamientoInicio() const { return m_desplazamientoInicio; }
    void setDesplazamientoInicio(double v) { m_desplazamientoInicio = v; }

    // Start-up: subscribes to language and profile changes and starts the
    // movie, series and top-10 loads.
    Q_INVOKABLE void iniciar();
    // Navigation shell.
    Q_INVOKABLE void mostrarInicio();
    Q_INVOKABLE void mostrarSeccion(const QVariant &nombre);
    // "REINTENTAR" of the connection error and of the series error views.
    Q_INVOKABLE void reintentarPeliculas();
    Q_INVOKABLE void reintentarSeries();
    // Opens a title: warms its streams (movies) and asks the screen to push
    // its detail page (detalleSolicitado).
    Q_INVOKABLE void abrirDetalle(const QVariant &registro, bool reproducirDirecto = false);
    // The detail page was closed: progress or My List may have changed.
    Q_INVOKABLE void detalleCerrado();

    // Scroll-to-top duration for an offset in pixels: offset/10 + 280 ms,
    // rounded, within 320..620.
    Q_INVOKABLE static int duracionSubida(double offset);
    // Columns of the My List grid for a width: width/210, within 4..9.
    Q_INVOKABLE static int columnasMiLista(double ancho);
    // Icon name of a section from its Spanish title.
    Q_INVOKABLE static QString iconoSeccion(const QString &titulo);

    // Loads, awaitable (tests). Each ends early when the state is destroyed or
    // a newer load of the same kind has started meanwhile.
    QCoro::Task<> cargarCatalogoTMDB();
    QCoro::Task<> cargarCatalogoSeriesTMDB();
    QCoro::Task<> cargarTopGeneralUSA();
    QCoro::Task<> completarPeliculasDelHistorial();

    const std::array<QList<Json>, kFilasPeliculas> &filasPeliculas() const { return m_filasPeliculas; }
    const std::array<QList<Json>, kFilasSeries> &filasSeries() const { return m_filasSeries; }
    const QList<Json> &todasPeliculas() const { return m_todasPeliculas; }
    const QList<Json> &todasSeries() const { return m_todasSeries; }
    const QList<Json> &topPeliculas() const { return m_topPeliculas; }
    const QList<Json> &topSeries() const { return m_topSeries; }

    // Timings of the last movie load, in ms of the monotonic clock (0 when not
    // reached): start, last first-page answer, rows 0..6 published, and the
    // time spent meanwhile waiting for further pages of those rows.
    struct MedicionCarga {
        qint64 inicio = 0;
        qint64 primerasPaginas = 0;
        qint64 filasIniciales = 0;
        qint64 esperaPaginas = 0;
    };
    const MedicionCarga &medicionPeliculas() const { return m_medicion; }

    // Alternates a and b starting with a, skipping records without a content
    // key and repeats, at most 20.
    static QList<Json> mezclarContenido(const QList<Json> &a, const QList<Json> &b);

    // The hero and card data for one record (also used by other screens).
    static QVariantMap datosHero(const Json &registro, bool esSerie);
    static QVariantMap datosTarjeta(const Json &registro, bool esSerie);
    static QVariantMap datosTop(const Json &registro, int posicion);

Q_SIGNALS:
    void cambiado();
    void miListaCambiada();
    // The home page should scroll to its top over duracionMs (from
    // desplazamientoInicio; the screen skips it when it is at the top already).
    void subirAlInicio(int duracionMs);
    // Push the detail page of registro. temporada/episodio: numbers or undefined.
    void detalleSolicitado(const QVariantMap &registro, bool esSerie, const QVariant &temporada,
                           const QVariant &episodio, bool reproducirDirecto);

private:
    // Everything the screen draws; reconstruirPerfil only the parts that
    // follow the profile's history and My List.
    void reconstruir();
    void reconstruirPerfil();
    void publicarModelos();
    void recargarPorIdioma();
    void refrescarDatosDelPerfil();
    QVariantList continuarViendo(const QString &tipo) const;
    QVariantList seccionFila(const QString &titulo, const QList<Json> &lista, bool esSerie) const;

    std::array<QList<Json>, kFilasPeliculas> m_filasPeliculas;
    std::array<QList<Json>, kFilasSeries> m_filasSeries;
    QList<Json> m_todasPeliculas;
    QList<Json> m_todasSeries;
    QSet<qint64> m_idsPeliculas;
    QSet<qint64> m_idsSeries;
    QList<Json> m_topPeliculas;
    QList<Json> m_topSeries;
    bool m_cargandoPeliculas = true;
    bool m_errorPeliculas = false;
    bool m_cargandoSeries = false;
    bool m_seriesCargadas = false;
    bool m_errorSeries = false;
    QString m_seccionActual = QStringLiteral("INICIO");
    QString m_idiomaCatalogo;
    // Raised by every start of a load of that kind: a load that finds another
    // generation after a wait has been overtaken (a language change started a
    // new one) and stops without touching the ids, the lists or the flags.
    quint64 m_generacionPeliculas = 0;
    quint64 m_generacionSeries = 0;
    quint64 m_generacionTop = 0;
    int m_revision = 0;
    bool m_iniciado = false;
    double m_desplazamientoInicio = 0;
    MedicionCarga m_medicion;
    QVariantList m_seccionesInicio, m_seccionesPeliculas, m_seccionesSeries;
    QVariant m_heroInicio, m_heroPeliculas, m_heroSeries;
    QVariantList m_continuarInicio, m_continuarPeliculas, m_continuarSeries;
    QVariantList m_miLista;
    ModeloSeccionesCatalogo *m_modeloInicio = new ModeloSeccionesCatalogo(this);
    ModeloSeccionesCatalogo *m_modeloPeliculas = new ModeloSeccionesCatalogo(this);
    ModeloSeccionesCatalogo *m_modeloSeries = new ModeloSeccionesCatalogo(this);
    QList<QMetaObject::Connection> m_suscripciones;
};

} // namespace vexto
