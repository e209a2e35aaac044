#pragma once

// State of a movie's detail page: the details, cast and similar titles from
// TMDB (or the error view and its retry when they cannot be had), the My
// List button, and the road to the player: the resume question,
// waiting for the movie's prepared streams (usually already fetched while the
// page was read) and the player's parameters. DetallePeliculaScreen.qml lays
// it out and pushes the player when `abrirReproductor` is emitted.

#include "detail_common.h"
#include "json.h"
#include "prefetch.h"
#include "shared_task.h"

#include <QCoroTask>
#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace vexto {

class DetallePeliculaScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QVariant pelicula READ peliculaQml WRITE setPeliculaQml NOTIFY cambiado)
    Q_PROPERTY(bool reproducirDirecto READ reproducirDirecto WRITE setReproducirDirecto NOTIFY cambiado)

    // What the page shows: the details once loaded, the caller's record before.
    Q_PROPERTY(QString titulo READ titulo NOTIFY cambiado)
    Q_PROPERTY(QString valoracion READ valoracion NOTIFY cambiado)
    Q_PROPERTY(QString sinopsis READ sinopsis NOTIFY cambiado)
    // From the details only: "1999", "2 h 19 min", "Drama, Thriller"; "" when unknown.
    Q_PROPERTY(QString anio READ anio NOTIFY cambiado)
    Q_PROPERTY(QString duracion READ duracion NOTIFY cambiado)
    Q_PROPERTY(QString generos READ generos NOTIFY cambiado)
    Q_PROPERTY(QString fondo READ fondo NOTIFY cambiado)
    Q_PROPERTY(QVariantList reparto READ reparto NOTIFY cambiado)
    // [{registro, poster}] in TMDB's order.
    Q_PROPERTY(QVariantList similares READ similares NOTIFY cambiado)
    Q_PROPERTY(bool cargandoSimilares READ cargandoSimilares NOTIFY cambiado)
    // The details could not be loaded: the page shows its error view.
    Q_PROPERTY(bool error READ error NOTIFY cambiado)
    // The error view's retry is under way: a spinner in its place.
    Q_PROPERTY(bool reintentando READ reintentando NOTIFY cambiado)
    // The saved position in the active profile ("12:05") when playing would
    // resume, else "": the play button then reads "Continuar".
    Q_PROPERTY(QString continuarDesde READ continuarDesde NOTIFY cambiado)
    Q_PROPERTY(bool enMiLista READ enMiLista NOTIFY cambiado)
    Q_PROPERTY(bool verificando READ verificando NOTIFY cambiado)
    // The modal overlay while the streams are awaited.
    Q_PROPERTY(bool cargandoFuentes READ cargandoFuentes NOTIFY cambiado)
    // The resume question's text; empty while no question is asked.
    Q_PROPERTY(QString preguntaReanudar READ preguntaReanudar NOTIFY cambiado)

public:
    explicit DetallePeliculaScreenState(QObject *parent = nullptr);
    ~DetallePeliculaScreenState() override;

    void setPelicula(const Json &pelicula);
    Json pelicula() const { return m_pelicula; }
    Json detalles() const { return m_detalles; }
    bool reproducirDirecto() const { return m_reproducirDirecto; }
    void setReproducirDirecto(bool directo);

    // Page start: details, cast and similar titles; the streams' prefetch.
    Q_INVOKABLE void iniciar();
    // "REINTENTAR" of the error view: asks TMDB again at once.
    Q_INVOKABLE void reintentar();
    // The play button (and play-directly mode once the page is drawn).
    Q_INVOKABLE void verificarYReproducir(bool forzarContinuacion = false);
    // The resume question: from the beginning or not; or dismissed.
    Q_INVOKABLE void responderReanudar(bool desdeInicio);
    Q_INVOKABLE void descartarReanudar();
    // The back action on the loading overlay: the launch is dropped (the
    // streams still come in, for the next press), nothing plays.
    Q_INVOKABLE void cancelarCarga();
    Q_INVOKABLE void alternarMiLista();

    QString titulo() const;
    QString valoracion() const;
    QString sinopsis() const;
    QString fondo() const;
    QString anio() const;
    QString duracion() const;
    QString generos() const;
    bool error() const { return m_error; }
    bool reintentando() const { return m_reintentando; }
    QString continuarDesde() const;
    QVariantList reparto() const { return m_reparto; }
    QVariantList similares() const { return m_similares; }
    bool cargandoSimilares() const { return m_cargandoSimilares; }
    bool enMiLista() const;
    bool verificando() const { return m_verificando; }
    bool cargandoFuentes() const { return m_cargandoFuentes; }
    QString preguntaReanudar() const { return m_pregunta.texto(); }

    // The play request, awaitable by tests.
    QCoro::Task<> verificarYReproducirTarea(bool forzarContinuacion);
    QCoro::Task<> cargarSimilaresDeTMDB();

Q_SIGNALS:
    void cambiado();
    // Push the player with these parameters (fuentes, titulo, contenidoId,
    // imdbId, posicionInicialMs, tipo).
    void abrirReproductor(const QVariantMap &parametros);

private:
    QVariant peliculaQml() const;
    void setPeliculaQml(const QVariant &registro);
    const Json &mostrado() const;
    qint64 idPelicula() const;
    QCoro::Task<> procesarYReproducir(bool desdeInicio);
    void cerrarCapa();

    using Lanzamiento = LanzamientoCancelable<FuentesPreparadas>;

    Json m_pelicula = Json::object();
    Json m_detalles = Json::object();
    bool m_reproducirDirecto = false;
    QVariantList m_reparto;
    QVariantList m_similares;
    bool m_cargandoSimilares = true;
    bool m_cargandoDetalles = false;
    bool m_error = false;
    bool m_reintentando = false;
    bool m_verificando = false;
    bool m_cargandoFuentes = false;
    std::optional<SharedTask<FuentesPreparadas>> m_fuentesFuturo;
    // The launch waiting behind the overlay, if any.
    std::shared_ptr<Lanzamiento> m_lanzamiento;
    PreguntaReanudar m_pregunta{[this] { Q_EMIT cambiado(); }};
};

} // namespace vexto
