// Live-TV figures: playlist parse + merge throughput on the largest real
// playlist and on a generated set of 100 000 entries, the time of 100 000
// entries that all share one name, the memory the merged list keeps, and the
// longest frame of the channel screen while such a load runs, without and
// with a programme guide (2 000 channels x 7 days, gzip, downloaded from
// loopback, read and matched while the channels load). Prints
// "name value unit" lines. The guide's own figures are bench_guia's.

#include "almacen_guias.h"
#include "canales_tv.h"
#include "guia_bench.h"
#include "guia_tv_en_memoria.h"
#include "image_cache.h"
#include "loopback_server.h"
#include "process_memory.h"
#include "store.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <malloc.h>
#include <vector>

#include "tv_screen_state.h"

#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Vexto_CorePlugin)
Q_IMPORT_QML_PLUGIN(Vexto_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Vexto_SourcesPlugin)
Q_IMPORT_QML_PLUGIN(Vexto_PlaybackPlugin)
Q_IMPORT_QML_PLUGIN(Vexto_LiveTvPlugin)

using namespace vexto;

namespace {

struct Lcg
{
    std::uint64_t state = 0x2545F4914F6CDD1DULL;
    std::uint32_t next()
    {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return std::uint32_t(state >> 33);
    }
};

// Five playlists, 100 000 entries in all, shaped like public IPTV lists: most
// entries are distinct channels; about one in six repeats an address of an
// earlier list, one in eight the tvg-id of an earlier channel with another
// "@" suffix, one in twelve the name of an earlier channel without any id.
QStringList generarListas(int total)
{
    const char *const grupos[] = {"News", "Sports", "Movies", "Kids", "Music", "General", "Documentary"};
    const char *const sufijos[] = {"@SD", "@HD", "@Plus1", "", "@East"};
    const char *const extras[] = {"", "", " (720p)", " (1080p)", " [Geo-blocked]", " (480p) [Not 24/7]", ""};
    Lcg rng;
    const int listas = 5;
    QStringList out;
    int creado = 0;
    for (int l = 0; l < listas; ++l) {
        QString texto = QStringLiteral("#EXTM3U x-tvg-url=\"https://epg.example.org/guide.xml\"\n");
        const int n = total / listas;
        for (int i = 0; i < n; ++i, ++creado) {
            const std::uint32_t r = rng.next() % 48;
            int canal = creado;
            QString direccion;
            bool conId = true;
            if (creado > 1000 && r < 8) { // same address as an earlier entry
                canal = int(rng.next() % std::uint32_t(creado));
                direccion = QStringLiteral("https://cdn%1.example-tv.net/live/ch%2/index.m3u8").arg(canal % 17).arg(canal);
            } else if (creado > 1000 && r < 14) { // same id, other suffix
                canal = int(rng.next() % std::uint32_t(creado));
            } else if (creado > 1000 && r < 18) { // same name, no id
                canal = int(rng.next() % std::uint32_t(creado));
                conId = false;
            }
            if (direccion.isEmpty())
                direccion = QStringLiteral("https://edge%1.stream-host.example/hls/%2/%3/playlist.m3u8?token=%4")
                                .arg(rng.next() % 40)
                                .arg(canal)
                                .arg(creado)
                                .arg(rng.next(), 8, 16, QLatin1Char('0'));
            const QString id = conId ? QStringLiteral("Channel%1.%2%3")
                                           .arg(canal)
                                           .arg(canal % 3 ? "us" : "mx")
                                           .arg(sufijos[rng.next() % 5])
                                     : QString();
            texto += QStringLiteral("#EXTINF:-1 tvg-id=\"%1\" tvg-logo=\"https://i.imgur.example/%2.png\" "
                                    "group-title=\"%3\",Canal %4 Televisión%5\n")
                         .arg(id)
                         .arg(canal * 7919 % 100000, 6, 10, QLatin1Char('0'))
                         .arg(grupos[canal % 7])
                         .arg(canal)
                         .arg(extras[rng.next() % 7]);
            if (r == 47)
                texto += QStringLiteral("#EXTVLCOPT:http-user-agent=Mozilla/5.0 (Smart TV)\n");
            if (r == 46)
                direccion += QStringLiteral("|Referer=https%3A%2F%2Fexample.org%2F&User-Agent=VLC%2F3.0");
            texto += direccion + QLatin1Char('\n');
        }
        out << texto;
    }
    return out;
}

// One playlist of `total` entries without a display name (all "Canal en
// vivo"), each with its own address; nine in ten carry their own tvg-id, the
// rest none. Every entry lands under the same name key.
QStringList generarUnNombre(int total)
{
    QString texto = QStringLiteral("#EXTM3U\n");
    for (int i = 0; i < total; ++i) {
        if (i % 10 == 9)
            texto += QStringLiteral("#EXTINF:-1 tvg-logo=\"https://i.example/%1.png\",\n").arg(i);
        else
            texto += QStringLiteral("#EXTINF:-1 tvg-id=\"Live%1.example\",\n").arg(i);
        texto += QStringLiteral("https://live.example/hls/%1/index.m3u8\n").arg(i);
    }
    return {texto};
}

qint64 bytesUtf8(const QStringList &textos)
{
    qint64 n = 0;
    for (const QString &t : textos)
        n += t.toUtf8().size();
    return n;
}

// Best of several runs: the figure is the machine's throughput, not its noise.
double megabytesPorSegundo(const QStringList &textos, size_t *canales)
{
    const double mb = double(bytesUtf8(textos)) / 1e6;
    qint64 mejorNs = -1;
    for (int i = 0; i < 7; ++i) {
        QElapsedTimer t;
        t.start();
        CatalogoCanalesTvPtr catalogo = canales::construirCatalogo(textos);
        const qint64 ns = t.nsecsElapsed();
        *canales = catalogo->size();
        if (mejorNs < 0 || ns < mejorNs)
            mejorNs = ns;
    }
    return mb / (double(mejorNs) / 1e9);
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);

    QFile f(QStringLiteral(VEXTO_FIXTURES_DIR "/m3u/iptv-org_streams_all_2026-05.m3u"));
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "fixture missing\n");
        return 1;
    }
    const QStringList real{QString::fromUtf8(f.readAll())};
    size_t canales = 0;
    const double realMbs = megabytesPorSegundo(real, &canales);
    std::printf("m3u_parse_merge_fixture_15k_mb_per_s %.1f MB/s\n", realMbs);
    std::fprintf(stderr, "  fixture: %zu channels, %.2f MB\n", canales, double(bytesUtf8(real)) / 1e6);

    const QStringList generadas = generarListas(100000);
    const double genMbs = megabytesPorSegundo(generadas, &canales);
    std::printf("m3u_parse_merge_mb_per_s %.1f MB/s\n", genMbs);
    std::fprintf(stderr, "  generated: 100000 entries in 5 playlists, %zu merged channels, %.2f MB\n", canales,
                 double(bytesUtf8(generadas)) / 1e6);

    // Best of a few runs; a slow merge is measured once.
    const QStringList unNombre = generarUnNombre(100000);
    qint64 mejorUnNombreNs = -1;
    qint64 totalNs = 0;
    for (int i = 0; i < 5 && totalNs < 3'000'000'000LL; ++i) {
        QElapsedTimer t;
        t.start();
        CatalogoCanalesTvPtr catalogo = canales::construirCatalogo(unNombre);
        const qint64 ns = t.nsecsElapsed();
        canales = catalogo->size();
        totalNs += ns;
        if (mejorUnNombreNs < 0 || ns < mejorUnNombreNs)
            mejorUnNombreNs = ns;
    }
    std::printf("m3u_parse_merge_100k_one_name_s %.3f s\n", double(mejorUnNombreNs) / 1e9);
    std::fprintf(stderr, "  one name: 100000 entries, %zu merged channels, %.2f MB\n", canales,
                 double(bytesUtf8(unNombre)) / 1e6);

    // Memory the merged list keeps: RSS with the list minus RSS without it.
    malloc_trim(0);
    const qint64 antes = residentKb(QCoreApplication::applicationPid());
    ListaCanalesTv lista;
    lista.catalogo = canales::construirCatalogo(generadas);
    lista.orden = canales::ordenAleatorio(lista.catalogo->size());
    malloc_trim(0);
    const qint64 despues = residentKb(QCoreApplication::applicationPid());
    std::printf("livetv_rss_100k_mb %.1f MB\n", double(despues - antes) / 1024.0);
    std::fprintf(stderr, "  %zu channels kept\n", lista.orden.size());
    lista = {};

    // The channel screen while a 100 000-entry load runs: the longest gap
    // between two frames from the start of the load to the grid shown.
    if (argc > 1 && QByteArray(argv[1]) == "--sin-pantalla")
        return 0;
    // The tab reads the profile's favourites: from a store of its own.
    QTemporaryDir datos;
    KeyValueStore::openAt(datos.filePath(QStringLiteral("vexto-store.sqlite3")));
    const auto medirPantalla = [](const QStringList &listas, const std::function<bool(QQuickWindow *)> &listo,
                                  qint64 *msCarga) -> double {
        TvScreenState::setDescargador([listas]() -> QCoro::Task<QStringList> { co_return listas; });
        CanalesTvEnMemoria::vaciar();
        QQmlApplicationEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        engine.addImageProvider(QLatin1String(RemoteImageProvider::providerId), new RemoteImageProvider());
        engine.loadData(R"(
            import QtQuick
            import QtQuick.Window
            import Vexto.LiveTv
            Window {
                width: 1280; height: 800; visible: true
                TvScreen { anchors.fill: parent }
            }
        )");
        if (engine.rootObjects().isEmpty()) {
            std::fprintf(stderr, "screen did not load\n");
            return -1;
        }
        auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
        QElapsedTimer reloj;
        reloj.start();
        qint64 ultimo = -1;
        qint64 peor = 0;
        QObject::connect(window, &QQuickWindow::frameSwapped, [&] {
            const qint64 ahora = reloj.nsecsElapsed();
            if (ultimo >= 0) {
                peor = std::max(peor, ahora - ultimo);
                if (ahora - ultimo > 30'000'000)
                    std::fprintf(stderr, "  frame of %.1f ms at %.0f ms, %s\n", double(ahora - ultimo) / 1e6,
                                 double(ahora) / 1e6, CanalesTvEnMemoria::lista().vacia() ? "loading" : "loaded");
            }
            ultimo = ahora;
        });
        // Keep frames coming while the load runs.
        QTimer animador;
        QObject::connect(&animador, &QTimer::timeout, window, &QQuickWindow::update);
        animador.start(4);
        QElapsedTimer espera;
        espera.start();
        while (!listo(window) && espera.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        *msCarga = espera.elapsed();
        // A few more frames with the grid drawn.
        const qint64 fin = espera.elapsed() + 500;
        while (espera.elapsed() < fin)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return double(peor) / 1e6;
    };

    qint64 msCarga = 0;
    // No guide here (the generated playlists name one on the internet).
    TvScreenState::setCargadorGuia([](QStringList) -> QCoro::Task<GuiaProgramasPtr> { co_return GuiaProgramasPtr(); });
    const double sinGuia =
        medirPantalla(generadas, [](QQuickWindow *) { return !CanalesTvEnMemoria::lista().vacia(); }, &msCarga);
    if (sinGuia < 0)
        return 1;
    std::printf("livetv_longest_frame_ms %.1f ms\n", sinGuia);
    std::fprintf(stderr, "  load + grid in %lld ms, %zu channels\n", msCarga, CanalesTvEnMemoria::lista().orden.size());

    // The same with a guide: its 2 000 channels are in the playlists too, and
    // it is downloaded, read, stored and matched while they load.
    const qint64 ahoraS = QDateTime::currentSecsSinceEpoch();
    constexpr int kCanalesGuia = 2000;
    const QByteArray guiaGz = test::gzip(
        QByteArray::fromStdString(bench_guia::construirGuia(ahoraS - 3600, kCanalesGuia, 7, false, nullptr)));
    test::LoopbackServer servidor;
    servidor.http().Get("/guia.xml.gz", [&guiaGz](const httplib::Request &, httplib::Response &res) {
        res.set_content(guiaGz.constData(), size_t(guiaGz.size()), "application/octet-stream");
    });
    if (!servidor.start()) {
        std::fprintf(stderr, "guide server did not start\n");
        return 1;
    }
    const QString direccionGuia = servidor.url(QStringLiteral("/guia.xml.gz")).toString();
    QString conGuia = QStringLiteral("#EXTM3U x-tvg-url=\"%1\"\n").arg(direccionGuia);
    for (int c = 0; c < kCanalesGuia; ++c)
        conGuia += QStringLiteral("#EXTINF:-1 tvg-id=\"Canal%1.es@HD\",Canal %1 (720p)\nhttps://tv.example/%1.m3u8\n").arg(c);
    QStringList listasConGuia = generadas;
    listasConGuia.prepend(conGuia);
    QTemporaryDir carpeta;
    AlmacenGuias almacen(carpeta.path());
    // Only the loopback guide: the generated playlists name one on the internet.
    AlmacenGuias *const store = &almacen;
    TvScreenState::setCargadorGuia([store, direccionGuia](QStringList) -> QCoro::Task<GuiaProgramasPtr> {
        auto lectura = store->cargar(QStringList{direccionGuia}, QStringLiteral("es"));
        co_return co_await std::move(lectura);
    });
    const double conGuiaMs = medirPantalla(
        listasConGuia,
        [](QQuickWindow *w) {
            auto *estado = w->findChild<TvScreenState *>();
            return !CanalesTvEnMemoria::lista().vacia() && estado && estado->guia()->disponible();
        },
        &msCarga);
    std::printf("livetv_longest_frame_with_guide_ms %.1f ms\n", conGuiaMs);
    const GuiaProgramasPtr g = GuiaTvEnMemoria::guia();
    std::fprintf(stderr, "  load + grid + guide in %lld ms, %zu channels, guide of %zu channels and %zu programmes (%.1f MB gzip)\n",
                 msCarga, CanalesTvEnMemoria::lista().orden.size(), g ? g->totalCanales() : 0,
                 g ? g->totalProgramas() : 0, double(guiaGz.size()) / 1e6);
    TvScreenState::setCargadorGuia({});
    servidor.stop();
    return 0;
}
