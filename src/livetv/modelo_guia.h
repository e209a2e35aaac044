#pragma once

// The programme guide beside the channel list: for the channels the grid
// shows (same rows, same order, same filter), what is on now and next for
// the cards, and the guide page's rows with the window of time it shows and
// the programme in focus. Channels are matched to the guide off the
// interface thread, once per guide and channel list. Now/next follow the
// program's clock: every minute, on the minute, the rows drawn ask again.
//
// Rows are converted only when drawn, so the page scrolls through thousands
// of channels; a row holds only the programmes inside the window.

#include "canales_tv_model.h"
#include "guia_programas.h"

#include <QAbstractListModel>
#include <QCoroTask>
#include <QPointer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

namespace vexto {

class Timer;

class ModeloGuia : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by TvScreenState.")

    // A guide is matched to the channels shown.
    Q_PROPERTY(bool disponible READ disponible NOTIFY guiaCambiada)
    // Raised whenever what a card shows may have changed (guide, matching,
    // the minute): bindings that read ahoraYSiguiente() depend on it.
    Q_PROPERTY(int revision READ revision NOTIFY revisionCambiada)
    Q_PROPERTY(double ahoraMs READ ahoraMsQml NOTIFY revisionCambiada)

    // The guide page: the window of time drawn, in half hours from its start.
    Q_PROPERTY(double inicioVentanaMs READ inicioVentanaMsQml NOTIFY ventanaCambiada)
    Q_PROPERTY(double finVentanaMs READ finVentanaMsQml NOTIFY ventanaCambiada)
    Q_PROPERTY(int mediasHoras READ mediasHoras WRITE setMediasHoras NOTIFY ventanaCambiada)
    Q_PROPERTY(int filasPorPagina READ filasPorPagina WRITE setFilasPorPagina NOTIFY ventanaCambiada)
    // "Hoy", "Mañana", "Ayer" (to translate) or the window's date in the
    // interface language.
    Q_PROPERTY(QString dia READ dia NOTIFY ventanaCambiada)
    // The cell in focus: a programme, or the empty half hour where a channel
    // has none.
    Q_PROPERTY(int filaActual READ filaActual NOTIFY focoCambiado)
    Q_PROPERTY(double focoInicioMs READ focoInicioMsQml NOTIFY focoCambiado)
    Q_PROPERTY(double focoFinMs READ focoFinMsQml NOTIFY focoCambiado)
    Q_PROPERTY(bool focoEnEmision READ focoEnEmision NOTIFY focoCambiado)
    // The focused programme's texts (see guia::programaAVariant); empty for an
    // empty cell.
    Q_PROPERTY(QVariantMap programaEnfocado READ programaEnfocado NOTIFY focoCambiado)

public:
    static constexpr qint64 kMediaHoraMs = 30 * 60'000;
    static constexpr qint64 kDiaMs = 24 * 3600'000;
    // What the guide keeps, and so how far the page goes.
    static constexpr qint64 kAntesMs = 2 * 3600'000;
    static constexpr qint64 kDespuesMs = 7 * kDiaMs;

    enum Rol { NombreRol = Qt::UserRole + 1, LogoRol, ConGuiaRol, ProgramasRol };

    explicit ModeloGuia(CanalesTvModel *canales, QObject *parent = nullptr);
    ~ModeloGuia() override;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The guide to show (null: none). Matched to the channel list off the
    // interface thread; until then, and for channels it does not know, no
    // programmes.
    void ponerGuia(GuiaProgramasPtr guia);
    GuiaProgramasPtr guia() const { return m_guia; }

    // For a grid card: {ahora: {...}, siguiente: {...}} with either missing
    // when there is none (see guia::programaAVariant); empty without a guide.
    Q_INVOKABLE QVariantMap ahoraYSiguiente(int fila) const;
    // The guide channel of a row, or GuiaProgramas::kSinCanal.
    int canalDeGuia(int fila) const;

    // The page opens at now, on that row.
    Q_INVOKABLE void abrir(int fila);
    Q_INVOKABLE void moverFila(int delta);
    // To the next (+1) or previous (-1) cell of the row.
    Q_INVOKABLE void moverPrograma(int delta);
    // The same time, days later or earlier.
    Q_INVOKABLE void moverDia(int delta);
    Q_INVOKABLE void irAhora();
    // A click: focus the cell at that time; on air, its channel plays.
    Q_INVOKABLE void pulsar(int fila, double momentoMs);
    // The page's keys: arrows, PageUp/PageDown, Home (now), Ctrl+Left/Right
    // (a day), Enter (play what is on air). True when handled.
    Q_INVOKABLE bool manejarTecla(int tecla, int modificadores = 0);

    bool disponible() const { return m_guia && m_catalogo && m_catalogo.get() == catalogoMostrado(); }
    int revision() const { return m_revision; }
    qint64 ahoraMs() const { return m_ahoraMs; }
    qint64 inicioVentanaMs() const { return m_inicioVentana; }
    qint64 finVentanaMs() const { return m_inicioVentana + m_mediasHoras * kMediaHoraMs; }
    int mediasHoras() const { return m_mediasHoras; }
    void setMediasHoras(int n);
    int filasPorPagina() const { return m_filasPorPagina; }
    void setFilasPorPagina(int n);
    QString dia() const;
    int filaActual() const { return m_fila; }
    qint64 focoInicioMs() const { return celda(m_fila, m_foco).inicio; }
    qint64 focoFinMs() const { return celda(m_fila, m_foco).fin; }
    bool focoEnEmision() const;
    QVariantMap programaEnfocado() const;

Q_SIGNALS:
    void guiaCambiada();
    void revisionCambiada();
    void ventanaCambiada();
    void focoCambiado();
    // A row's channel is to play (Enter or a click on what is on air).
    void reproducir(int fila);

private:
    struct Celda
    {
        qint64 inicio = 0;
        qint64 fin = 0;
        std::optional<ProgramaTv> programa;
    };
    Celda celda(int fila, qint64 momento) const;
    const CatalogoCanalesTv *catalogoMostrado() const;
    QCoro::Task<> emparejar();
    void alCambiarCanales();
    void programarMinuto();
    void alMinuto();
    qint64 limiteInferior() const;
    qint64 limiteSuperior() const;
    void ponerFoco(int fila, qint64 momento);
    void verFoco();
    void ponerVentana(qint64 inicio);
    void avisarFilas();

    double ahoraMsQml() const { return double(m_ahoraMs); }
    double inicioVentanaMsQml() const { return double(inicioVentanaMs()); }
    double finVentanaMsQml() const { return double(finVentanaMs()); }
    double focoInicioMsQml() const { return double(focoInicioMs()); }
    double focoFinMsQml() const { return double(focoFinMs()); }

    QPointer<CanalesTvModel> m_canales;
    GuiaProgramasPtr m_guia;
    // The matching of m_guia to m_catalogo: a guide channel per catalogue index.
    CatalogoCanalesTvPtr m_catalogo;
    std::vector<std::int32_t> m_emparejados;
    quint64 m_secuencia = 0;

    Timer *m_minuto;
    qint64 m_ahoraMs = 0;
    int m_revision = 0;

    qint64 m_inicioVentana = 0;
    int m_mediasHoras = 6;
    int m_filasPorPagina = 8;
    int m_fila = 0;
    qint64 m_foco = 0;
};

namespace guia {

// A programme as the screens show it: titulo, subtitulo, descripcion,
// categoria, episodio, icono; inicioMs, finMs; inicio and fin as "HH:mm" in
// local time; progreso (0 to 1 at ahoraMs) and restante ("Quedan 25 min", to
// translate) while on air.
QVariantMap programaAVariant(const ProgramaTv &programa, qint64 ahoraMs);
// The time left as the screens write it: "Queda 1 min", "Quedan 25 min",
// "Quedan 1 h 5 min", "Quedan 2 h" (a started minute counts whole).
QString textoRestante(qint64 restanteMs);

} // namespace guia

} // namespace vexto
