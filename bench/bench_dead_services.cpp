// Frame times while every outside service is broken: the walk of the dead
// services test (every screen that talks to a service, opened at once) in a
// real window, once per way of failing, until each screen has settled.
//   dead_services_max_frame_gap_ms       longest time between two frames
//                                        (something always animates, so a
//                                        long gap is a blocked interface thread)
//   dead_services_max_frame_gap_<mode>_ms  the same for one way of failing
//   dead_services_max_ui_stall_<mode>_ms longest lateness of a 5 ms timer on the
//                                        interface thread: time it spent on one
//                                        piece of work or waiting for the render
//                                        thread to take a frame
//   dead_services_max_ui_work_<mode>_ms  most CPU time the interface thread used
//                                        between two ticks of that timer: its own
//                                        longest piece of work, waits excluded
// The bar: no frame gap above 100 ms. Needs a display (scripts/bench runs it under Xvfb).
// The double runs in a child process at the lowest priority, as the services
// would on other machines: its own work (garbling 8 MB answers) shares no
// allocator or address-space lock and no CPU time with the program's threads.

#include "recorrido_caido.h"

#include "app_identity.h"
#include "event_wait.h"
#include "arranque.h"
#include "image_cache.h"
#include "language.h"
#include "secrets.h"
#include "store.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickStyle>
#include <QTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cstdio>

#include <ctime>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "modulos_qml.h"

using namespace vexto;
using namespace vexto::pruebas;

namespace {

using Puertos = std::array<int, std::size(demo::kListeners)>;

// Forks the double off before this process has any thread. The child answers
// until the parent goes away (its end of the pipe closes); the parent gets
// the listeners' ports, or nullopt.
std::optional<Puertos> arrancarDobleAparte()
{
    int puertos[2], vida[2];
    if (pipe(puertos) != 0 || pipe(vida) != 0)
        return std::nullopt;
    const pid_t hijo = fork();
    if (hijo < 0)
        return std::nullopt;
    if (hijo == 0) {
        close(puertos[0]);
        close(vida[1]);
        setpriority(PRIO_PROCESS, 0, 19);
        demo::DemoServer doble(demo::Options{.freePorts = true, .makeMedia = false});
        Puertos p{};
        if (doble.start())
            for (size_t i = 0; i < p.size(); ++i)
                p[i] = doble.port(demo::kListeners[i]);
        else
            std::fprintf(stderr, "bench_dead_services: the service double could not start (%s)\n",
                         doble.errorString().c_str());
        if (write(puertos[1], p.data(), sizeof p) != ssize_t(sizeof p))
            _exit(1);
        close(puertos[1]);
        char c;
        while (read(vida[0], &c, 1) > 0) {
        }
        doble.stop();
        _exit(0);
    }
    close(puertos[1]);
    close(vida[0]);  // vida[1] stays open, unused, until this process ends
    Puertos p{};
    const bool leido = read(puertos[0], p.data(), sizeof p) == ssize_t(sizeof p);
    close(puertos[0]);
    if (!leido || p[0] == 0)
        return std::nullopt;
    return p;
}

// The knobs of the double in the child: a local set, sent whole.
bool enviarPerillas(const demo::DemoServer &doble, const demo::Knobs &perillas)
{
    nlohmann::ordered_json cambio = perillas.toJson();
    cambio["reset"] = true;
    httplib::Client cliente(doble.webOrigin());
    const auto r = cliente.Post("/__demo/knobs", cambio.dump(), "application/json");
    return r && r->status == 200;
}

} // namespace

int main(int argc, char *argv[])
{
    const std::optional<Puertos> puertos = arrancarDobleAparte();
    if (!puertos) {
        std::fprintf(stderr, "bench_dead_services: the service double could not start\n");
        return 1;
    }
    QTemporaryDir datos;
    for (const char *v : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        qputenv(v, QDir(datos.path()).filePath(QString::fromLatin1(v)).toUtf8());
    setApplicationIdentity();
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    KeyValueStore::openAt(QDir(datos.path()).filePath(QStringLiteral("vexto-store.sqlite3")));
    SecretStore::useFileBackendAt(datos.path());
    IdiomaVexto::establecer(QStringLiteral("es"));

    // Describes the double of the child; never started here.
    const demo::DemoServer doble(demo::Options{.makeMedia = false, .ports = *puertos});
    apuntarAlDoble(doble);
    QString error;
    instalarCargadoresPerfil();
    VextoSourceService::install();
    if (!iniciarSesionEnDoble(doble)) {
        std::fprintf(stderr, "bench_dead_services: could not sign in to the double\n");
        return 1;
    }

    QQuickView vista;
    vista.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    vista.engine()->addImageProvider(QStringLiteral("remote"), new RemoteImageProvider());
    vista.setResizeMode(QQuickView::SizeRootObjectToView);
    vista.resize(1400, 900);
    // Something always moves, so that frames keep coming while nothing else does.
    vista.setSource(QUrl(QStringLiteral(
        "data:text/plain,import QtQuick; Item { Rectangle { z: 1000; width: 8; height: 8; color: 'red';"
        " RotationAnimation on rotation { from: 0; to: 360; duration: 1000; loops: Animation.Infinite } } }")));
    vista.show();
    if (!QTest::qWaitForWindowExposed(&vista)) {
        std::fprintf(stderr, "bench_dead_services: no window\n");
        return 1;
    }

    qint64 peorTotal = 0;
    // VEXTO_DEAD_MODE=<mode> measures one way of failing only.
    const QByteArray soloModo = qgetenv("VEXTO_DEAD_MODE");
    for (const ModoCaido &m : modosCaidos()) {
        if (!soloModo.isEmpty() && soloModo != m.nombre)
            continue;
        demo::Knobs perillas;
        m.aplicar(perillas);
        if (!enviarPerillas(doble, perillas)) {
            std::fprintf(stderr, "bench_dead_services: the double did not take the knobs of %s\n", m.nombre);
            return 1;
        }
        VextoSourceService::clearPlaybackCaches();

        QElapsedTimer reloj;
        qint64 anterior = -1, peor = 0;
        reloj.start();
        auto conexion = QObject::connect(&vista, &QQuickWindow::frameSwapped, &vista, [&] {
            const qint64 ahora = reloj.elapsed();
            if (anterior >= 0)
                peor = std::max(peor, ahora - anterior);
            anterior = ahora;
        });
        // The interface thread's own stalls: a timer that should fire every 5 ms.
        qint64 ultimoTic = -1, peorTic = 0;
        double ultimaCpu = -1, peorCpu = 0;
        QTimer tic;
        tic.setTimerType(Qt::PreciseTimer);
        tic.setInterval(5);
        QObject::connect(&tic, &QTimer::timeout, [&] {
            const qint64 ahora = reloj.elapsed();
            if (ultimoTic >= 0)
                peorTic = std::max(peorTic, ahora - ultimoTic - 5);
            ultimoTic = ahora;
            timespec cpu{};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
            const double cpuMs = double(cpu.tv_sec) * 1000.0 + double(cpu.tv_nsec) / 1e6;
            if (ultimaCpu >= 0)
                peorCpu = std::max(peorCpu, cpuMs - ultimaCpu);
            ultimaCpu = cpuMs;
        });
        RecorridoCaido recorrido(vista);
        recorrido.setMediaBase(doble.mediaBase());
        recorrido.setMosaico(true);
        if (!recorrido.abrir(&error)) {
            std::fprintf(stderr, "bench_dead_services: %s\n", qPrintable(error));
            return 1;
        }
        // Making ten screens at once is the walk's own cost: the clock starts
        // with their first frame, when only the services' answers are left.
        esperarHasta([&] { return anterior >= 0; }, 5000);
        reloj.start();
        anterior = -1;
        peor = 0;
        tic.start();
        if (!esperarHasta([&] { return recorrido.ocupadas().isEmpty(); }, 120000)) {
            std::fprintf(stderr, "bench_dead_services: %s: still waiting on %s\n", m.nombre,
                         qPrintable(recorrido.ocupadas().join(QStringLiteral(", "))));
            return 1;
        }
        esperar(500);
        tic.stop();
        // Closing ten screens at once is the walk's own cost too.
        QObject::disconnect(conexion);
        recorrido.cerrar();
        esperar(300);
        std::fprintf(stderr, "bench_dead_services: %s settled after %lld ms\n", m.nombre, reloj.elapsed());
        QByteArray nombre(m.nombre);
        nombre.replace('-', '_');
        std::printf("dead_services_max_frame_gap_%s_ms %lld ms\n", nombre.constData(), peor);
        std::printf("dead_services_max_ui_stall_%s_ms %lld ms\n", nombre.constData(), peorTic);
        std::printf("dead_services_max_ui_work_%s_ms %.0f ms\n", nombre.constData(), peorCpu);
        peorTotal = std::max(peorTotal, peor);
    }
    enviarPerillas(doble, demo::Knobs());
    std::printf("dead_services_max_frame_gap_ms %lld ms\n", peorTotal);
    return 0;
}
