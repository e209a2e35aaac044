// Home catalogue figures against the service double with 150 ms of latency
// on every request:
//   home_load_rows_0_6        start of the movie load -> rows 0..6 published
//   home_load_client_share    last first-page answer -> rows 0..6 published,
//                             less the time spent waiting for further pages
//   rss_home_with_posters     resident memory of the running program on the
//                             home page, posters shown
//   rss_empty_window          resident memory of an empty Qt Quick window
//                             (vexto-empty-window), measured the same way
//   rss_home_with_posters_minus_empty_window
//                             the program's own share of the first
// Medians of interleaved launches. Needs a display for the memory figures
// (scripts/bench runs it under Xvfb).

#include "app_identity.h"
#include "auth_service.h"
#include "catalog_state.h"
#include "demo_server.h"
#include "language.h"
#include "service_backend.h"
#include "settings.h"
#include "tareas.h"

#include "process_memory.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace vexto;

namespace {

template <typename T>
T mediana(QList<T> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Resident memory of a program a settled while after it printed `senal`:
// the program once the home page's rows are published and their posters in,
// the empty window after its first frame.
qint64 memoriaAsentada(const QString &programa, const QByteArray &senal)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(programa, {});
    if (!p.waitForStarted(5000))
        return -1;
    QByteArray salida;
    QElapsedTimer reloj;
    reloj.start();
    bool publicadas = false;
    while (reloj.elapsed() < 60000 && p.state() == QProcess::Running && !publicadas) {
        p.waitForReadyRead(200);
        salida += p.readAllStandardError();
        publicadas = salida.contains(senal);
    }
    if (!publicadas) {
        std::fprintf(stderr, "bench_catalog: %s did not get to \"%s\"; it said:\n%s\n", qPrintable(programa),
                     senal.constData(), salida.constData());
        p.kill();
        p.waitForFinished();
        return -1;
    }
    // Let the visible posters arrive and decode; the same wait for both.
    QElapsedTimer espera;
    espera.start();
    while (espera.elapsed() < 6000)
        p.waitForReadyRead(200);
    const qint64 rss = residentKb(p.processId());
    p.terminate();
    if (!p.waitForFinished(5000))
        p.kill();
    return rss;
}

} // namespace

int main(int argc, char *argv[])
{
    // The program and this bench share one throwaway data directory.
    QTemporaryDir datos;
    for (const char *v : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        qputenv(v, QDir(datos.path()).filePath(QString::fromLatin1(v)).toUtf8());
    setApplicationIdentity();
    QCoreApplication app(argc, argv);

    demo::DemoServer doble(demo::Options{.freePorts = false, .makeMedia = false});
    if (!doble.start()) {
        std::fprintf(stderr, "bench_catalog: the service double could not start (%s); stop scripts/run first\n",
                     doble.errorString().c_str());
        return 1;
    }
    doble.knobs().setLatency(std::chrono::milliseconds(150));
    IdiomaVexto::establecer(QStringLiteral("es"));

    QList<qint64> totales, propias;
    for (int i = 0; i < 5; ++i) {
        CatalogoGridStateRD estado;
        pruebas::esperar(estado.cargarCatalogoTMDB());
        const auto &m = estado.medicionPeliculas();
        if (m.filasIniciales <= 0 || estado.filasPeliculas()[0].isEmpty()) {
            std::fprintf(stderr, "bench_catalog: the movie rows did not load\n");
            return 1;
        }
        totales << m.filasIniciales;
        propias << m.filasIniciales - m.primerasPaginas - m.esperaPaginas;
    }
    std::printf("home_load_rows_0_6_at_150ms_median %lld ms\n", mediana(totales));
    std::printf("home_load_client_share_median %lld ms\n", mediana(propias));
    std::fflush(stdout);

    // Sign in here so that the program starts on the home page.
    const QVariantMap sesion = pruebas::resultado(VextoAuthService::iniciarSesion(
        QString::fromLatin1(demo::kDemoEmail), QString::fromLatin1(demo::kDemoPassword)));
    if (!sesion.value(QStringLiteral("autenticado")).toBool()) {
        std::fprintf(stderr, "bench_catalog: sign-in with the double failed\n");
        return 1;
    }
    doble.knobs().setLatency(std::chrono::milliseconds(0));
    const QDir aqui(app.applicationDirPath());
    QList<qint64> programa, vacia;
    for (int i = 0; i < 3; ++i) {
        const qint64 p = memoriaAsentada(aqui.filePath(QStringLiteral("../vexto-dazir")), "filas 0-6 publicadas");
        const qint64 v = memoriaAsentada(aqui.filePath(QStringLiteral("vexto-empty-window")), "[EMPTY WINDOW] first frame");
        if (p < 0 || v < 0)
            return 1;
        programa << p;
        vacia << v;
    }
    const qint64 rss = mediana(programa), rssVacia = mediana(vacia);
    std::printf("rss_home_with_posters %.1f MB\n", rss / 1024.0);
    std::printf("rss_empty_window %.1f MB\n", rssVacia / 1024.0);
    std::printf("rss_home_with_posters_minus_empty_window %.1f MB\n", (rss - rssVacia) / 1024.0);
    return 0;
}
