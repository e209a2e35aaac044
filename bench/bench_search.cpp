// Search tab figure against the service double with 150 ms of latency on
// every request, in a real window:
//   search_keystroke_to_results_ms   last keystroke of a typed title -> the
//                                    first frame that shows its results
//                                    (median of several titles); the bar is
//                                    350 (debounce) + 150 (network) + 50 ms.
//   search_request_round_trip_at_150ms_ms   one search request alone (median)
// Needs a display (scripts/bench runs it under Xvfb).

#include "app_identity.h"
#include "demo_server.h"
#include "event_wait.h"
#include "image_cache.h"
#include "language.h"
#include "search_screen_state.h"
#include "settings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <atomic>
#include <cstdio>

// Starts the service double in this process, points the TMDB addresses in Settings at it and loads
// the search tab in a QQuickView. Once the discovery rows are in, it times bare search requests,
// then types each title as key events and times the last key against a swapped frame. One clock
// per title is read by the typing loop and by handlers on the state object and the window, which
// pass their progress on through atomics. A failed step returns 1 before any figure reaches
// standard output.
Q_IMPORT_QML_PLUGIN(Vexto_CorePlugin)
Q_IMPORT_QML_PLUGIN(Vexto_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Vexto_ProfilesPlugin)
Q_IMPORT_QML_PLUGIN(Vexto_SourcesPlugin)
Q_IMPORT_QML_PLUGIN(Vexto_CatalogPlugin)
Q_IMPORT_QML_PLUGIN(Vexto_SearchPlugin)

using namespace vexto;

namespace {

// Takes the list by value, so sorting leaves the caller's order alone. The list must not be empty;
// seven times give index 3, the fourth smallest.
qint64 mediana(QList<qint64> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    // Declared first, so the folder is removed last, after the window and application that may use
    // it. The variables are set before the application exists, so paths resolved later land inside
    // it.
    QTemporaryDir datos;
    for (const char *v : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        qputenv(v, QDir(datos.path()).filePath(QString::fromLatin1(v)).toUtf8());
    setApplicationIdentity();
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));

    demo::DemoServer doble(demo::Options{.freePorts = true, .makeMedia = false});
    if (!doble.start()) {
        std::fprintf(stderr, "bench_search: the service double could not start (%s)\n", doble.errorString().c_str());
        return 1;
    }
    Settings::current().tmdbApiBase = QString::fromStdString(doble.tmdbApiBase());
    Settings::current().tmdbImageBase = QString::fromStdString(doble.tmdbImageBase());
    // Set before the tab loads, so the discovery requests are delayed too.
    doble.knobs().setLatency(std::chrono::milliseconds(150));
    IdiomaVexto::establecer(QStringLiteral("es"));

    QQuickView vista;
    vista.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    // The engine takes ownership of the provider, so it is not deleted here.
    vista.engine()->addImageProvider(QStringLiteral("remote"), new RemoteImageProvider());
    vista.setResizeMode(QQuickView::SizeRootObjectToView);
    vista.resize(1400, 900);
    vista.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Vexto/Search/SearchScreenTab.qml")));
    if (vista.status() != QQuickView::Ready) {
        std::fprintf(stderr, "bench_search: the search tab did not load\n");
        return 1;
    }
    vista.show();
    vista.requestActivate();
    QQuickItem *raiz = vista.rootObject();
    auto *estado = qobject_cast<SearchScreenState *>(raiz->property("estado").value<QObject *>());
    // The null test comes first and short-circuits, so the lambdas never dereference a missing
    // state object.
    if (!estado || !esperarHasta([&] { return !estado->cargandoDescubrimiento(); }, 20000)
        || !estado->errorDescubrimiento().isEmpty()) {
        std::fprintf(stderr, "bench_search: the discovery rows did not load\n");
        return 1;
    }
    esperar(500);
    // One search request alone: the network's share of the figure below.
    QList<qint64> idas;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer reloj;
        reloj.start();
        // Calls the static request directly, so neither typing nor drawing enters this time.
        auto tarea = SearchScreenState::obtenerListado(QUrl(
            Settings::current().tmdbApiBase
            + QStringLiteral("/search/multi?api_key=k&language=es-ES&include_adult=false&query=faro&page=1")));
        esperarHasta([&] { return tarea.isReady(); }, 5000);
        idas << reloj.elapsed();
    }

    // Titles of the double's catalogue, typed one key at a time.
    const QStringList titulos{QStringLiteral("faro"),   QStringLiteral("polar"), QStringLiteral("nandu"),
                              QStringLiteral("cristal"), QStringLiteral("glass"), QStringLiteral("estacion"),
                              QStringLiteral("lighthouse")};
    QList<qint64> tiempos;
    for (const QString &titulo : titulos) {
        // Empties the field left by the previous title, then gives it focus so the key events
        // reach it. The 400 ms pause outlasts the 350 ms debounce.
        QMetaObject::invokeMethod(raiz, "limpiar");
        QMetaObject::invokeMethod(raiz, "enfocarCampo");
        esperar(400);

        QElapsedTimer reloj;
        // Stays -1 until the last key, so results arriving for a mere prefix are not counted.
        qint64 ultimaTecla = -1;
        // Written on the interface thread, read on the render thread while the
        // interface thread is blocked in the scene's synchronisation.
        std::atomic<qint64> resultados{-1}, dibujados{-1};
        std::atomic<bool> sincronizado{false};
        auto conexionResultados = QObject::connect(estado, &SearchScreenState::cambiado, estado, [&] {
            // The signal carries no detail, so the state itself is checked; only the first match
            // is kept.
            if (resultados < 0 && ultimaTecla >= 0 && !estado->buscando() && estado->resultados()->rowCount() > 0)
                resultados = reloj.elapsed();
        });
        // The results are on screen at the end of the first frame whose scene
        // was synchronised after they arrived.
        auto conexionSincronia = QObject::connect(&vista, &QQuickWindow::afterSynchronizing, &vista, [&] {
            if (resultados >= 0)
                sincronizado = true;
        }, Qt::DirectConnection);
        // Direct, because a queued call would read the clock late, when the interface thread got
        // to it. A frame synchronised before the results but swapped after them does not count.
        auto conexionFotograma = QObject::connect(&vista, &QQuickWindow::frameSwapped, &vista, [&] {
            if (sincronizado && dibujados < 0)
                dibujados = reloj.elapsed();
        }, Qt::DirectConnection);
        reloj.start();
        for (qsizetype i = 0; i < titulo.size(); ++i) {
            // Read before the key is sent, so handling that key is part of the figure.
            if (i == titulo.size() - 1)
                ultimaTecla = reloj.elapsed();
            QTest::keyClick(&vista, titulo.at(i).toLatin1());
            // Shorter than the debounce, so typing runs on as one query; no pause follows the last
            // key.
            if (i + 1 < titulo.size())
                esperar(70);
        }
        const bool listo = esperarHasta([&] { return dibujados >= 0; }, 10000);
        // The handlers hold references to this round's locals, so they are disconnected before the
        // round ends.
        QObject::disconnect(conexionResultados);
        QObject::disconnect(conexionFotograma);
        QObject::disconnect(conexionSincronia);
        // Comparing the query catches lost keys, which would otherwise time a different search.
        if (!listo || estado->consulta() != titulo) {
            std::fprintf(stderr, "bench_search: no results drawn for \"%s\" (query \"%s\", message \"%s\")\n",
                         qPrintable(titulo), qPrintable(estado->consulta()), qPrintable(estado->mensajeResultados()));
            return 1;
        }
        // With the last key at 210 ms and the frame at 750 ms, this adds 540, just under the 550
        // ms bar.
        tiempos << dibujados.load() - ultimaTecla;
        std::fprintf(stderr, "bench_search: \"%s\" results applied at +%lld ms, drawn at +%lld ms\n",
                     qPrintable(titulo), resultados.load() - ultimaTecla, dibujados.load() - ultimaTecla);
    }
    std::printf("search_request_round_trip_at_150ms_ms %lld ms\n", mediana(idas));
    std::printf("search_keystroke_to_results_ms %lld ms\n", mediana(tiempos));
    std::printf("search_keystroke_to_results_max_ms %lld ms\n", *std::max_element(tiempos.begin(), tiempos.end()));
    return 0;
}
