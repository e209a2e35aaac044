#pragma once

// State of the live-TV tab: loads the playlists of the account's sources,
// merges and shuffles their channels off the interface thread, keeps the
// result in the process-wide list, and filters it by the chip chosen (every
// channel, the profile's favourites, one group) and the text typed.
// TvScreen.qml lays it out.

#include "canales_tv_model.h"
#include "guia_programas.h"
#include "modelo_guia.h"
#include "zapping_tv.h"

#include <QCoroTask>
#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace vexto {

struct CargaCanalesTv;

class TvScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(bool cargando READ cargando NOTIFY cambiado)
    Q_PROPERTY(bool error READ error NOTIFY cambiado)
    Q_PROPERTY(bool sinFuente READ sinFuente NOTIFY cambiado)
    Q_PROPERTY(int totalFiltrados READ totalFiltrados NOTIFY cambiado)
    Q_PROPERTY(QString busqueda READ busqueda WRITE filtrarCanales NOTIFY cambiado)
    Q_PROPERTY(vexto::CanalesTvModel *canales READ canales CONSTANT)
    Q_PROPERTY(vexto::ModeloGuia *guia READ guia CONSTANT)
    // The chips above the grid: [{nombre, traducir, icono}], "Todos" and
    // "Favoritos" first, then the groups in the order first met.
    Q_PROPERTY(QVariantList chips READ chips NOTIFY chipsCambiados)
    Q_PROPERTY(int chip READ chip WRITE elegirChip NOTIFY cambiado)
    Q_PROPERTY(int totalFavoritos READ totalFavoritos NOTIFY cambiado)

public:
    explicit TvScreenState(QObject *parent = nullptr);
    ~TvScreenState() override;

    // Where the playlist texts come from: the source service unless a test or
    // a benchmark installs another (empty: back to the service).
    using Descargador = std::function<QCoro::Task<QStringList>()>;
    static void setDescargador(Descargador descargador);
    // The pure work of a load, run on its own thread: canales::construirCatalogo
    // unless a test installs another (empty: back to it).
    using Constructor = std::function<CatalogoCanalesTvPtr(const QStringList &, const canales::DebeParar &)>;
    static void setConstructor(Constructor constructor);
    // The programme-guide addresses the sources name (beside those of the
    // playlists' headers): the source service's unless a test installs
    // others; none when only the playlists are installed.
    using FuentesGuia = std::function<QCoro::Task<QStringList>()>;
    static void setFuentesGuia(FuentesGuia fuentes);
    // Reads the guide of some addresses: the program's guide store unless a
    // test or a benchmark installs another (empty: back to it).
    using CargadorGuia = std::function<QCoro::Task<GuiaProgramasPtr>(QStringList direcciones)>;
    static void setCargadorGuia(CargadorGuia cargador);

    // Start: the list kept in memory when there is one, a load otherwise.
    Q_INVOKABLE void iniciar();
    // Full load: download, parse, merge, shuffle. A new load supersedes this
    // screen's earlier one, and a change of sources or account (the list in
    // memory emptied) every load begun before it: a superseded load stops
    // where it is, and nothing of it reaches the screen or the list in memory.
    // The screen drops what it showed and loads again once such a change lands.
    Q_INVOKABLE void cargarCanales();
    // A new order for the same channels (the shuffle button).
    Q_INVOKABLE void mezclarCanales();
    Q_INVOKABLE void filtrarCanales(const QString &texto);
    // A chip by its place in chips; one that is not there changes nothing.
    Q_INVOKABLE void elegirChip(int indice);
    // Stars or unstars a grid row's channel for the active profile.
    Q_INVOKABLE void alternarFavorito(int fila);
    // What the TV player changes between, opening on a grid row's channel:
    // the chip's channels and the search as they are now. Null outside the rows.
    Q_INVOKABLE vexto::ZappingTv *zapping(int fila) const;
    // The channel of a grid row for the TV player: {nombre, fuentes: [{url, headers}]}.
    Q_INVOKABLE QVariantMap canal(int fila) const;
    // Grid columns for an available width.
    Q_INVOKABLE static int columnas(double ancho);

    // The load itself, awaitable (tests); what cargarCanales() starts.
    static QCoro::Task<> cargar(QPointer<TvScreenState> pantalla);
    // The guide of a load, started beside it and never awaited by it: kept
    // in GuiaTvEnMemoria for that generation of the list, unless a later
    // guide load has begun.
    static QCoro::Task<> cargarGuia(QStringList direcciones, quint64 generacion);

    bool cargando() const { return m_cargando; }
    bool error() const { return m_error; }
    bool sinFuente() const { return m_sinFuente; }
    int totalFiltrados() const { return m_modelo->rowCount(); }
    QString busqueda() const { return m_busqueda; }
    CanalesTvModel *canales() const { return m_modelo; }
    ModeloGuia *guia() const { return m_guia; }
    QVariantList chips() const;
    int chip() const;
    int totalFavoritos() const { return int(m_favoritos.orden.size()); }

    static constexpr int kChipTodos = 0;
    static constexpr int kChipFavoritos = 1;
    static constexpr int kPrimerGrupo = 2;

Q_SIGNALS:
    void cambiado();
    void chipsCambiados();

private:
    std::shared_ptr<CargaCanalesTv> empezarCarga();
    void mostrar(ListaCanalesTv lista, quint64 generacion);
    // The grid again from the whole list, the chip and the search.
    void aplicarChip();
    void buscarFavoritos();

    CanalesTvModel *m_modelo;
    ModeloGuia *m_guia;
    ListaCanalesTv m_lista;                   // every channel, in the shuffled order
    canales::ChipCanalesTv m_chip;
    std::string m_grupoElegido;               // the chosen group's folded name, to find it after a reload
    canales::FavoritosEnCatalogo m_favoritos;
    std::shared_ptr<CargaCanalesTv> m_carga; // this screen's latest load, while it runs
    quint64 m_generacionMostrada = 0;         // of the list in memory the shown list belongs to
    QString m_busqueda;
    bool m_cargando = true;
    bool m_error = false;
    bool m_sinFuente = false;
    bool m_iniciada = false;
};

// The channel record as QML hands it around.
QVariantMap canalAVariant(const CanalTv &canal);
CanalTv canalDesdeVariant(const QVariantMap &mapa);

} // namespace vexto
