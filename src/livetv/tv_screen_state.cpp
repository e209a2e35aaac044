/*
 * Turns playlists into the rows of the live-TV grid. cargar downloads the texts, gathers guide
 * addresses, builds the catalogue on a worker thread, stores it in CanalesTvEnMemoria and hands it
 * to mostrar. A CargaCanalesTv token travels with the load, which asks it after a wait whether to
 * go on. m_lista keeps the whole list and m_modelo just the chip's part with the rows matching the
 * search, so a new chip starts from m_lista while typing only filters the model again. Guides go
 * their own way: cargarGuia leaves them in GuiaTvEnMemoria, whose signal brings them to m_guia.
 * The static hooks and load records have no lock and belong to the interface thread.
 */
#include "tv_screen_state.h"

#include "alert.h"
#include "almacen_guias.h"
#include "async.h"
#include "favoritos_tv.h"
#include "guia_tv_en_memoria.h"
#include "language.h"
#include "log.h"
#include "m3u.h"
#include "source_service.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include <atomic>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace vexto {

// One load of the channels. It goes stale when a newer load of its screen
// starts (or of any screen, once its own screen is gone) or when the list in
// memory is emptied after it began; a stale load stops, and drops its result.
struct CargaCanalesTv
{
    explicit CargaCanalesTv(quint64 g) : generacion(g) {}

    const quint64 generacion; // of the list in memory when it began
    // Atomic because empezarCarga sets it on the interface thread while the worker building the
    // catalogue polls it.
    std::atomic<bool> reemplazada{false};

    // Any thread.
    bool vieja() const
    {
        // Either cause is enough, and neither is ever undone. A load begun at generation 7 is
        // stale as soon as the list in memory reports 8, even if nobody set the flag.
        return reemplazada.load(std::memory_order_acquire) || CanalesTvEnMemoria::generacion() != generacion;
    }
};

namespace {

// Setter and readers share this one reference. A static inside the function is built on first use,
// so a hook can be installed before any screen exists; an empty function means the default.
TvScreenState::Descargador &descargador()
{
    static TvScreenState::Descargador d;
    return d;
}

TvScreenState::Constructor &constructor()
{
    static TvScreenState::Constructor c;
    return c;
}

TvScreenState::FuentesGuia &fuentesGuia()
{
    static TvScreenState::FuentesGuia f;
    return f;
}

TvScreenState::CargadorGuia &cargadorGuia()
{
    static TvScreenState::CargadorGuia c;
    return c;
}

// Of the guide loads begun, the latest: only it may keep its guide.
quint64 &ultimaCargaGuia()
{
    static quint64 n = 0;
    return n;
}

// Loads whose screen is gone: they still fill the list in memory, until any
// newer load starts.
std::vector<std::weak_ptr<CargaCanalesTv>> &huerfanas()
{
    // Weak, so a load that has ended simply fails to lock in empezarCarga and needs no removal of
    // its own.
    static std::vector<std::weak_ptr<CargaCanalesTv>> h;
    return h;
}

QCoro::Task<QStringList> descargar()
{
    if (descargador())
        co_return co_await descargador()();
    co_return co_await VextoSourceService::downloadTvPlaylists();
}

// The sources' guide addresses; a failure there only costs the guide.
QCoro::Task<QStringList> direccionesDeFuentes()
{
    // The awaits sit inside the try so that a failure during the wait is caught here too. Let
    // through, it would reach cargar and turn a good channel load into an error.
    try {
        if (fuentesGuia())
            co_return co_await fuentesGuia()();
        if (descargador())
            co_return QStringList();
        co_return co_await VextoSourceService::tvGuideUrls();
    } catch (...) {
        log::line(QStringLiteral("[VEXTO EPG] The sources' guides could not be listed"));
    }
    co_return QStringList();
}

// Parses, merges and shuffles on a thread of its own; resumes on the interface
// thread with the result (empty when the load went stale and stopped). The
// work is pure: it touches nothing shared.
QCoro::Task<ListaCanalesTv> construirEnSegundoPlano(QStringList textos, std::shared_ptr<CargaCanalesTv> carga)
{
    struct Trabajo
    {
        Completion hecho;
        ListaCanalesTv lista;
    };
    auto trabajo = std::make_shared<Trabajo>();
    // The worker gets a bare pointer. The owning one stays in the coroutine, so Completion is
    // destroyed on the interface thread, not on the worker.
    Trabajo *destino = trabajo.get();
    // Copied before the thread starts, so the worker never reads the shared hook while
    // setConstructor may be replacing it.
    TvScreenState::Constructor construir = constructor();
    if (!construir)
        construir = [](const QStringList &t, const canales::DebeParar &parar) {
            return canales::construirCatalogo(t, parar);
        };
    QThread *hilo = QThread::create([destino, textos = std::move(textos), carga = std::move(carga),
                                     construir = std::move(construir)]() mutable {
#ifdef Q_OS_LINUX
        // Below the interface thread: frames keep coming while this runs.
        setpriority(PRIO_PROCESS, pid_t(syscall(SYS_gettid)), 10);
#endif
        ListaCanalesTv lista;
        lista.catalogo = construir(textos, [&carga] { return carga->vieja(); });
        // Asked again because the load can go stale after the builder's last poll. The list then
        // goes back empty, and cargar tests vieja() before vacia(), so a stopped build is not
        // shown as a failed one.
        if (lista.catalogo && !carga->vieja())
            lista.orden = canales::ordenAleatorio(lista.catalogo->size());
        else
            lista = {};
        textos = {};
        // Hand over on the interface thread; the awaiting task keeps the
        // shared state alive until then.
        QMetaObject::invokeMethod(&destino->hecho, [destino, lista = std::move(lista)]() mutable {
            // The list must be in place before complete(), which lets the waiting coroutine go on
            // and move it out.
            destino->lista = std::move(lista);
            destino->hecho.complete();
        }, Qt::QueuedConnection);
    });
    // Connected before start(), or a very short run could finish unnoticed and the thread object
    // would never be deleted.
    QObject::connect(hilo, &QThread::finished, hilo, &QObject::deleteLater);
    hilo->start();
    co_await trabajo->hecho.wait();
    co_return std::move(trabajo->lista);
}

} // namespace

// The model has to exist before the guide model that is built on it; the initialisers run in the
// order the header declares the members, so m_modelo must stay above m_guia there.
TvScreenState::TvScreenState(QObject *parent)
    : QObject(parent), m_modelo(new CanalesTvModel(this)), m_guia(new ModeloGuia(m_modelo, this))
{
    CanalesTvEnMemoria::install();
    // The guide kept in memory is the one to show, whichever screen loaded it.
    m_guia->ponerGuia(GuiaTvEnMemoria::guia());
    connect(GuiaTvEnMemoria::avisos(), &GuiaTvEnMemoria::cambiada, this,
            [this] { m_guia->ponerGuia(GuiaTvEnMemoria::guia()); });
    // The guide's texts are picked for the interface language.
    connect(IdiomaVexto::idiomaAplicacionVextoNotifier(), &IdiomaVexto::codigoChanged, this, [this] {
        const QStringList direcciones = GuiaTvEnMemoria::direcciones();
        if (!direcciones.isEmpty() && m_modelo->lista().catalogo)
            startDetached(cargarGuia(direcciones, m_generacionMostrada));
    });
    // Starred elsewhere, or another profile: the stars and the favourites' chip follow.
    connect(FavoritosTv::instancia(), &FavoritosTv::cambiado, this, [this] {
        if (!m_lista.catalogo)
            return;
        // The favourites are looked up first because aplicarChip takes its channels from
        // m_favoritos.orden. Under the other chips the set of rows does not depend on stars, and
        // the new marks are enough.
        buscarFavoritos();
        if (m_chip.tipo == canales::ChipCanalesTv::Tipo::Favoritos)
            aplicarChip();
        Q_EMIT cambiado();
    });
    // The sources or the account changed: what the tab shows, and any load on
    // its way, belong to what was there before. Once the change has landed,
    // drop them and load again.
    connect(CanalesTvEnMemoria::avisos(), &CanalesTvEnMemoria::vaciada, this, [this] {
        // This slot runs queued, so a newer load may have shown its list already. Its generation
        // then matches and the list stays.
        if (m_generacionMostrada != CanalesTvEnMemoria::generacion() && m_modelo->lista().catalogo) {
            // m_chip and m_grupoElegido are left alone so that mostrar can find the chosen group
            // again in the next list.
            m_lista = {};
            m_favoritos = {};
            m_modelo->reiniciar({}, {});
            Q_EMIT chipsCambiados();
            Q_EMIT cambiado();
        }
        // One reload for a burst of changes: a load begun after the last of
        // them is current already.
        const bool alDia = m_carga && !m_carga->vieja();
        // Example: the list is emptied twice, to generations 5 and 6, before the first queued call
        // runs. That call starts a load at 6; the second finds it current and starts nothing. A
        // screen neither started nor loading stays idle.
        if (!alDia && (m_iniciada || m_carga))
            cargarCanales();
    }, Qt::QueuedConnection);
}

TvScreenState::~TvScreenState()
{
    // The running coroutine holds its own reference to the token. Listing it here lets a later
    // empezarCarga still mark it as replaced, which no m_carga could do any more.
    if (m_carga)
        huerfanas().push_back(m_carga);
}

void TvScreenState::setDescargador(Descargador d) { descargador() = std::move(d); }

void TvScreenState::setConstructor(Constructor c) { constructor() = std::move(c); }

void TvScreenState::setFuentesGuia(FuentesGuia f) { fuentesGuia() = std::move(f); }

void TvScreenState::setCargadorGuia(CargadorGuia c) { cargadorGuia() = std::move(c); }

void TvScreenState::iniciar()
{
    // Set before the early return, so a screen filled from memory also reloads when the sources
    // change.
    m_iniciada = true;
    const ListaCanalesTv &enMemoria = CanalesTvEnMemoria::lista();
    if (!enMemoria.vacia()) {
        // mostrar comes first because it sets m_generacionMostrada, which the guide load below is
        // tied to.
        mostrar(enMemoria, CanalesTvEnMemoria::generacion());
        // Fresh, the store hands back the guide it holds; past its time, a new one.
        if (const QStringList direcciones = GuiaTvEnMemoria::direcciones(); !direcciones.isEmpty())
            startDetached(cargarGuia(direcciones, m_generacionMostrada));
        return;
    }
    cargarCanales();
}

void TvScreenState::cargarCanales()
{
    startDetached(cargar(QPointer<TvScreenState>(this)));
}

std::shared_ptr<CargaCanalesTv> TvScreenState::empezarCarga()
{
    // Replaces this screen's own load and those of screens that are gone. A load of another live
    // screen is not touched and ends only if the list in memory is emptied.
    if (m_carga)
        m_carga->reemplazada = true;
    for (const auto &h : huerfanas())
        if (const auto carga = h.lock())
            carga->reemplazada = true;
    huerfanas().clear();
    m_carga = std::make_shared<CargaCanalesTv>(CanalesTvEnMemoria::generacion());
    return m_carga;
}

// Static, with a QPointer, because the screen can be deleted during any wait. The pointer must be
// tested again after each co_await before it is used.
QCoro::Task<> TvScreenState::cargar(QPointer<TvScreenState> pantalla)
{
    if (!pantalla)
        co_return;
    const std::shared_ptr<CargaCanalesTv> carga = pantalla->empezarCarga();
    pantalla->m_cargando = true;
    pantalla->m_error = false;
    pantalla->m_sinFuente = false;
    Q_EMIT pantalla->cambiado();
    // Only the screen's latest load clears its mark; a stale one leaves the
    // screen to the load that replaced it.
    const auto terminar = [&carga](TvScreenState *p) {
        if (p && p->m_carga == carga)
            p->m_carga.reset();
    };
    try {
        const QStringList textos = co_await descargar();
        if (carga->vieja())
            co_return;
        if (textos.isEmpty())
            throw std::runtime_error("no playlists");
        // The guide loads beside the channels; they never wait for it.
        const QStringList deFuentes = co_await direccionesDeFuentes();
        if (carga->vieja())
            co_return;
        startDetached(cargarGuia(guia::direccionesDeGuia(deFuentes, textos), carga->generacion));
        ListaCanalesTv lista = co_await construirEnSegundoPlano(textos, carga);
        if (carga->vieja())
            co_return;
        if (lista.vacia())
            throw std::runtime_error("no channels");
        // Stored before the screen is looked at, so the work is kept for the next screen even when
        // this one has closed.
        CanalesTvEnMemoria::guardar(lista, carga->generacion);
        if (pantalla) {
            terminar(pantalla);
            pantalla->mostrar(std::move(lista), carga->generacion);
        }
    } catch (const VextoNoSourcesException &) {
        // A load already replaced must not put its own failure over the state of the newer one, so
        // staleness is tested before any flag changes.
        if (!pantalla || carga->vieja())
            co_return;
        terminar(pantalla);
        pantalla->m_sinFuente = true;
        pantalla->m_cargando = false;
        pantalla->m_error = false;
        // Without sources the old channels no longer apply and the grid is emptied. The general
        // failure below only sets flags and leaves the channels shown as they were.
        pantalla->m_lista = {};
        pantalla->m_favoritos = {};
        pantalla->m_modelo->reiniciar({}, {});
        Q_EMIT pantalla->chipsCambiados();
        Q_EMIT pantalla->cambiado();
    } catch (...) {
        if (!pantalla || carga->vieja())
            co_return;
        terminar(pantalla);
        pantalla->m_error = true;
        pantalla->m_cargando = false;
        pantalla->m_sinFuente = false;
        Q_EMIT pantalla->cambiado();
    }
}

QCoro::Task<> TvScreenState::cargarGuia(QStringList direcciones, quint64 generacion)
{
    // Takes a number and compares it after the wait. If load 1 is still reading when load 2
    // begins, 1 no longer equals the counter and is dropped, whichever ends first. An empty
    // address list takes a number too, so it also overrides earlier loads.
    const quint64 esta = ++ultimaCargaGuia();
    GuiaProgramasPtr guia;
    if (!direcciones.isEmpty()) {
        if (cargadorGuia()) {
            guia = co_await cargadorGuia()(direcciones);
        } else {
            auto lectura = GuiaTvEnMemoria::almacen().cargar(direcciones, idiomaActualVexto());
            guia = co_await std::move(lectura);
        }
    }
    if (esta != ultimaCargaGuia())
        co_return;
    if (guia)
        log::line(QStringLiteral("[VEXTO EPG] Guide of %1 channels, %2 programmes")
                      .arg(guia->totalCanales())
                      .arg(guia->totalProgramas()));
    // Handed over even when the guide is null, together with the addresses it was asked from.
    GuiaTvEnMemoria::guardar(std::move(guia), std::move(direcciones), generacion);
}

void TvScreenState::mostrar(ListaCanalesTv lista, quint64 generacion)
{
    // Must be worked out before m_lista is overwritten. A shuffle keeps the same catalogue
    // pointer, so the chips are not announced again. The incoming list needs a catalogue: the
    // group search and buscarFavoritos dereference it.
    const bool otrosGrupos = !m_lista.catalogo || !lista.catalogo || m_lista.catalogo != lista.catalogo;
    m_lista = std::move(lista);
    // A group chosen before a reload stays chosen while the list has it.
    if (m_chip.tipo == canales::ChipCanalesTv::Tipo::Grupo) {
        m_chip = {};
        for (size_t g = 0; g < m_lista.catalogo->totalGrupos(); ++g) {
            if (m3u::normalizarTexto(m_lista.catalogo->grupo(g)) == m_grupoElegido) {
                m_chip = {canales::ChipCanalesTv::Tipo::Grupo, std::uint32_t(g)};
                break;
            }
        }
    }
    buscarFavoritos();
    aplicarChip();
    m_generacionMostrada = generacion;
    m_cargando = false;
    m_error = false;
    m_sinFuente = false;
    if (otrosGrupos)
        Q_EMIT chipsCambiados();
    Q_EMIT cambiado();
}

void TvScreenState::buscarFavoritos()
{
    std::vector<canales::ClaveFavoritoTv> claves;
    // The keys keep the order of FavoritosTv::lista(), which alternarFavorito relies on when it
    // pairs porId[f] with favourite f.
    for (const FavoritoTv &f : FavoritosTv::lista())
        claves.push_back({f.tvgId.toStdString(), f.url.toStdString()});
    m_favoritos = canales::buscarFavoritos(*m_lista.catalogo, claves);
    m_modelo->marcarFavoritos(m_favoritos.marcado);
}

void TvScreenState::aplicarChip()
{
    ListaCanalesTv delChip = canales::listaDelChip(m_lista, m_chip, m_favoritos.orden);
    // A statement of its own, since the positions refer to delChip and must be computed before it
    // is moved into the model.
    std::vector<std::uint32_t> posiciones = canales::filtrar(delChip, m_busqueda);
    m_modelo->reiniciar(std::move(delChip), std::move(posiciones));
}

void TvScreenState::mezclarCanales()
{
    // The copy shares the catalogue and only the order is replaced. Going through mostrar keeps
    // the chip and the search in force.
    ListaCanalesTv lista = m_lista;
    if (!lista.catalogo)
        return;
    lista.orden = canales::ordenAleatorio(lista.catalogo->size());
    CanalesTvEnMemoria::guardar(lista, m_generacionMostrada);
    mostrar(std::move(lista), m_generacionMostrada);
}

void TvScreenState::filtrarCanales(const QString &texto)
{
    m_busqueda = texto;
    m_modelo->filtrar(canales::filtrar(m_modelo->lista(), texto));
    Q_EMIT cambiado();
}

QVariantList TvScreenState::chips() const
{
    const auto chip = [](const QString &nombre, bool traducir, const QString &icono = {}) {
        return QVariantMap{{QStringLiteral("nombre"), nombre}, {QStringLiteral("traducir"), traducir},
                           {QStringLiteral("icono"), icono}};
    };
    // A chip's place here is the number chip() and elegirChip use, so these two must stay first,
    // matching kPrimerGrupo = 2. Group names come from the catalogue and are not marked for
    // translation.
    QVariantList out{chip(QStringLiteral("Todos"), true),
                     chip(QStringLiteral("Favoritos"), true, QStringLiteral("star"))};
    if (m_lista.catalogo) {
        for (size_t g = 0; g < m_lista.catalogo->totalGrupos(); ++g) {
            const std::string_view nombre = m_lista.catalogo->grupo(g);
            out.append(chip(QString::fromUtf8(nombre.data(), qsizetype(nombre.size())), false));
        }
    }
    return out;
}

int TvScreenState::chip() const
{
    switch (m_chip.tipo) {
    case canales::ChipCanalesTv::Tipo::Todos: return kChipTodos;
    case canales::ChipCanalesTv::Tipo::Favoritos: return kChipFavoritos;
    // Group 3 is chip 5.
    case canales::ChipCanalesTv::Tipo::Grupo: return kPrimerGrupo + int(m_chip.grupo);
    }
    return kChipTodos;
}

void TvScreenState::elegirChip(int indice)
{
    canales::ChipCanalesTv nuevo;
    if (indice == kChipFavoritos) {
        nuevo.tipo = canales::ChipCanalesTv::Tipo::Favoritos;
    } else if (indice >= kPrimerGrupo) {
        // With 5 groups the last chip is 6; index 7 gives 7 - 2 = 5, which is out of range and
        // ignored. Before any list is loaded no group can be chosen, though "Favoritos" can, and
        // mostrar applies it later.
        if (!m_lista.catalogo || size_t(indice - kPrimerGrupo) >= m_lista.catalogo->totalGrupos())
            return;
        nuevo = {canales::ChipCanalesTv::Tipo::Grupo, std::uint32_t(indice - kPrimerGrupo)};
        m_grupoElegido = m3u::normalizarTexto(m_lista.catalogo->grupo(nuevo.grupo));
    } else if (indice != kChipTodos) {
        return;
    }
    if (nuevo == m_chip)
        return;
    m_chip = nuevo;
    if (m_lista.catalogo)
        aplicarChip();
    Q_EMIT cambiado();
}

void TvScreenState::alternarFavorito(int fila)
{
    const long i = m_modelo->indice(fila);
    if (i < 0 || !m_lista.catalogo)
        return;
    const CatalogoCanalesTv &catalogo = *m_lista.catalogo;
    const QList<FavoritoTv> &actuales = FavoritosTv::lista();
    QList<FavoritoTv> nuevos;
    const bool era = size_t(i) < m_favoritos.marcado.size() && m_favoritos.marcado[size_t(i)];
    if (era) {
        // Every favourite that names it goes, as buscarFavoritos read them.
        for (qsizetype f = 0; f < actuales.size(); ++f) {
            // A channel may be named by several favourites, say one by id and one by address.
            // Removing only one would leave it starred.
            const canales::ClaveFavoritoTv clave{actuales[f].tvgId.toStdString(), actuales[f].url.toStdString()};
            const bool porId = size_t(f) < m_favoritos.porId.size() && m_favoritos.porId[size_t(f)];
            if (!canales::nombraCanal(clave, porId, catalogo, size_t(i)))
                nuevos.append(actuales[f]);
        }
    } else {
        const auto texto = [](std::string_view t) { return QString::fromUtf8(t.data(), qsizetype(t.size())); };
        nuevos = actuales;
        // A new favourite records the channel's first address, its id key and its name, all copied
        // out of the catalogue's views.
        nuevos.append(FavoritoTv{QString::fromStdString(canales::claveId(catalogo.tvgId(size_t(i)))),
                                 texto(catalogo.direccion(size_t(i), 0)), texto(catalogo.nombre(size_t(i)))});
    }
    // The new list is complete before this call because actuales refers to the stored one.
    // m_favoritos is not updated here; that is left to the FavoritosTv::cambiado connection in the
    // constructor.
    FavoritosTv::guardar(std::move(nuevos));
    AlertaVexto::mostrarAlertaVexto(era ? QStringLiteral("Eliminado de Favoritos") : QStringLiteral("Añadido a Favoritos"));
}

ZappingTv *TvScreenState::zapping(int fila) const
{
    const long i = m_modelo->indice(fila);
    if (i < 0)
        return nullptr;
    // Created without a parent, so when QML calls this the QML engine owns the object until
    // someone gives it a parent or takes it over.
    return new ZappingTv(m_modelo->lista(), m_busqueda, i);
}

QVariantMap TvScreenState::canal(int fila) const
{
    const long i = m_modelo->indice(fila);
    return i >= 0 ? canalAVariant(m_modelo->lista().catalogo->canal(size_t(i))) : QVariantMap{};
}

int TvScreenState::columnas(double ancho)
{
    // Widest first, each limit included: 700 gives 4 columns, 430 gives 3 and 429 gives 2.
    if (ancho >= 900)
        return 5;
    if (ancho >= 650)
        return 4;
    if (ancho >= 430)
        return 3;
    return 2;
}

QVariantMap canalAVariant(const CanalTv &canal)
{
    QVariantList fuentes;
    for (const FuenteTv &f : canal.fuentes) {
        QVariantList headers;
        // Pairs in a list keep the order and any repeated header name. The QVariant wrapper
        // matters: appending a bare QVariantList would join its two strings to the outer list
        // instead of nesting them, and canalDesdeVariant would find no pairs.
        for (const auto &[k, v] : f.headers)
            headers.append(QVariant(QVariantList{QString::fromStdString(k), QString::fromStdString(v)}));
        fuentes.append(QVariantMap{{QStringLiteral("url"), QString::fromStdString(f.url)},
                                   {QStringLiteral("headers"), headers}});
    }
    return {{QStringLiteral("tvgId"), QString::fromStdString(canal.tvgId)},
            {QStringLiteral("nombre"), QString::fromStdString(canal.nombre)},
            {QStringLiteral("logo"), QString::fromStdString(canal.logo)},
            {QStringLiteral("fuentes"), fuentes}};
}

// Reverses canalAVariant. Missing keys give empty strings or lists, so a map holding just nombre
// and fuentes is accepted.
CanalTv canalDesdeVariant(const QVariantMap &mapa)
{
    CanalTv canal;
    canal.tvgId = mapa.value(QStringLiteral("tvgId")).toString().toStdString();
    canal.nombre = mapa.value(QStringLiteral("nombre")).toString().toStdString();
    canal.logo = mapa.value(QStringLiteral("logo")).toString().toStdString();
    for (const QVariant &v : mapa.value(QStringLiteral("fuentes")).toList()) {
        const QVariantMap f = v.toMap();
        FuenteTv fuente;
        fuente.url = f.value(QStringLiteral("url")).toString().toStdString();
        for (const QVariant &h : f.value(QStringLiteral("headers")).toList()) {
            const QVariantList par = h.toList();
            // An entry that is not exactly a name and a value is skipped, which also keeps par[1]
            // within range.
            if (par.size() == 2)
                fuente.headers.emplace_back(par[0].toString().toStdString(), par[1].toString().toStdString());
        }
        canal.fuentes.push_back(std::move(fuente));
    }
    return canal;
}

} // namespace vexto
