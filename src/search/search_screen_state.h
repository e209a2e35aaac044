#pragma once

#include "json.h"
#include "search_cards_model.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <stdexcept>

namespace vexto {

class Timer;

// A TMDB list answer that was not a 200 ("TMDB respondió 503"), a time-out or
// a failed connection. Only logged: the tab shows its own messages.
class ErrorListadoTmdb : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The search tab: three discovery rows from TMDB while the field is empty,
// and TMDB's combined movie-and-series search as the user types, 350 ms after
// the last keystroke (on the program's clock). Every keystroke, submission
// and clearing raises a generation number; an answer is applied only when the
// generation is still the one its request started with, so a late answer to
// an older query never replaces a newer one. Discovery loads carry no number:
// each answer fills the rows when it arrives. The screen lays out the four
// card models and forwards the field's changes.
class SearchScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool cargandoDescubrimiento READ cargandoDescubrimiento NOTIFY cambiado)
    // "" when there is no discovery error.
    Q_PROPERTY(QString errorDescubrimiento READ errorDescubrimiento NOTIFY cambiado)
    Q_PROPERTY(bool buscando READ buscando NOTIFY cambiado)
    // The trimmed text the results belong to; empty: the discovery rows show.
    Q_PROPERTY(QString consulta READ consulta NOTIFY cambiado)
    // "" when there is none; a Spanish source text, translated where shown.
    Q_PROPERTY(QString mensajeResultados READ mensajeResultados NOTIFY cambiado)
    // The last search failed (not "nothing found"): its view offers a retry.
    Q_PROPERTY(bool busquedaFallida READ busquedaFallida NOTIFY cambiado)
    Q_PROPERTY(vexto::ModeloTarjetasBusqueda *tendenciasHoy READ tendenciasHoy CONSTANT)
    Q_PROPERTY(vexto::ModeloTarjetasBusqueda *tendenciasSemana READ tendenciasSemana CONSTANT)
    Q_PROPERTY(vexto::ModeloTarjetasBusqueda *populares READ populares CONSTANT)
    Q_PROPERTY(vexto::ModeloTarjetasBusqueda *resultados READ resultados CONSTANT)

public:
    static constexpr int kDebounceMs = 350;
    static constexpr int kLimiteMs = 12000;
    static constexpr int kMaxFila = 20;

    explicit SearchScreenState(QObject *parent = nullptr);
    ~SearchScreenState() override;

    bool cargandoDescubrimiento() const { return m_cargandoDescubrimiento; }
    QString errorDescubrimiento() const { return m_errorDescubrimiento; }
    bool buscando() const { return m_buscando; }
    QString consulta() const { return m_consulta; }
    QString mensajeResultados() const { return m_mensajeResultados; }
    bool busquedaFallida() const { return m_busquedaFallida; }
    ModeloTarjetasBusqueda *tendenciasHoy() const { return m_hoy; }
    ModeloTarjetasBusqueda *tendenciasSemana() const { return m_semana; }
    ModeloTarjetasBusqueda *populares() const { return m_populares; }
    ModeloTarjetasBusqueda *resultados() const { return m_resultados; }
    quint64 generacion() const { return m_generacion; }

    // Creation of the tab: remembers the interface language, follows its
    // changes and starts loading the discovery rows. Once.
    Q_INVOKABLE void iniciar();
    // Loads the three discovery rows (also the retry button and the pull).
    Q_INVOKABLE void cargarDescubrimiento();
    // Every change of the field's text.
    Q_INVOKABLE void buscarContenido(const QString &texto);
    // The keyboard's search action: searches the trimmed text at once.
    Q_INVOKABLE void enviarBusqueda(const QString &texto);
    // The field's clear button (the screen empties the field itself).
    Q_INVOKABLE void limpiarBusqueda();
    // The failed search once more, at once.
    Q_INVOKABLE void reintentarBusqueda() { enviarBusqueda(m_consulta); }
    // Opens a card: warms a movie's streams and asks the screen to push its
    // detail page (detalleSolicitado).
    Q_INVOKABLE void abrirContenido(const QVariant &registro);

    // Columns of the results grid: width / 190, within 3..8.
    Q_INVOKABLE static int columnasResultados(double ancho);

    // Movies and series only, "media_type" set (to tipoForzado when given),
    // no adult titles, ids that are numbers; a later duplicate (same type and
    // integer id) replaces the earlier one's content in the earlier one's place.
    static QList<Json> normalizarContenido(const Json &lista, const std::optional<QString> &tipoForzado = {});
    // One TMDB list request; raises ErrorListadoTmdb on anything but a 200.
    static QCoro::Task<QList<Json>> obtenerListado(QUrl direccion, std::optional<QString> tipoForzado = {});
    // Popular movies and series together, sorted by popularity, the first 20.
    static QCoro::Task<QList<Json>> obtenerPopularesMixtos();
    // "title", else "name"; "Sin título" when blank or not an object.
    static QString tituloContenido(const Json &registro);

    // The discovery load and one search, awaitable (tests). Both end without
    // touching anything once the state is gone; a search also once a newer
    // keystroke, search or clearing has overtaken it.
    QCoro::Task<> cargarDescubrimientoTarea();
    QCoro::Task<> ejecutarBusqueda(QString consulta);

Q_SIGNALS:
    void cambiado();
    void detalleSolicitado(const QVariantMap &registro, bool esSerie);

private:
    void recargarPorIdioma();
    void cancelarEspera();

    Timer *m_espera = nullptr;
    QString m_textoPendiente;
    QString m_textoCampo;
    quint64 m_generacion = 0;
    bool m_iniciado = false;
    bool m_cargandoDescubrimiento = true;
    bool m_buscando = false;
    QString m_consulta;
    QString m_errorDescubrimiento;
    QString m_mensajeResultados;
    bool m_busquedaFallida = false;
    QString m_idiomaBusqueda;
    ModeloTarjetasBusqueda *m_hoy = new ModeloTarjetasBusqueda(this);
    ModeloTarjetasBusqueda *m_semana = new ModeloTarjetasBusqueda(this);
    ModeloTarjetasBusqueda *m_populares = new ModeloTarjetasBusqueda(this);
    ModeloTarjetasBusqueda *m_resultados = new ModeloTarjetasBusqueda(this);
};

} // namespace vexto
