// Live TV against the service double, as the running program meets it: the
// account's playlists downloaded, merged and searched, with the guides they
// and the source name on the cards; a channel whose first
// address is dead played from its second with the real libmpv; a channel's
// headers reaching only its own requests; removing the source empties the tab.

#include "auth_service.h"
#include "canales_tv.h"
#include "demo_server.h"
#include "language.h"
#include "log.h"
#include "modelo_guia.h"
#include "mpv_engine.h"
#include "reproductor_tv_screen_state.h"
#include "secrets.h"
#include "service_sources.h"
#include "settings.h"
#include "source_service.h"
#include "store.h"
#include "tareas.h"
#include "tv_screen_state.h"

#include <QMutex>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace vexto;
using namespace vexto::pruebas;

namespace {

// One request as the double's stream listener saw it. It is recorded by the server's threads and
// read by the test's, so the list of them is shared between threads.
struct Pedido
{
    std::string ruta;
    std::string query;
    std::string agente;
};

QMutex &mutexPedidos()
{
    static QMutex m;
    return m;
}
// Gives out the list without locking it; the caller must hold mutexPedidos() for as long as it
// uses the reference.
QList<Pedido> &pedidos()
{
    static QList<Pedido> p;
    return p;
}
// Returns copies of the requests whose path or query contains `parte`, so callers can go through
// them while the server goes on recording. It takes the mutex itself, and that mutex is not
// recursive: calling this with the lock held would deadlock.
QList<Pedido> pedidosCon(const std::string &parte)
{
    QMutexLocker lock(&mutexPedidos());
    QList<Pedido> out;
    for (const Pedido &p : std::as_const(pedidos()))
        if (p.ruta.find(parte) != std::string::npos || p.query.find(parte) != std::string::npos)
            out << p;
    return out;
}

// The channel whose name holds `nombre`, as the player receives it.
QVariantMap canalLlamado(TvScreenState &estado, const QString &nombre)
{
    // Goes through the tab's own search and takes the first match, so `nombre` must be specific
    // enough to put the wanted channel first. The filter is emptied afterwards, which also drops
    // one the caller had set.
    estado.filtrarCanales(nombre);
    const QVariantMap canal = estado.canal(0);
    estado.filtrarCanales(QString());
    return canal;
}

// What the guide has on now on the card of the channel whose name holds `nombre`.
QString programaDe(TvScreenState &estado, const QString &nombre)
{
    estado.filtrarCanales(nombre);
    const QString titulo =
        estado.guia()->ahoraYSiguiente(0).value(QStringLiteral("ahora")).toMap().value(QStringLiteral("titulo")).toString();
    estado.filtrarCanales(QString());
    return titulo;
}

QStringList direcciones(const QVariantMap &canal)
{
    QStringList out;
    for (const QVariant &f : canal.value(QStringLiteral("fuentes")).toList())
        out << f.toMap().value(QStringLiteral("url")).toString();
    return out;
}

} // namespace

class TstLiveTvWithDouble : public QObject
{
    Q_OBJECT

    std::unique_ptr<demo::DemoServer> m_server;
    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase()
    {
        // The program's guide cache, for this run only.
        qputenv("XDG_CACHE_HOME", m_dir.filePath(QStringLiteral("cache")).toUtf8());
        demo::Options o;
        o.freePorts = true;
        o.makeMedia = !QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty();
        m_server = std::make_unique<demo::DemoServer>(o);
        m_server->listener(demo::Listener::Stream).set_logger([](const httplib::Request &req, const httplib::Response &) {
            QMutexLocker lock(&mutexPedidos());
            std::string query;
            for (const auto &[k, v] : req.params)
                query += k + "=" + v + "&";
            pedidos().append({req.path, query, req.get_header_value("User-Agent")});
        });
        QVERIFY2(m_server->start(), m_server->errorString().c_str());
        KeyValueStore::openAt(m_dir.filePath(QStringLiteral("vexto-store.sqlite3")));
        SecretStore::useFileBackendAt(m_dir.path());
        Settings::current().webOrigin = QString::fromStdString(m_server->webOrigin());
        Settings::current().webHostWww = QStringLiteral("www.127.0.0.1");
        Settings::current().streamHost = QString::fromStdString(m_server->streamHost());
        IdiomaVexto::establecer(QStringLiteral("es"));
        VextoSourceService::install();
        CanalesTvEnMemoria::vaciar();

        const QVariantMap sesion = resultado(VextoAuthService::iniciarSesion(QString::fromLatin1(demo::kDemoEmail),
                                                                             QString::fromLatin1(demo::kDemoPassword)));
        QVERIFY(sesion.value(QStringLiteral("autenticado")).toBool());
        const demo::SourceAddresses d = demo::sourceAddresses(*m_server);
        const VextoUserSource s =
            resultado(VextoSourceService::validateSource({}, {}, QString::fromStdString(d.addon), true));
        esperar(VextoSourceService::saveSource(s));
        QString error;
        QVERIFY2(MediaEngine::ensureInitialized(&error), qPrintable(error));
    }

    void cleanupTestCase()
    {
        VextoSourceService::disconnect();
        VextoAuthService::desconectarFuentes() = {};
        m_server.reset();
        SecretStore::useAutomaticBackend();
        Settings::reset();
    }

    void canalesFusionadosDeLasListasDeLaCuenta()
    {
        TvScreenState estado;
        estado.iniciar();
        QTRY_VERIFY_WITH_TIMEOUT(!estado.cargando(), 20000);
        QVERIFY(!estado.error() && !estado.sinFuente());
        const QString media = QString::fromStdString(m_server->mediaBase());

        // Same tvg-id with another suffix, from the Base64 list and the one with a BOM.
        const QVariantMap noticias = canalLlamado(estado, QStringLiteral("vexto noticias"));
        QCOMPARE(noticias.value(QStringLiteral("nombre")).toString(), QStringLiteral("Vexto Noticias"));
        const QStringList deNoticias = direcciones(noticias);
        QCOMPARE(deNoticias.size(), 3);
        QVERIFY(deNoticias[2].endsWith(QStringLiteral("?ch=noticias-mundo")));
        // The #EXTHTTP headers belong to that address only.
        const QVariantList fuentes = noticias.value(QStringLiteral("fuentes")).toList();
        QCOMPARE(fuentes[0].toMap().value(QStringLiteral("headers")).toList().size(), 0);
        QCOMPARE(fuentes[2].toMap().value(QStringLiteral("headers")).toList(),
                 (QVariantList{QVariant(QVariantList{"User-Agent", "VextoHttp/1.0"}),
                               QVariant(QVariantList{"Referer", QString::fromStdString(m_server->webOrigin()) + "/mundo"})}));
        // Same name without ids.
        QCOMPARE(direcciones(canalLlamado(estado, QStringLiteral("viajes"))).size(), 2);
        // A dead first address, and one that buffers forever.
        QVERIFY(direcciones(canalLlamado(estado, QStringLiteral("faro")))[0].startsWith(media + "dead.mp4"));
        QVERIFY(direcciones(canalLlamado(estado, QStringLiteral("eterno")))[0].startsWith(media + "stallafter.mp4"));
        // rtmp is not offered.
        estado.filtrarCanales(QStringLiteral("radio vieja"));
        QCOMPARE(estado.totalFiltrados(), 0);

        // The guides: the main playlist's by tvg-id, the gzip one, the one
        // that knows its channels by name, and the account's own (with the
        // session), each with something on air now.
        QTRY_VERIFY_WITH_TIMEOUT(estado.guia()->disponible(), 20000);
        for (const char *canal : {"vexto noticias", "cocina abierta", "viajes", "mundo directo", "canal eterno"})
            QVERIFY2(!programaDe(estado, QString::fromUtf8(canal)).isEmpty(), canal);
    }

    void primeraSenalMuertaReproduceLaSegunda()
    {
        if (!m_server->hasMedia())
            QSKIP("the double has no media (ffmpeg missing?)");
        MediaEngine::setFactory([](QObject *padre) { return new MpvEngine(MpvEngine::Options{false, false}, padre); });
        TvScreenState lista;
        lista.iniciar();
        QTRY_VERIFY_WITH_TIMEOUT(!lista.cargando(), 20000);

        {
            // Forgets the requests of earlier steps, so what is found below comes from playback.
            // The block frees the mutex before playing starts; otherwise the logger would wait for
            // it, and so would pedidosCon().
            QMutexLocker lock(&mutexPedidos());
            pedidos().clear();
        }
        ReproductorTvScreenState faro;
        faro.setCanal(canalDesdeVariant(canalLlamado(lista, QStringLiteral("canal faro"))));
        QCOMPARE(faro.totalFuentes(), 2);
        faro.iniciar();
        // The limit has to cover both giving up on the dead address and starting the second one.
        QTRY_VERIFY_WITH_TIMEOUT(faro.listo(), 25000);
        // Indexes start at 0, so 1 is the second address.
        QCOMPARE(faro.indiceFuente(), 1);
        QVERIFY(!pedidosCon("ch=faro").isEmpty());

        // A channel with its own user agent: every request of its stream
        // carries it, and nothing of the other channel's does.
        ReproductorTvScreenState deportes;
        deportes.setCanal(canalDesdeVariant(canalLlamado(lista, QStringLiteral("deportes sur"))));
        deportes.iniciar();
        QTRY_VERIFY_WITH_TIMEOUT(deportes.listo(), 25000);
        // The double records requests on its own threads, so one may show up slightly after the
        // player is ready. Waiting for a segment lets the check below see more than the playlist.
        QTRY_VERIFY_WITH_TIMEOUT(!pedidosCon("seg0").isEmpty(), 10000);
        const QList<Pedido> suyos = pedidosCon("ch=deportes");
        // With no requests the loop below would pass without checking anything.
        QVERIFY(!suyos.isEmpty());
        for (const Pedido &p : suyos)
            QCOMPARE(QString::fromStdString(p.agente), QStringLiteral("VextoTV/2.0"));
        for (const Pedido &p : pedidosCon("ch=faro"))
            QVERIFY2(p.agente != "VextoTV/2.0", p.query.c_str());
        // The factory is process-wide, so it is put back for the tests that follow.
        MediaEngine::setFactory({});
    }

    void quitarLaFuenteVaciaLaPestana()
    {
        TvScreenState estado;
        estado.iniciar();
        QTRY_VERIFY_WITH_TIMEOUT(!estado.cargando(), 20000);
        // Makes sure that there were channels to lose; otherwise the zero expected later would
        // prove nothing.
        QVERIFY(estado.totalFiltrados() > 0);
        const QList<VextoUserSource> fuentes = resultado(VextoSourceService::listSources());
        QCOMPARE(fuentes.size(), 1);
        esperar(VextoSourceService::deleteSource(fuentes[0].id));
        // Checked without waiting: the shared list in memory must already be empty when the
        // deletion finishes.
        QVERIFY(CanalesTvEnMemoria::lista().vacia());
        // The tab on screen follows: it loads again and finds no source.
        QTRY_VERIFY_WITH_TIMEOUT(estado.sinFuente(), 20000);
        QCOMPARE(estado.totalFiltrados(), 0);

        // A tab opened afterwards must find no source either, which shows that no old list is left
        // for it to pick up.
        TvScreenState otra;
        otra.iniciar();
        QTRY_VERIFY_WITH_TIMEOUT(!otra.cargando(), 20000);
        QVERIFY(otra.sinFuente());
        QCOMPARE(otra.totalFiltrados(), 0);
    }
};

QTEST_MAIN(TstLiveTvWithDouble)
#include "tst_livetv_with_double.moc"
