/*
 * Loads the live-TV channel list and feeds it to the grid's model. iniciar() shows the list held
 * in CanalesTvEnMemoria or starts cargar(), which downloads the texts, builds the catalogue on a
 * worker thread, stores the list and passes it to mostrar(). mostrar() applies the current search
 * and resets the state flags, so a reload or a shuffle keeps the user's filter. A load can outlive
 * its screen, so it holds a QPointer and tests it again after waiting.
 */
#include "tv_screen_state.h"

#include "async.h"
#include "log.h"
#include "source_service.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include <cmath>
#include <stdexcept>

namespace vexto {

namespace {

TvScreenState::Descargador &descargador()
{
    // Shared by the whole process and handed out by reference, so that setDescargador() can
    // replace it. While it is empty, descargar() uses the source service.
    static TvScreenState::Descargador d;
    return d;
}

QCoro::Task<QStringList> descargar()
{
    if (descargador())
        co_return co_await descargador()();
    co_return co_await VextoSourceService::downloadTvPlaylists();
}

// Parses, merges and shuffles on a thread of its own; resumes on the interface
// thread with the result. The work is pure: it touches nothing shared.
QCoro::Task<ListaCanalesTv> construirEnSegundoPlano(QStringList textos)
{
    struct Trabajo
    {
        Completion hecho;
        ListaCanalesTv lista;
    };
    // The coroutine frame holds this pointer until the wait ends, which keeps the raw pointer
    // given to the thread valid.
    auto trabajo = std::make_shared<Trabajo>();
    Trabajo *destino = trabajo.get();
    QThread *hilo = QThread::create([destino, textos = std::move(textos)]() mutable {
#ifdef Q_OS_LINUX
        // Below the interface thread: frames keep coming while this runs.
        setpriority(PRIO_PROCESS, pid_t(syscall(SYS_gettid)), 10);
#endif
        ListaCanalesTv lista;
        lista.catalogo = canales::construirCatalogo(textos);
        lista.orden = canales::ordenAleatorio(lista.catalogo->size());
        textos = {};
        // Hand over on the interface thread; the awaiting task keeps the
        // shared state alive until then.
        QMetaObject::invokeMethod(&destino->hecho, [destino, lista = std::move(lista)]() mutable {
            destino->lista = std::move(lista);
            destino->hecho.complete();
        }, Qt::QueuedConnection);
    });
    // Nothing else owns the thread object, so it deletes itself once its function has returned.
    QObject::connect(hilo, &QThread::finished, hilo, &QObject::deleteLater);
    hilo->start();
    co_await trabajo->hecho.wait();
    co_return std::move(trabajo->lista);
}

} // namespace

TvScreenState::TvScreenState(QObject *parent) : QObject(parent), m_modelo(new CanalesTvModel(this))
{
    CanalesTvEnMemoria::install();
    // The sources changed: what the tab shows may be gone. Reload once the
    // change has settled, unless a load is already on its way.
    connect(CanalesTvEnMemoria::avisos(), &CanalesTvEnMemoria::vaciada, this, [this] {
        // m_cargando starts out true and iniciar() sets m_iniciada, so a screen that was not
        // started does not load by itself.
        if (!m_cargando && m_iniciada)
            cargarCanales();
    }, Qt::QueuedConnection);
}

TvScreenState::~TvScreenState() = default;

void TvScreenState::setDescargador(Descargador d) { descargador() = std::move(d); }

void TvScreenState::iniciar()
{
    m_iniciada = true;
    const ListaCanalesTv &enMemoria = CanalesTvEnMemoria::lista();
    if (!enMemoria.vacia()) {
        // This also clears m_cargando, which is true from construction.
        mostrar(enMemoria);
        return;
    }
    cargarCanales();
}

void TvScreenState::cargarCanales()
{
    // The task gets a QPointer instead of `this` because the screen may be destroyed while the
    // load runs.
    startDetached(cargar(QPointer<TvScreenState>(this)));
}

QCoro::Task<> TvScreenState::cargar(QPointer<TvScreenState> pantalla)
{
    if (!pantalla)
        co_return;
    pantalla->m_cargando = true;
    pantalla->m_error = false;
    pantalla->m_sinFuente = false;
    Q_EMIT pantalla->cambiado();
    try {
        const QStringList textos = co_await descargar();
        // No texts and an empty merged list are both thrown, so they end in the general catch
        // below with m_error set.
        if (textos.isEmpty())
            throw std::runtime_error("no playlists");
        ListaCanalesTv lista = co_await construirEnSegundoPlano(textos);
        if (lista.vacia())
            throw std::runtime_error("no channels");
        // Stored before the screen is tested: a finished load serves the next iniciar() even when
        // this screen is gone.
        CanalesTvEnMemoria::guardar(lista);
        if (pantalla)
            pantalla->mostrar(std::move(lista));
    } catch (const VextoNoSourcesException &) {
        if (!pantalla)
            co_return;
        // Having no source is a state of its own, not an error. The model is emptied so that
        // channels of a removed source leave the grid.
        pantalla->m_sinFuente = true;
        pantalla->m_cargando = false;
        pantalla->m_error = false;
        pantalla->m_modelo->reiniciar({}, {});
        Q_EMIT pantalla->cambiado();
    } catch (...) {
        if (!pantalla)
            co_return;
        // Other failures leave the model as it was, so channels shown before a failed reload stay
        // in it.
        pantalla->m_error = true;
        pantalla->m_cargando = false;
        pantalla->m_sinFuente = false;
        Q_EMIT pantalla->cambiado();
    }
}

void TvScreenState::mostrar(ListaCanalesTv lista)
{
    // Must run before the move below. Positions and list enter the model together and so stay
    // matched.
    std::vector<std::uint32_t> posiciones = canales::filtrar(lista, m_busqueda);
    m_modelo->reiniciar(std::move(lista), std::move(posiciones));
    m_cargando = false;
    m_error = false;
    m_sinFuente = false;
    Q_EMIT cambiado();
}

void TvScreenState::mezclarCanales()
{
    ListaCanalesTv lista = m_modelo->lista();
    if (!lista.catalogo)
        return;
    lista.orden = canales::ordenAleatorio(lista.catalogo->size());
    // Saving the new order makes the next iniciar() show it again.
    CanalesTvEnMemoria::guardar(lista);
    mostrar(std::move(lista));
}

void TvScreenState::filtrarCanales(const QString &texto)
{
    m_busqueda = texto;
    // Filters the model's full list, not the rows on show, so deleting letters brings channels
    // back.
    m_modelo->filtrar(canales::filtrar(m_modelo->lista(), texto));
    Q_EMIT cambiado();
}

QVariantMap TvScreenState::canal(int fila) const
{
    // A negative index means the row has no channel; the caller then gets an empty map.
    const long i = m_modelo->indice(fila);
    return i >= 0 ? canalAVariant(m_modelo->lista().catalogo->canal(size_t(i))) : QVariantMap{};
}

int TvScreenState::columnas(double ancho)
{
    // Limits are inclusive and tested from the largest down: 700 fails 900, passes 650 and gives 4
    // columns; 430 gives 3 and 429 gives 2.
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
        // Headers travel as a list of pairs, which keeps their order. The QVariant wrapper is
        // needed: appending a bare QVariantList would add its two strings as separate elements.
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

CanalTv canalDesdeVariant(const QVariantMap &mapa)
{
    // Inverse of canalAVariant(). A missing key reads as an empty string or list, so a partial map
    // still gives a channel.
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
            // An entry that is not exactly a pair is dropped, while its source is kept.
            if (par.size() == 2)
                fuente.headers.emplace_back(par[0].toString().toStdString(), par[1].toString().toStdString());
        }
        canal.fuentes.push_back(std::move(fuente));
    }
    return canal;
}

} // namespace vexto
