// The player's state machine in virtual time against the scripted engine:
// the two-stream search and its budget, start checks, stalls, resume, progress,
// exits, the next-episode close, audio and subtitle choices, picture, volume
// and keys; the failure card and its retry, the spinner of a stalled stream,
// the controls that hide while playing and the answer to keys meanwhile; the
// keyboard on the controls, the key map, the track keys and the
// next-episode card.
#include "../profiles/datos_locales.h"

#include "buffering_indicator.h"
#include "clock.h"
#include "controls_focus.h"
#include "controls_visibility.h"
#include "fake_media_engine.h"
#include "history.h"
#include "identity.h"
#include "key_map.h"
#include "loopback_server.h"
#include "mpris.h"
#include "navigation_keys.h"
#include "next_episode_card.h"
#include "on_screen_indication.h"
#include "playback_failure.h"
#include "playback_timing.h"
#include "player_state.h"
#include "preferences.h"
#include "settings.h"
#include "time_format.h"
#include "track_languages.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <atomic>
#include <memory>

using namespace vexto;

namespace {

// Times in this suite are milliseconds held as qint64. Expressions such as 42 * kMin + 10'000
// therefore stay 64-bit and match the qint64 data columns, whose type Qt Test checks exactly.
constexpr qint64 kMin = 60'000;
constexpr qint64 kHora = 60 * kMin;

// The addresses differ by index (s0, s1, …), so the sources cannot be mistaken for duplicates of
// one another. With n = 0 the list is empty, which is the no-stream case.
QList<FuenteVideo> fuentes(int n)
{
    QList<FuenteVideo> lista;
    for (int i = 0; i < n; ++i)
        lista.append(FuenteVideo{QStringLiteral("http://127.0.0.1:9/s%1.mp4").arg(i), {}});
    return lista;
}

// Counts what is in the engine's call log now, so a clearCalls() in a test restarts the count. The
// space after the word keeps other calls that merely begin with the same letters out of it.
int busquedas(FakeMediaEngine *e)
{
    int n = 0;
    for (const QString &c : e->calls())
        n += c.startsWith(QLatin1String("seek ")) ? 1 : 0;
    return n;
}

// Counts attempts, not successes: an open scripted to fail or to hang is logged too, and the tests
// of the two-stream limit rely on that.
int aperturas(FakeMediaEngine *e)
{
    int n = 0;
    for (const QString &c : e->calls())
        n += c.startsWith(QLatin1String("open ")) ? 1 : 0;
    return n;
}

} // namespace

class TstPlayerState : public QObject
{
    Q_OBJECT

    std::unique_ptr<pruebas::AlmacenTemporal> m_almacen;
    // Clock is handed the raw pointer, so this object has to stay alive until cleanup() has
    // detached it.
    std::unique_ptr<VirtualClock> m_reloj;
    // Owns the player under test. The pointer crear() returns is borrowed from here and dies with
    // the next crear() or with cleanup().
    std::unique_ptr<ReproductorProScreenState> m_estado;

    // Runs queued work without moving virtual time. Ten passes leave room for chains in which one
    // handler posts the next, and the fixed count means that work which keeps reposting itself
    // cannot hang the test.
    void girar()
    {
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
    }

    // Moves virtual time in small steps, letting queued work run in between.
    void avanzar(qint64 ms)
    {
        // With zero the loop body does not run, so avanzar(0) neither moves time nor spins the
        // event loop. The last step of reproducir() depends on this.
        while (ms > 0) {
            // Steps are at most 50 ms: 120 ms goes as 50, 50 and 20. Work queued during a step
            // runs right after it, so it starts at most one step late. That is why the tests check
            // a little before and a little after a limit rather than exactly on it.
            const qint64 paso = qMin<qint64>(ms, 50);
            m_reloj->advance(paso);
            girar();
            ms -= paso;
        }
    }

    // Builds and starts the player, then lets the queued opening settle. With the default
    // behaviour and no resume point, the stream is already open on return; with Hold it stays
    // pending until the test calls finishOpen().
    ReproductorProScreenState *crear(int nFuentes, qint64 inicioMs = 0, const QString &tipo = QStringLiteral("movie"),
                                     FakeMediaEngine::OpenBehaviour apertura = FakeMediaEngine::OpenBehaviour::Succeed)
    {
        // Set before the player exists, so that the engine it gets already follows the requested
        // script at its first open.
        FakeMediaEngine::setOpenBehaviourForNew(apertura);
        m_estado = std::make_unique<ReproductorProScreenState>();
        m_estado->setFuentes(fuentes(nFuentes));
        // The tests read and write saved progress and track preferences under 550, so this id has
        // to stay the same as theirs.
        m_estado->setContenidoId(550);
        m_estado->setImdbId(QStringLiteral("tt0137523"));
        m_estado->setTipo(tipo);
        m_estado->setPosicionInicial(inicioMs);
        // Starting comes after all the setters, because the search begins here with the sources
        // and the resume point it finds.
        m_estado->iniciar();
        girar();
        return m_estado.get();
    }

    // Call it after crear(). There is an engine to inspect even when the player was given no
    // sources at all.
    FakeMediaEngine *motor() const { return FakeMediaEngine::last(); }

    // The stream plays: positions from `desde`, every 250 ms for `durante`.
    void reproducir(qint64 desde, qint64 durante)
    {
        // Both ends are included: a `durante` of 1000 reports 0, 250, 500, 750 and 1000, five
        // positions in one second of virtual time. The last report adds no time, so the clock
        // stops at the moment it is made.
        for (qint64 t = 0; t <= durante; t += 250) {
            motor()->emitPosition(desde + t);
            avanzar(qMin<qint64>(250, durante - t > 0 ? 250 : 0));
        }
    }

    // Waits for the history service's answer. An entry that does not exist reads as 0, which is
    // how the tests recognise deleted progress.
    qint64 guardado(qint64 id) { return pruebas::resultado(HistorialProgresoService::obtener(id)); }

private Q_SLOTS:
    // Storage comes first, since loading the profile data reads from it. The clock and the engine
    // have to be in place before crear(), so that the timers and the engine of the new player are
    // the controlled ones.
    void init()
    {
        m_almacen = std::make_unique<pruebas::AlmacenTemporal>();
        pruebas::cargarComoAlArrancar();
        // Several tests compare visible labels such as "Audio: Inglés" or "Volumen 75%", so the
        // interface language is fixed to Spanish.
        IdiomaVexto::establecer(QStringLiteral("es"));
        m_reloj = std::make_unique<VirtualClock>();
        Clock::setInstance(m_reloj.get());
        FakeMediaEngine::install();
    }

    // Takes things down in dependency order: the player goes while its clock and engine are still
    // installed, then its leftover timers are drained, and after that the engine, the clock and
    // the storage go. The drain is capped at 100 rounds of 10 s, about 1,000 s of virtual time, so
    // a timer that keeps renewing itself cannot block the run.
    void cleanup()
    {
        m_estado.reset();
        girar();
        // Waits the closed screen left running (audio restore, resume watch)
        // end on their own once their time comes: they find it gone.
        for (int i = 0; i < 100 && m_reloj->pendingTimers() > 0; ++i)
            avanzar(10'000);
        FakeMediaEngine::uninstall();
        // Detached before the clock is destroyed; otherwise Clock would be left with a dangling
        // pointer.
        Clock::setInstance(nullptr);
        m_reloj.reset();
        m_almacen.reset();
        // Some tests point the subtitle address at their own server, and settings are global, so
        // the defaults are put back for the next test.
        Settings::current() = Settings::defaults();
    }

    // Qt Test pairs a _data function with its test by name, so the two have to be renamed
    // together.
    void formatoDeTiempo_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("texto");
        QTest::newRow("cero") << qint64(0) << "00:00";
        QTest::newRow("7 min 5 s") << qint64(7 * kMin + 5000) << "07:05";
        QTest::newRow("59:59") << qint64(59 * kMin + 59'000) << "59:59";
        // The hours field appears at exactly 3,600,000 ms; one second earlier the text is still
        // 59:59.
        QTest::newRow("una hora") << kHora << "01:00:00";
        // 3,729,999 ms in total. The last 999 ms are dropped, not rounded, so the text stays at
        // second 09.
        QTest::newRow("1:02:09") << qint64(kHora + 2 * kMin + 9000 + 999) << "01:02:09";
        // Hours do not wrap at a day and are not cut to two digits.
        QTest::newRow("100 h 5 s") << qint64(100 * kHora + 5000) << "100:00:05";
    }
    void formatoDeTiempo()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, texto);
        QCOMPARE(formatearTiempo(ms), texto);
    }

    void sinFuentesNoAbreNada()
    {
        auto *e = crear(0);
        QVERIFY(e->listo());
        QCOMPARE(aperturas(motor()), 0);
    }

    // The search ends without a stream that plays: the card says so, with the
    // reason of the last failure, and the film's keys do nothing behind it.
    void laBusquedaFallidaMuestraElFallo_data()
    {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("motivo");
        QTest::addColumn<int>("abiertas");
        using M = FalloReproduccion::Motivo;
        QTest::newRow("sin fuentes") << "vacía" << 0 << int(M::SinFuentes) << 0;
        QTest::newRow("todas rechazadas (404, 503, servidor caído)") << "rechazo" << 5 << int(M::NoAbren) << 2;
        QTest::newRow("ninguna contesta") << "silencio" << 2 << int(M::SinRespuesta) << 2;
        QTest::newRow("abre y no avanza") << "quieta" << 1 << int(M::SinRespuesta) << 1;
        QTest::newRow("se cae tras un minuto") << "caída" << 2 << int(M::Conexion) << 1;
        QTest::newRow("falla antes de arrancar") << "error" << 1 << int(M::NoAbren) << 1;
    }
    void laBusquedaFallidaMuestraElFallo()
    {
        QFETCH(QString, caso);
        QFETCH(int, n);
        QFETCH(int, motivo);
        QFETCH(int, abiertas);
        using B = FakeMediaEngine::OpenBehaviour;
        const B apertura = caso == u"rechazo" ? B::Fail : caso == u"silencio" ? B::Hold : B::Succeed;
        auto *e = crear(n, 0, QStringLiteral("movie"), apertura);
        FalloReproduccion *fallo = e->fallo();
        QCOMPARE(fallo->visible(), caso == u"vacía" || caso == u"rechazo");
        if (caso == u"caída") {
            reproducir(0, 60'000);
            QVERIFY(!fallo->visible());
            motor()->clearCalls();
            motor()->emitError(QStringLiteral("network error"));
        } else if (caso == u"error") {
            motor()->emitError(QStringLiteral("loading failed"));
        } else if (caso != u"vacía" && caso != u"rechazo") {
            avanzar(6000);
            QVERIFY(!fallo->visible());
        }
        avanzar(20'000);
        QVERIFY(fallo->visible());
        QCOMPARE(int(fallo->motivo()), motivo);
        QVERIFY(!fallo->textoMotivo().isEmpty());
        QCOMPARE(fallo->titulo(), QStringLiteral("No pudimos reproducir este título"));
        QCOMPARE(motor()->openedSources().size(), abiertas);
        QVERIFY(e->listo());
        QVERIFY(!e->carga()->visible());
        // Nothing plays behind the card: a stream that opened and never
        // started is unloaded; a lost one was dropped by the engine itself.
        if (caso == u"quieta")
            QCOMPARE(motor()->calls().constLast(), QStringLiteral("stop"));
        if (caso == u"caída")
            QVERIFY(motor()->calls().isEmpty());
        motor()->clearCalls();
        for (int tecla : {Qt::Key_Space, Qt::Key_Right, Qt::Key_M})
            QVERIFY(e->manejarTeclaReproductor(tecla));
        QVERIFY(motor()->calls().isEmpty());
        QCOMPARE(e->volumen(), 100.0);
        // Escape is the card's VOLVER.
        QSignalSpy cerrar(e, &ReproductorProScreenState::cerrar);
        QVERIFY(e->manejarTeclaReproductor(Qt::Key_Escape));
        QCOMPARE(cerrar.count(), 1);
        QCOMPARE(cerrar.first().first().toBool(), false);
    }

    // REINTENTAR: a new search from the first stream, with a whole new
    // budget, resuming where the film was.
    void reintentarEmpiezaDesdeLaPrimeraFuente()
    {
        auto *e = crear(3);
        reproducir(0, 3000);
        motor()->setOpenBehaviour(FakeMediaEngine::OpenBehaviour::Hold);
        motor()->emitError(QStringLiteral("network error"));
        avanzar(300);
        QCOMPARE(e->indiceFuente(), 1);
        avanzar(30'000); // the second never answers; the budget is long spent
        QVERIFY(e->fallo()->visible());
        QCOMPARE(e->fallo()->motivo(), FalloReproduccion::Motivo::SinRespuesta);
        QCOMPARE(aperturas(motor()), 2);

        motor()->clearCalls();
        motor()->setOpenBehaviour(FakeMediaEngine::OpenBehaviour::Succeed);
        e->reintentar();
        QVERIFY(!e->fallo()->visible());
        QVERIFY(!e->busquedaTerminada());
        girar();
        QCOMPARE(aperturas(motor()), 1);
        QCOMPARE(motor()->openedSources().constLast().target, e->fuentes().first().url);
        QCOMPARE(e->indiceFuente(), 0);
        QCOMPARE(motor()->propertySets(QStringLiteral("network-timeout")), QStringList{"network-timeout 7"});
        motor()->emitDuration(90 * kMin);
        avanzar(600);
        QVERIFY(motor()->calls().contains(QStringLiteral("seek 3000"))); // where it was
        QVERIFY(e->listo());
        reproducir(3000, 1000);
        QVERIFY(e->arrancado());
        QVERIFY(e->tiempoRestanteBusqueda() >= 14'000 - 1600);

        // Failing again shows the card again, after trying the same two streams.
        motor()->setOpenBehaviour(FakeMediaEngine::OpenBehaviour::Fail);
        motor()->emitError(QStringLiteral("network error"));
        avanzar(1000);
        QVERIFY(e->fallo()->visible());
        QCOMPARE(e->fallo()->motivo(), FalloReproduccion::Motivo::NoAbren);
        QCOMPARE(aperturas(motor()), 2);
        QCOMPARE(e->fuentesProbadas(), 2);

        // Enter, with the card up and the focus on the page, is REINTENTAR too.
        motor()->clearCalls();
        QVERIFY(e->manejarTeclaReproductor(Qt::Key_Return));
        avanzar(100);
        QCOMPARE(motor()->calls().filter(QStringLiteral("open ")),
                 (QStringList{"open " + e->fuentes().at(0).url, "open " + e->fuentes().at(1).url}));
        QVERIFY(e->fallo()->visible());

        // With no stream at all, trying again shows the card again.
        auto *vacio = crear(0);
        vacio->reintentar();
        girar();
        QVERIFY(vacio->fallo()->visible());
        QCOMPARE(aperturas(motor()), 0);
    }

    // A stream that played and stalls past the budget is not a failure: the
    // spinner shows, with the engine's fill level, until it moves again.
    void unAtascoMuestraLaCargaNoElFallo()
    {
        auto *e = crear(2);
        IndicadorCarga *carga = e->carga();
        reproducir(0, 20'000);
        QVERIFY(!carga->visible());
        motor()->emitBuffering(true);
        motor()->emitBufferingPercent(30);
        QVERIFY(carga->visible());
        QCOMPARE(carga->porcentaje(), 30);
        avanzar(20'000); // the watchdog gives it up: the budget is spent
        QVERIFY(e->busquedaTerminada());
        QCOMPARE(aperturas(motor()), 1);
        QVERIFY(!e->fallo()->visible());
        QVERIFY(carga->visible());
        motor()->emitBuffering(false);
        motor()->emitBufferingPercent(-1);
        reproducir(20'300, 500);
        QVERIFY(!carga->visible());

        // The picture stops with no word from the engine: a moment later the
        // spinner shows, with no level; paused, it goes.
        avanzar(IndicadorCarga::kQuietoMs - 100);
        QVERIFY(!carga->visible());
        avanzar(200);
        QVERIFY(carga->visible());
        QCOMPARE(carga->porcentaje(), -1);
        motor()->emitPosition(21'000);
        QVERIFY(!carga->visible());
        e->alternarReproduccion();
        avanzar(5000);
        QVERIFY(!carga->visible());

        // Lost after the search: the card takes its place.
        e->alternarReproduccion();
        motor()->emitError(QStringLiteral("network error"));
        girar();
        QVERIFY(e->fallo()->visible());
        QCOMPARE(e->fallo()->motivo(), FalloReproduccion::Motivo::Conexion);
        avanzar(5000);
        QVERIFY(!carga->visible());
    }

    // While playing, the controls and the pointer hide 3 s after the last
    // sign of the viewer; paused, with a dialog open or with the pointer over
    // them, they stay.
    void losControlesSeOcultanAlReproducir_data()
    {
        QTest::addColumn<QString>("retencion");
        QTest::addColumn<bool>("seOcultan");
        QTest::newRow("reproduciendo") << "" << true;
        QTest::newRow("en pausa") << "pausa" << false;
        QTest::newRow("diálogo abierto") << "diálogo" << false;
        QTest::newRow("puntero sobre los controles") << "puntero" << false;
    }
    void losControlesSeOcultanAlReproducir()
    {
        QFETCH(QString, retencion);
        QFETCH(bool, seOcultan);
        auto *e = crear(1);
        VisibilidadControles *controles = e->visibilidadControles();
        QVERIFY(e->controlesVisibles());
        reproducir(0, 1000);
        if (retencion == u"pausa") {
            e->alternarReproduccion();
        } else if (retencion == u"diálogo") {
            motor()->emitAudioTracks({{1, {}, QStringLiteral("spa")}});
            e->mostrarSelectorAudio();
            QVERIFY(e->selectorAbierto());
        } else if (retencion == u"puntero") {
            controles->setPunteroSobreControles(true);
        }
        controles->movimientoPuntero(100, 100);
        avanzar(VisibilidadControles::kOcultarMs - 100);
        QVERIFY(e->controlesVisibles());
        avanzar(200);
        QCOMPARE(e->controlesVisibles(), !seOcultan);
        QCOMPARE(controles->punteroOculto(), seOcultan);
        avanzar(10'000);
        QCOMPARE(e->controlesVisibles(), !seOcultan);

        // Once the hold goes, they hide 3 s later.
        if (retencion == u"pausa")
            e->alternarReproduccion();
        else if (retencion == u"diálogo")
            e->elegirAudio(-1);
        else if (retencion == u"puntero")
            controles->setPunteroSobreControles(false);
        avanzar(VisibilidadControles::kOcultarMs - 100);
        QCOMPARE(e->controlesVisibles(), !seOcultan);
        avanzar(200);
        QVERIFY(!e->controlesVisibles());
    }

    // Hidden, they come back with a pointer movement (not with the scene
    // repeating a still pointer's position) or a key that does not answer on
    // the picture by itself.
    void losControlesVuelvenConElPunteroYLasTeclas()
    {
        auto *e = crear(1);
        VisibilidadControles *controles = e->visibilidadControles();
        reproducir(0, 1000);
        controles->movimientoPuntero(100, 100);
        avanzar(3100);
        QVERIFY(!e->controlesVisibles());
        controles->movimientoPuntero(100, 100);
        QVERIFY(!e->controlesVisibles());
        controles->movimientoPuntero(101, 100);
        QVERIFY(e->controlesVisibles());
        QVERIFY(!controles->punteroOculto());
        // A click on a control starts the countdown again.
        avanzar(2000);
        controles->mostrar();
        avanzar(2000);
        QVERIFY(e->controlesVisibles());
        avanzar(1100);
        QVERIFY(!e->controlesVisibles());
        QVERIFY(!e->manejarTeclaReproductor(Qt::Key_K)); // a key the player does not know
        QVERIFY(e->controlesVisibles());
        avanzar(3100);
        QVERIFY(!e->controlesVisibles());
        // A tap on the picture shows them, the next one hides them.
        e->alternarControles();
        QVERIFY(e->controlesVisibles());
        e->alternarControles();
        QVERIFY(!e->controlesVisibles());
        // While a stream is being opened (or the card is up) the pointer shows.
        motor()->setOpenBehaviour(FakeMediaEngine::OpenBehaviour::Hold);
        motor()->emitError(QStringLiteral("network error"));
        avanzar(10'000);
        QVERIFY(e->fallo()->visible());
        QVERIFY(!controles->punteroOculto());
    }

    // With the controls hidden a key answers in the middle of the picture for
    // about a second, and the controls stay hidden; with them shown there is
    // no answer in the middle, and the countdown starts again.
    void unaTeclaConLosControlesOcultosResponde_data()
    {
        QTest::addColumn<int>("tecla");
        QTest::addColumn<QString>("icono");
        QTest::addColumn<QString>("texto");
        QTest::newRow("espacio pausa") << int(Qt::Key_Space) << "pause" << "";
        QTest::newRow("derecha") << int(Qt::Key_Right) << "forward" << "+10 s";
        QTest::newRow("izquierda") << int(Qt::Key_Left) << "replay" << QStringLiteral("−10 s");
        QTest::newRow("abajo") << int(Qt::Key_Down) << "volume-high" << "75%";
        QTest::newRow("arriba") << int(Qt::Key_Up) << "volume-high" << "85%";
        QTest::newRow("silencio") << int(Qt::Key_M) << "volume-off" << "0%";
    }
    void unaTeclaConLosControlesOcultosResponde()
    {
        QFETCH(int, tecla);
        QFETCH(QString, icono);
        QFETCH(QString, texto);
        auto *e = crear(1);
        IndicacionPantalla *indicacion = e->indicacion();
        e->establecerVolumen(80);
        reproducir(60'000, 1000);
        avanzar(3100);
        QVERIFY(!e->controlesVisibles());

        QVERIFY(e->manejarTeclaReproductor(tecla));
        QVERIFY(indicacion->visible());
        QCOMPARE(indicacion->icono(), icono);
        QCOMPARE(indicacion->texto(), texto);
        QVERIFY(!e->controlesVisibles());
        avanzar(IndicacionPantalla::kDuracionMs - 100);
        QVERIFY(indicacion->visible());
        avanzar(200);
        QVERIFY(!indicacion->visible());

        // Shown controls: the key acts, nothing in the middle, 3 s more.
        e->visibilidadControles()->mostrar();
        avanzar(2000);
        QVERIFY(e->manejarTeclaReproductor(tecla));
        QVERIFY(!indicacion->visible());
        avanzar(2000);
        QVERIFY(e->controlesVisibles());
    }

    // The answers of the subtitle delay and the speed keys.
    void textosDeLaIndicacion()
    {
        IndicacionPantalla indicacion;
        indicacion.mostrarRetrasoSubtitulos(100);
        QCOMPARE(indicacion.texto(), QStringLiteral("+100 ms"));
        QCOMPARE(indicacion.icono(), QStringLiteral("subtitles"));
        indicacion.mostrarRetrasoSubtitulos(-1100);
        QCOMPARE(indicacion.texto(), QStringLiteral("−1100 ms"));
        indicacion.mostrarRetrasoSubtitulos(0);
        QCOMPARE(indicacion.texto(), QStringLiteral("0 ms"));
        indicacion.mostrarVelocidad(1.25);
        QCOMPARE(indicacion.texto(), QStringLiteral("1.25×"));
        indicacion.mostrarVelocidad(2.0);
        QCOMPARE(indicacion.texto(), QStringLiteral("2×"));
        QVERIFY(indicacion.visible());
    }

    // Unmuting gives back the level set before muting, by the button or M.
    void quitarElSilencioDevuelveElNivel()
    {
        auto *e = crear(1);
        e->establecerVolumen(35);
        e->alternarSilencio();
        QCOMPARE(e->volumen(), 0.0);
        e->alternarSilencio();
        QCOMPARE(e->volumen(), 35.0);
        QCOMPARE(motor()->calls().constLast(), QStringLiteral("volume 35"));
        e->establecerVolumen(60);
        QVERIFY(e->manejarTeclaReproductor(Qt::Key_M));
        QVERIFY(e->manejarTeclaReproductor(Qt::Key_M));
        QCOMPARE(e->volumen(), 60.0);
        // Brought to 0 by the slider, not muted: unmuting gives the full level.
        e->establecerVolumen(0);
        auto *otro = crear(1);
        otro->establecerVolumen(0);
        otro->alternarSilencio();
        QCOMPARE(otro->volumen(), 100.0);
    }

    // Streams fail one after another: one stream is tried once, of five only
    // the first two; the time limits are 7 s and then 5 s.
    void soloSeProbanDosFuentes_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("esperadas");
        QTest::newRow("una") << 1 << 1;
        QTest::newRow("cinco") << 5 << 2;
    }
    void soloSeProbanDosFuentes()
    {
        QFETCH(int, n);
        QFETCH(int, esperadas);
        auto *e = crear(n, 0, QStringLiteral("movie"), FakeMediaEngine::OpenBehaviour::Fail);
        // 20 s is longer than both limits together (7 + 5), so a third attempt, if there were one,
        // would show up in the count.
        avanzar(20'000);
        QCOMPARE(aperturas(motor()), esperadas);
        QVERIFY(e->busquedaTerminada());
        QVERIFY(e->listo());
        // Comparing the whole list of values set, and not just the last one, checks the order of
        // the limits and that no further open set another.
        QStringList limites{QStringLiteral("network-timeout 7")};
        if (esperadas == 2)
            limites << QStringLiteral("network-timeout 5");
        QCOMPARE(motor()->propertySets(QStringLiteral("network-timeout")), limites);
    }

    void elPresupuestoDeCatorceSegundosRecortaLaSegunda()
    {
        auto *e = crear(3, 0, QStringLiteral("movie"), FakeMediaEngine::OpenBehaviour::Hold);
        // The first open answers after 6 s and never advances: its 7 s start
        // timer runs out at 13 s, leaving 1 s for the second stream.
        avanzar(6000);
        motor()->finishOpen();
        girar();
        QVERIFY(e->listo());
        // Now at 12.95 s, just short of the first stream's start limit at 13 s. The next 100 ms
        // cross it.
        avanzar(6950);
        QCOMPARE(aperturas(motor()), 1);
        avanzar(100);
        QCOMPARE(aperturas(motor()), 2);
        // The engine still gets the usual 5 s for a second stream. The cut to 1 s comes from the
        // player's own budget, not from this property.
        QCOMPARE(motor()->lastProperty(QStringLiteral("network-timeout")), QStringLiteral("5"));
        QVERIFY(!e->listo());
        // Reaches 14.05 s, just past the 14 s budget. The second open is still pending, so the
        // search ends without trying the third source.
        avanzar(1000);
        QVERIFY(e->busquedaTerminada());
        QCOMPARE(aperturas(motor()), 2);
    }

    void unaFuenteLentaPasaALaSiguienteASieteSegundos()
    {
        auto *e = crear(2, 0, QStringLiteral("movie"), FakeMediaEngine::OpenBehaviour::Hold);
        // 6.9 s is inside the first limit and 7.1 s is past it, so the switch is pinned to that
        // 200 ms window.
        avanzar(6900);
        QCOMPARE(aperturas(motor()), 1);
        avanzar(200);
        QCOMPARE(aperturas(motor()), 2);
        // The pending open has to be stopped before the engine is given the next stream.
        QVERIFY(motor()->calls().contains(QStringLiteral("stop")));
        motor()->finishOpen();
        girar();
        QVERIFY(e->listo());
        QCOMPARE(e->indiceFuente(), 1);
        reproducir(0, 1000);
        QVERIFY(e->arrancado());
        // Having started is not the end of the search: the player can still move to another stream
        // if this one fails later.
        QVERIFY(!e->busquedaTerminada());
    }

    void sinReanudarEmpiezaAlMomento()
    {
        auto *e = crear(2);
        QVERIFY(e->listo());
        QCOMPARE(motor()->openedSources().size(), 1);
        QVERIFY(motor()->openedSources().first().autoplay);
        QVERIFY(motor()->propertySets(QStringLiteral("force-seekable")).isEmpty());
        QCOMPARE(busquedas(motor()), 0);
        // The engine's zoom and pan are reset after the open.
        QStringList imagen;
        for (const QString &s : motor()->propertySets()) {
            if (s.startsWith(QLatin1String("panscan ")) || s.startsWith(QLatin1String("video-")))
                imagen << s;
        }
        QCOMPARE(imagen, (QStringList{"panscan 0.0", "video-zoom 0.0", "video-pan-x 0.0", "video-pan-y 0.0"}));
        reproducir(0, 1000);
        QVERIFY(e->arrancado());
    }

    // The desktop's media controls follow the film and drive this player only.
    void sesionDeMedios()
    {
        auto *sesion = SesionMediosVexto::instancia();
        auto *e = crear(1, 0, QStringLiteral("series"));
        e->setTitulo(QStringLiteral("Dark • T1 E2"));
        QVERIFY(sesion->activa());
        QVERIFY(sesion->puedeSiguiente());
        motor()->emitDuration(3'600'000);
        reproducir(0, 1000);
        QCOMPARE(sesion->datos().duracionMs, 3'600'000);
        QVERIFY(sesion->posicionMs() >= 750);
        sesion->buscarA(600'000);
        QVERIFY(motor()->calls().contains(QStringLiteral("seek 600000")));
        // The volume both ways, on the player's own scale: the desktop sets
        // it, and hears what the player plays at after its own keys.
        QCOMPARE(sesion->volumen(), 100.0);
        sesion->establecerVolumen(50);
        QCOMPARE(e->volumen(), 50.0);
        QVERIFY(motor()->calls().contains(QStringLiteral("volume 50")));
        QVERIFY(e->manejarTeclaReproductor(Qt::Key_Down));
        QCOMPARE(sesion->volumen(), 45.0);
        // Artwork handed over once playing still reaches the desktop.
        e->setImagen(QStringLiteral("http://127.0.0.1:9/t/p/w1280/dark.jpg"));
        QCOMPARE(sesion->datos().imagen, QStringLiteral("http://127.0.0.1:9/t/p/w1280/dark.jpg"));
        QSignalSpy cierre(e, &ReproductorProScreenState::cerrar);
        sesion->siguiente();
        QCOMPARE(cierre.count(), 1);
        QCOMPARE(cierre.first().first().toBool(), true);
        QVERIFY(!sesion->activa());
    }

    // Resume at 00:42:10: opened paused, seeked twice when the first lands
    // 6 s or more away, then played; early positions are neither shown nor saved.
    void reanudaConDosIntentosDeBusqueda()
    {
        // 42:10 is 2,530,000 ms. With the offset of -7000 set below, a seek to it lands at
        // 2,523,000, which is 42:03.
        const qint64 r = 42 * kMin + 10'000;
        auto *e = crear(2, r);
        // Opened without autoplay, so nothing from the start of the film is played before the seek
        // has landed.
        QVERIFY(!motor()->openedSources().first().autoplay);
        QCOMPARE(motor()->lastProperty(QStringLiteral("force-seekable")), QStringLiteral("yes"));
        motor()->setSeekOffset(-7000);
        motor()->emitPosition(3000); // an early position of the fresh stream
        QCOMPARE(e->posicion(), qint64(0));
        motor()->emitDuration(90 * kMin);
        avanzar(600);
        QStringList seeks;
        for (const QString &c : motor()->calls())
            if (c.startsWith(QLatin1String("seek ")))
                seeks << c;
        // The first seek lands 7 s short, over the 6 s tolerance, so the same target is sent once
        // more. The second lands just as short, but its result is accepted and there is no third
        // try.
        QCOMPARE(seeks, (QStringList{QStringLiteral("seek %1").arg(r), QStringLiteral("seek %1").arg(r)}));
        QVERIFY(motor()->calls().contains(QStringLiteral("play")));
        QVERIFY(e->listo());
        // Until the stream reports fresh positions, the remembered place is the requested 42:10
        // and not the 42:03 where the seek landed.
        QCOMPARE(e->ultimaPosicion(), r);
        // A late report from before the resume point. If it were accepted, the position would jump
        // back to 41:00 and the next save would store that.
        motor()->emitPosition(41 * kMin);
        QCOMPARE(e->posicion(), 42 * kMin + 3000); // where the second seek landed
        // 6 s covers one round of the five-second save. It stores 42:03, which shows that neither
        // 00:03 nor 41:00 got through.
        avanzar(6000);
        QCOMPARE(guardado(550), 42 * kMin + 3000);
    }

    void laSegundaFuenteContinuaDondeIbaLaPrimera()
    {
        auto *e = crear(2);
        reproducir(0, 6000);
        QVERIFY(e->arrancado());
        motor()->emitError(QStringLiteral("loading failed"));
        // The duration drops to 0 with the failed stream; the seek on the next stream comes after
        // that stream has reported a duration of its own.
        motor()->emitDuration(0);
        girar();
        avanzar(300);
        QCOMPARE(aperturas(motor()), 2);
        // Moving on mid-film follows the same path as a saved resume: open paused, seek to 6000,
        // then play. That is why play has to be the last call.
        QVERIFY(!motor()->openedSources().at(1).autoplay);
        motor()->emitDuration(30'000);
        avanzar(600);
        QVERIFY(motor()->calls().contains(QStringLiteral("seek 6000")));
        QCOMPARE(motor()->calls().constLast(), QStringLiteral("play"));
    }

    void unErrorTrasUnMinutoTerminaLaBusqueda()
    {
        auto *e = crear(2);
        // One minute of playback is well past the 14 s search budget, so the error cannot lead to
        // a second stream even though one is available.
        reproducir(0, 60'000);
        motor()->clearCalls();
        motor()->emitError(QStringLiteral("network error"));
        avanzar(500);
        QVERIFY(e->busquedaTerminada());
        QVERIFY(motor()->calls().isEmpty()); // left alone: no stop, no other open
        motor()->emitError(QStringLiteral("again"));
        avanzar(500);
        QVERIFY(motor()->calls().isEmpty());
    }

    void blankErrorsAndErrorsWhileOpeningAreIgnored()
    {
        auto *e = crear(2, 0, QStringLiteral("movie"), FakeMediaEngine::OpenBehaviour::Hold);
        // While an open is pending, an error message does not count as its failure; the open's own
        // answer or the time limit decides. Otherwise a passing message would use up one of the
        // two attempts.
        motor()->emitError(QStringLiteral("opening trouble"));
        girar();
        QCOMPARE(aperturas(motor()), 1);
        motor()->finishOpen();
        girar();
        // A message of nothing but spaces is treated as no error, so the stream in use is kept.
        motor()->emitError(QStringLiteral("   "));
        girar();
        QCOMPARE(aperturas(motor()), 1);
        QCOMPARE(e->indiceFuente(), 0);
    }

    // A stream that stopped moving for 18 s is given up; within the last 20 s
    // of a known duration it is left alone.
    void vigilanteDeAtascos_data()
    {
        QTest::addColumn<qint64>("duracion");
        QTest::addColumn<bool>("abandona");
        QTest::newRow("sin duración") << qint64(0) << true;
        QTest::newRow("lejos del final") << qint64(90 * kMin) << true;
        // Playback stops at 1,000 of 20,000 ms, so 19 s remain. That is inside the 20 s zone and
        // the stall is tolerated.
        QTest::newRow("cerca del final") << qint64(20'000) << false;
    }
    void vigilanteDeAtascos()
    {
        QFETCH(qint64, duracion);
        QFETCH(bool, abandona);
        auto *e = crear(2);
        motor()->emitDuration(duracion);
        reproducir(0, 1000);
        QVERIFY(e->arrancado());
        // 16 s without movement is still under the 18 s limit; the 4 s that follow take it to 20
        // s.
        avanzar(16'000);
        QVERIFY(!e->busquedaTerminada());
        avanzar(4000);
        // By now the 14 s budget is spent, so giving up ends the search.
        QCOMPARE(e->busquedaTerminada(), abandona);
        QCOMPARE(aperturas(motor()), 1);
    }

    void progresoGuardadoYBorrado_data()
    {
        QTest::addColumn<qint64>("duracion");
        QTest::addColumn<qint64>("posicion");
        QTest::addColumn<qint64>("guardada");
        QTest::newRow("01:29:40 de 01:30:00 borra") << 90 * kMin << 89 * kMin + 40'000 << qint64(0);
        QTest::newRow("01:29:00 de 01:30:00 guarda") << 90 * kMin << 89 * kMin << 89 * kMin;
        QTest::newRow("sin duración guarda") << qint64(0) << qint64(12'000) << qint64(12'000);
        QTest::newRow("cero nunca") << qint64(0) << qint64(0) << qint64(0);
    }
    void progresoGuardadoYBorrado()
    {
        QFETCH(qint64, duracion);
        QFETCH(qint64, posicion);
        QFETCH(qint64, guardada);
        pruebas::esperar(HistorialProgresoService::guardar(550, 5000));
        if (posicion == 0)
            pruebas::esperar(HistorialProgresoService::eliminar(550));
        auto *e = crear(1);
        motor()->emitDuration(duracion);
        motor()->emitPosition(posicion);
        QSignalSpy cerrar(e, &ReproductorProScreenState::cerrar);
        e->cerrarReproductor();
        girar();
        QCOMPARE(cerrar.count(), 1);
        QCOMPARE(cerrar.first().first().toBool(), false);
        QVERIFY(motor()->calls().contains(QStringLiteral("pause")));
        QCOMPARE(guardado(550), guardada);
        // The running time goes with a kept position (the home page's bar).
        const qint64 *medida = duracionesHistorialGlobal().find(550);
        QCOMPARE(medida ? *medida : qint64(0), guardada > 0 ? duracion : qint64(0));
    }

    // Closed near its end, an episode becomes its series' last finished one;
    // a movie there, or an episode closed earlier, records nothing.
    void episodioTerminadoSeRecuerda_data()
    {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<qint64>("posicion");
        QTest::addColumn<bool>("terminado");
        QTest::newRow("episodio al final") << "series" << 89 * kMin + 40'000 << true;
        QTest::newRow("episodio a medias") << "series" << 89 * kMin << false;
        QTest::newRow("película al final") << "movie" << 89 * kMin + 40'000 << false;
    }
    void episodioTerminadoSeRecuerda()
    {
        QFETCH(QString, tipo);
        QFETCH(qint64, posicion);
        QFETCH(bool, terminado);
        const qint64 id = tipo == QLatin1String("series") ? idProgresoEpisodio(1399, 2, 5) : 550;
        auto *e = crear(1, 0, tipo);
        e->setContenidoId(id);
        motor()->emitDuration(90 * kMin);
        motor()->emitPosition(posicion);
        e->cerrarReproductor();
        girar();
        const qint64 *ultimo = ultimosTerminadosGlobal().find(1399);
        QCOMPARE(ultimo ? *ultimo : 0, terminado ? id : 0);
        QCOMPARE(ultimosTerminadosGlobal().size(), terminado ? 1 : 0);
        QCOMPARE(guardado(id), terminado || tipo == QLatin1String("movie") ? 0 : posicion);
    }

    void elProgresoSeEscribeCadaCincoSegundos()
    {
        auto *e = crear(1);
        // Spies on the history's change signal to count writes, while the lookup in memory below
        // shows the value before any write has happened.
        QSignalSpy escrituras(HistorialVexto::instancia(), &HistorialVexto::cambiado);
        reproducir(0, 4000);
        QCOMPARE(escrituras.count(), 0);
        QVERIFY(historialProgresoGlobal().find(550));
        QCOMPARE(*historialProgresoGlobal().find(550), qint64(4000)); // in memory at once
        // Carries on from 4 s to 5.5 s of virtual time, which crosses the five-second mark once.
        reproducir(4250, 1500);
        QCOMPARE(escrituras.count(), 1);
        // At the 5,000 ms mark the last reported position is 5000, and 5250 is sent at that same
        // moment. Either is correct, depending on which runs first.
        QVERIFY(guardado(550) >= 5000 && guardado(550) <= 5250); // the last position when the timer fired
        QVERIFY(e->listo());
    }

    void siguienteEpisodio_data()
    {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<bool>("preferencia");
        QTest::addColumn<qint64>("posicion");
        QTest::addColumn<bool>("cierra");
        // 5 s short of the end already counts as finished, since engines may signal completion
        // slightly early. The last row is 200 s short, and there the completion signal alone does
        // not close the player.
        QTest::newRow("episodio con preferencia") << "series" << true << qint64(1'195'000) << true;
        QTest::newRow("tv cuenta como serie") << "tv" << true << qint64(1'200'000) << true;
        QTest::newRow("sin preferencia") << "series" << false << qint64(1'200'000) << false;
        QTest::newRow("película") << "movie" << true << qint64(1'200'000) << false;
        QTest::newRow("lejos del final") << "series" << true << qint64(1'000'000) << false;
    }
    void siguienteEpisodio()
    {
        QFETCH(QString, tipo);
        QFETCH(bool, preferencia);
        QFETCH(qint64, posicion);
        QFETCH(bool, cierra);
        // Saved before the player is created, so the preference is already there when completion
        // arrives.
        pruebas::esperar(PreferenciasReproduccionPerfilService::guardarAjustesGenerales(std::nullopt, preferencia));
        auto *e = crear(1, 0, tipo);
        QSignalSpy cerrar(e, &ReproductorProScreenState::cerrar);
        motor()->emitDuration(1'200'000);
        motor()->emitPosition(posicion);
        motor()->emitCompleted();
        girar();
        QCOMPARE(cerrar.count(), cierra ? 1 : 0);
        if (cierra)
            QCOMPARE(cerrar.first().first().toBool(), true);
        QCOMPARE(e->saliendo(), cierra);
    }

    void volverMientrasAbreDetieneLaApertura()
    {
        pruebas::esperar(HistorialProgresoService::guardar(550, 30'000));
        auto *e = crear(2, 30'000, QStringLiteral("movie"), FakeMediaEngine::OpenBehaviour::Hold);
        QSignalSpy cerrar(e, &ReproductorProScreenState::cerrar);
        QVERIFY(!e->manejarTeclaReproductor(Qt::Key_Space)); // keys wait for the stream
        e->cerrarReproductor();
        // A second close, such as a double press of Back, must not send the signal again.
        e->cerrarReproductor();
        QCOMPARE(cerrar.count(), 1);
        QVERIFY(motor()->calls().contains(QStringLiteral("pause")));
        // The open answers after the viewer has left. It must not make the player ready, seek or
        // start playback.
        motor()->finishOpen();
        // 8 s is beyond the 7 s limit of the first stream, so a search still alive would have
        // opened the second one by now.
        avanzar(8000);
        QVERIFY(!e->listo());
        QCOMPARE(busquedas(motor()), 0);
        QCOMPARE(aperturas(motor()), 1);
        // No position was reached in this session, so the earlier progress must survive the exit
        // and not be overwritten with 0.
        QCOMPARE(guardado(550), qint64(30'000));
        QVERIFY(e->prepararSalidaDelReproductor());
    }

    void elAudioRecordadoSeRestaura()
    {
        // The preference is stored as "en" while the track below says "eng"; matching has to work
        // across two- and three-letter codes.
        pruebas::esperar(PreferenciasReproduccionPerfilService::guardarAudio(550, QStringLiteral("en")));
        crear(1);
        // The tracks turn up 700 ms late, so the restore has to keep looking for a while and not
        // check just once at the open.
        avanzar(700);
        motor()->emitAudioTracks({{1, {}, QStringLiteral("spa")}, {2, {}, QStringLiteral("eng")}});
        avanzar(400);
        QCOMPARE(motor()->propertySets(QStringLiteral("aid")), QStringList{QStringLiteral("aid 2")});
    }

    void sinPistaDelIdiomaNoSeEligeNinguna()
    {
        pruebas::esperar(PreferenciasReproduccionPerfilService::guardarAudio(550, QStringLiteral("en")));
        crear(1);
        motor()->emitAudioTracks({{1, {}, QStringLiteral("spa")}});
        avanzar(5000);
        QVERIFY(motor()->propertySets(QStringLiteral("aid")).isEmpty());
        // The wanted track now exists, but after the 5 s wait it comes too late: the audio must
        // not switch by itself in the middle of the film.
        motor()->emitAudioTracks({{1, {}, QStringLiteral("spa")}, {2, {}, QStringLiteral("eng")}});
        avanzar(1000);
        QVERIFY(motor()->propertySets(QStringLiteral("aid")).isEmpty()); // the polling gave up
    }

    void elSelectorDeAudioMarcaLaPreferenciaYLaGuarda()
    {
        pruebas::esperar(PreferenciasReproduccionPerfilService::guardarAudio(550, QStringLiteral("es")));
        auto *e = crear(1);
        e->mostrarSelectorAudio();
        QVERIFY(e->selectorAudio().isEmpty()); // no tracks yet: nothing opens
        // The third track has no language. It is still listed, under the label for an unknown one.
        motor()->emitAudioTracks({{1, {}, QStringLiteral("spa")}, {2, {}, QStringLiteral("eng")}, {3, {}, {}}});
        e->mostrarSelectorAudio();
        const QVariantList filas = e->selectorAudio();
        QCOMPARE(filas.size(), 3);
        QCOMPARE(filas.at(0).toMap().value("etiqueta").toString(), QStringLiteral("Audio: Español"));
        QCOMPARE(filas.at(1).toMap().value("etiqueta").toString(), QStringLiteral("Audio: Inglés"));
        QCOMPARE(filas.at(2).toMap().value("etiqueta").toString(), QStringLiteral("Audio: Desconocido"));
        QCOMPARE(filas.at(0).toMap().value("marcado").toBool(), true);
        QCOMPARE(filas.at(1).toMap().value("marcado").toBool(), false);
        // The argument is the row, counted from 0, while the engine is given the track's own id:
        // row 1 holds track 2.
        e->elegirAudio(1);
        girar();
        QVERIFY(e->selectorAudio().isEmpty());
        QCOMPARE(motor()->lastProperty(QStringLiteral("aid")), QStringLiteral("2"));
        QCOMPARE(PreferenciasReproduccionPerfilService::audioPara(550), std::optional<QString>(QStringLiteral("en")));
        // A track without a language is selected but not remembered.
        e->mostrarSelectorAudio();
        // Track 3 plays, but with no language to store, the earlier "en" stays as the preference.
        e->elegirAudio(2);
        girar();
        QCOMPARE(motor()->lastProperty(QStringLiteral("aid")), QStringLiteral("3"));
        QCOMPARE(PreferenciasReproduccionPerfilService::audioPara(550), std::optional<QString>(QStringLiteral("en")));
    }

    void pellizcoYModoRelleno()
    {
        auto *e = crear(1);
        e->iniciarZoomVideo();
        // A 5 % pinch shows the zoom but does not change the mode; at 10 % the mode switches while
        // the fingers are still down.
        e->actualizarZoomVideo(1.05);
        QVERIFY(!e->modoRelleno());
        QVERIFY(e->zoomActivo());
        e->actualizarZoomVideo(1.10);
        QVERIFY(e->modoRelleno());
        e->terminarZoomVideo();
        QVERIFY(!e->zoomActivo());
        // The mode outlives the gesture but the scale does not, so the next pinch starts again
        // from 1.0.
        QCOMPARE(e->escalaZoom(), 1.0);
        e->iniciarZoomVideo();
        e->actualizarZoomVideo(1.01); // a one-finger drag never counts
        QVERIFY(!e->zoomActivo());
        e->actualizarZoomVideo(0.90);
        QVERIFY(!e->modoRelleno());
        girar();
        // Zoom and pan were reset after the open and after each of the two switches.
        QCOMPARE(motor()->propertySets(QStringLiteral("panscan")).size(), 3);
    }

    void arrastresDeBrilloYVolumen()
    {
        auto *e = crear(1);
        const double ancho = 1000, alto = 800;
        // Starting at 10 % of the height changes nothing.
        e->iniciarAjustePantalla(1, 800, 80, ancho, alto);
        e->actualizarAjustePantalla(1, 800, 0, ancho, alto);
        e->terminarAjustePantalla(1);
        QCOMPARE(e->volumen(), 100.0);
        // Mostly sideways: nothing.
        e->establecerVolumen(50);
        e->iniciarAjustePantalla(1, 800, 400, ancho, alto);
        // 100 to the side against 30 up: the sideways part dominates, so the volume is left alone.
        e->actualizarAjustePantalla(1, 900, 370, ancho, alto);
        QCOMPARE(e->volumen(), 50.0);
        // Up by a quarter of the height on the right half: +25.
        e->actualizarAjustePantalla(1, 800, 200, ancho, alto);
        // Measured from where the finger went down: (400 - 200) / 800 is 25 %, giving 50 + 25.
        // Counted from the previous event at 370 it would be about 21.
        QCOMPARE(e->volumen(), 75.0);
        QCOMPARE(e->indicadorAjuste(), QStringLiteral("Volumen 75%"));
        QCOMPARE(motor()->calls().constLast(), QStringLiteral("volume 75"));
        e->terminarAjustePantalla(1);
        // The indicator outlasts the release and goes away between 800 and 900 ms after it.
        avanzar(800);
        QVERIFY(!e->indicadorAjuste().isEmpty());
        avanzar(100);
        QVERIFY(e->indicadorAjuste().isEmpty());
        // Left half: brightness, limited to 0.35..1.5; a second finger stops it.
        e->iniciarAjustePantalla(1, 100, 400, ancho, alto);
        e->actualizarAjustePantalla(1, 100, 0, ancho, alto);
        QCOMPARE(e->brillo(), 1.5);
        QCOMPARE(e->indicadorAjuste(), QStringLiteral("Brillo 150%"));
        e->iniciarAjustePantalla(2, 300, 400, ancho, alto);
        // The first finger is still moving, but since a second one has touched the screen the
        // gesture is cancelled and brightness stays put.
        e->actualizarAjustePantalla(1, 100, 790, ancho, alto);
        QCOMPARE(e->brillo(), 1.5);
        e->terminarAjustePantalla(2);
        e->terminarAjustePantalla(1);
        e->iniciarAjustePantalla(3, 100, 400, ancho, alto);
        e->actualizarAjustePantalla(3, 100, 790, ancho, alto);
        // The full height spans the whole range, 1.5 - 0.35 = 1.15. Moving down 390 of 800 takes
        // off about 0.561 and leaves about 0.939; the tolerance absorbs floating-point rounding.
        QVERIFY(qAbs(e->brillo() - (1.5 - 1.15 * 390 / 800)) < 1e-9);
        e->actualizarAjustePantalla(3, 100, 800 + 400, ancho, alto);
        QVERIFY(qAbs(e->brillo() - 0.35) < 1e-9);
    }

    void teclas()
    {
        auto *e = crear(1);
        motor()->emitDuration(90 * kMin);
        motor()->emitPosition(90 * kMin - 5000);
        motor()->clearCalls();
        QVERIFY(e->manejarTeclaReproductor(Qt::Key_Right));
        QCOMPARE(motor()->calls().constLast(), QStringLiteral("seek %1").arg(90 * kMin));
        motor()->emitPosition(4000);
        QVERIFY(e->manejarTeclaReproductor(Qt::Key_Left));
        QCOMPARE(motor()->calls().constLast(), QStringLiteral("seek 0"));
        QVERIFY(e->manejarTeclaReproductor(Qt::Key_Space));
        QCOMPARE(motor()->calls().constLast(), QStringLiteral("pause"));
        QVERIFY(e->manejarTeclaReproductor(Qt::Key_Space));
        QCOMPARE(motor()->calls().constLast(), QStringLiteral("play"));
        QVERIFY(e->manejarTeclaReproductor(Qt::Key_M));
        QCOMPARE(e->volumen(), 0.0);
        QVERIFY(e->manejarTeclaReproductor(Qt::Key_M));
        QCOMPARE(e->volumen(), 100.0);
        QVERIFY(e->manejarTeclaReproductor(Qt::Key_Up));
        QCOMPARE(e->volumen(), 100.0);
        QVERIFY(e->manejarTeclaReproductor(Qt::Key_Down));
        QCOMPARE(e->volumen(), 95.0);
        QVERIFY(!e->manejarTeclaReproductor(Qt::Key_K));
        QSignalSpy cerrar(e, &ReproductorProScreenState::cerrar);
        QVERIFY(e->manejarTeclaReproductor(Qt::Key_Escape));
        QCOMPARE(cerrar.count(), 1);
    }

    void avanceSinDuracionYRetroceso()
    {
        auto *e = crear(1);
        // No duration has been reported, so there is no upper bound to apply: 4000 + 10,000 is
        // sent as it is.
        motor()->emitPosition(4000);
        motor()->clearCalls();
        e->avanzar10();
        QCOMPARE(motor()->calls().constLast(), QStringLiteral("seek 14000"));
        // Puts the position back to 4000 after the jump, so that going back 10 s would fall below
        // zero and has to stop at 0.
        motor()->emitPosition(4000);
        e->retroceder10();
        QCOMPARE(motor()->calls().constLast(), QStringLiteral("seek 0"));
    }

    // A track dialog is modal: while it is open no key acts on the film, and
    // Escape closes the dialog, not the player.
    void unDialogoAbiertoSeQuedaConLasTeclas_data()
    {
        QTest::addColumn<bool>("deAudio");
        QTest::newRow("audio") << true;
        QTest::newRow("subtítulos") << false;
    }
    void unDialogoAbiertoSeQuedaConLasTeclas()
    {
        QFETCH(bool, deAudio);
        test::LoopbackServer servidor;
        servidor.http().set_keep_alive_max_count(1); // no idle connection holds the stop
        servidor.http().Get(R"(/subtitles/movie/(.+)\.json)", [&](const httplib::Request &, httplib::Response &res) {
            // One usable entry is enough for the subtitle dialog to open; without a subtitle to
            // offer it would stay closed.
            const nlohmann::json lista = nlohmann::json::array({{{"url", "http://127.0.0.1:9/en.srt"}, {"lang", "eng"}}});
            res.set_content(nlohmann::json{{"subtitles", lista}}.dump(), "application/json");
        });
        QVERIFY(servidor.start());
        Settings::current().openSubtitlesBase = servidor.url().toString();
        Clock::setInstance(nullptr); // real sockets: real time

        auto *e = crear(1);
        motor()->emitAudioTracks({{1, {}, QStringLiteral("spa")}, {2, {}, QStringLiteral("eng")}});
        if (deAudio)
            e->mostrarSelectorAudio();
        else
            e->mostrarSelectorSubtitulos();
        // The audio dialog opens at once, but the subtitle one waits for the HTTP answer, hence
        // the retrying check.
        QTRY_VERIFY(e->selectorAbierto());
        motor()->clearCalls();
        QSignalSpy cerrar(e, &ReproductorProScreenState::cerrar);
        // The keys are reported as handled even though nothing happens. Returning false would let
        // them travel on to whatever lies below the dialog.
        for (int tecla : {Qt::Key_Space, Qt::Key_M, Qt::Key_F, Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down})
            QVERIFY(e->manejarTeclaReproductor(tecla));
        QVERIFY(motor()->calls().isEmpty());
        QCOMPARE(e->volumen(), 100.0);
        QVERIFY(e->selectorAbierto());

        QVERIFY(e->manejarTeclaReproductor(Qt::Key_Escape));
        QVERIFY(!e->selectorAbierto());
        QCOMPARE(cerrar.count(), 0);
        QVERIFY(!e->saliendo());
        // Lets any queued engine call come out before the log is checked for being empty.
        girar();
        QVERIFY(motor()->calls().isEmpty()); // dismissed: nothing chosen

        // Closed, the keys reach the film again.
        QVERIFY(e->manejarTeclaReproductor(Qt::Key_M));
        QCOMPARE(e->volumen(), 0.0);
    }

    // The engine takes subtitles only from http and https: entries with any
    // other address are never offered.
    void subtitulosQueElMotorRechazaNoSeOfrecen_data()
    {
        QTest::addColumn<QString>("direccion");
        QTest::newRow("archivo local") << "file:///etc/passwd";
        QTest::newRow("archivo en mayúsculas") << "FILE:///etc/passwd";
        QTest::newRow("ruta sin esquema") << "/home/vexto/es.srt";
        QTest::newRow("ftp") << "ftp://127.0.0.1/es.srt";
        QTest::newRow("dispositivo de libav") << "av://lavfi:sine";
        QTest::newRow("datos en línea") << "data:text/plain,1";
        QTest::newRow("memoria") << "memory://1";
        QTest::newRow("http sin servidor") << "http:///etc/passwd";
    }
    void subtitulosQueElMotorRechazaNoSeOfrecen()
    {
        QFETCH(QString, direccion);
        test::LoopbackServer servidor;
        servidor.http().set_keep_alive_max_count(1); // no idle connection holds the stop
        const std::string valida = "http://127.0.0.1:9/en.srt";
        servidor.http().Get(R"(/subtitles/movie/(.+)\.json)", [&](const httplib::Request &, httplib::Response &res) {
            nlohmann::json lista = nlohmann::json::array();
            lista.push_back({{"url", direccion.toStdString()}, {"lang", "spa"}});
            // The valid entry sits between two bad ones, so the filter has to drop both and still
            // keep the one in the middle.
            lista.push_back({{"url", valida}, {"lang", "eng"}});
            lista.push_back({{"url", direccion.toStdString()}, {"lang", "fre"}});
            res.set_content(nlohmann::json{{"subtitles", lista}}.dump(), "application/json");
        });
        QVERIFY(servidor.start());
        Settings::current().openSubtitlesBase = servidor.url().toString();
        Clock::setInstance(nullptr);

        auto *e = crear(1);
        e->mostrarSelectorSubtitulos();
        QTRY_VERIFY(e->subtitulosCargados());
        QTRY_VERIFY(!e->selectorSubtitulos().isEmpty());
        QCOMPARE(e->subtitulosExternos().size(), 1);
        QCOMPARE(e->subtitulosExternos().first().url, QString::fromStdString(valida));
        // Two rows for one subtitle: row 0 turns subtitles off and row 1 is the English one.
        QCOMPARE(e->selectorSubtitulos().size(), 2);
        QCOMPARE(e->selectorSubtitulos().at(1).toMap().value("etiqueta").toString(), QStringLiteral("Inglés"));
    }

    // Minimising the window is how a desktop sends the player away: playback
    // pauses and the progress is saved; other window states leave it playing.
    void minimizarLaVentanaPausa_data()
    {
        QTest::addColumn<Qt::WindowState>("estadoVentana");
        QTest::addColumn<bool>("pausa");
        QTest::newRow("minimizada") << Qt::WindowMinimized << true;
        QTest::newRow("maximizada") << Qt::WindowMaximized << false;
        QTest::newRow("pantalla completa") << Qt::WindowFullScreen << false;
    }
    void minimizarLaVentanaPausa()
    {
        QFETCH(Qt::WindowState, estadoVentana);
        QFETCH(bool, pausa);
        QWindow ventana;
        ventana.resize(640, 360);
        ventana.show();
        auto *e = crear(1);
        e->setVentana(&ventana);
        // Leaves the position at 3000, the value the minimised row later expects to find saved.
        reproducir(0, 3000);
        QVERIFY(e->reproduciendo());
        motor()->clearCalls();

        ventana.setWindowStates(estadoVentana);
        girar();
        QCOMPARE(motor()->calls().contains(QStringLiteral("pause")), pausa);
        QCOMPARE(e->reproduciendo(), !pausa);
        // The save finishes some time after the pause, so it is waited for. The other rows keep
        // playing and have no such save to check.
        if (pausa)
            QTRY_COMPARE(guardado(550), qint64(3000));

        // Brought back, it stays as the viewer left it.
        ventana.setWindowStates(Qt::WindowNoState);
        girar();
        QVERIFY(!motor()->calls().contains(QStringLiteral("play")));
    }

    // Leaving full screen gives the window back the state it had before: a
    // maximised window stays maximised, whichever way full screen ends.
    void alSalirDePantallaCompletaLaVentanaVuelveASuEstado_data()
    {
        QTest::addColumn<Qt::WindowState>("antes");
        QTest::addColumn<QString>("salida");
        // Crosses two starting states with three ways out, giving six rows with names such as
        // "maximizada, Escape".
        for (const auto &[nombre, estado] : {std::pair{"maximizada", Qt::WindowMaximized}, std::pair{"normal", Qt::WindowNoState}}) {
            for (const char *salida : {"botón", "Escape", "cerrar"})
                QTest::addRow("%s, %s", nombre, salida) << estado << QString::fromUtf8(salida);
        }
    }
    void alSalirDePantallaCompletaLaVentanaVuelveASuEstado()
    {
        QFETCH(Qt::WindowState, antes);
        QFETCH(QString, salida);
        QWindow ventana;
        ventana.resize(640, 360);
        ventana.show();
        ventana.setWindowStates(antes);
        auto *e = crear(1);
        e->setVentana(&ventana);

        e->alternarPantallaCompleta();
        QVERIFY(e->pantallaCompleta());
        // Exact equality: while full screen, the window must not carry the maximised flag along
        // with it.
        QCOMPARE(ventana.windowStates(), Qt::WindowStates(Qt::WindowFullScreen));
        if (salida == u"botón")
            e->alternarPantallaCompleta();
        else if (salida == u"Escape")
            QVERIFY(e->manejarTeclaReproductor(Qt::Key_Escape));
        else
            e->cerrarReproductor();
        girar();
        QVERIFY(!e->pantallaCompleta());
        QCOMPARE(ventana.windowStates(), Qt::WindowStates(antes));
        // In full screen, Escape and the button go back to the window and keep the player open;
        // just the close also leaves the player.
        QCOMPARE(e->saliendo(), salida == u"cerrar");
    }

    // External subtitles from a small addon on loopback: first six Spanish
    // ones checked, duplicates dropped, "none" turns them off once loaded.
    void subtitulosExternos()
    {
        test::LoopbackServer servidor;
        // Atomic because the server's handlers run on its own threads while the test reads the
        // count.
        std::atomic<int> verificaciones{0};
        // Captured by reference and filled in after the start, because the port is not known until
        // then. No request arrives before that.
        std::string base;
        servidor.http().Get(R"(/subtitles/movie/(.+)\.json)", [&](const httplib::Request &req, httplib::Response &res) {
            // Thirteen entries go out and ten survive. The nine Spanish ones and en.srt stay; the
            // second s0.srt repeats an address, 7 is not an object and the last one has an empty
            // address.
            nlohmann::json lista = nlohmann::json::array();
            for (int i = 0; i < 9; ++i)
                lista.push_back({{"url", base + "/s" + std::to_string(i) + ".srt"}, {"lang", "spa"}});
            lista.push_back({{"url", base + "/s0.srt"}, {"lang", "eng"}});
            lista.push_back({{"url", base + "/en.srt"}});
            lista.push_back(7);
            lista.push_back({{"url", ""}, {"lang", "fre"}});
            res.set_content(nlohmann::json{{"subtitles", lista}, {"id", req.matches[1].str()}}.dump(), "application/json");
        });
        servidor.http().Get(R"(/s(\d)\.srt)", [&](const httplib::Request &req, httplib::Response &res) {
            // The language check asks for a part of the file with a Range header, which tells it
            // apart from a plain download.
            if (req.has_header("Range"))
                ++verificaciones;
            std::string texto = "1\n00:00:01,000 --> 00:00:02,000\n";
            for (int i = 0; i < 40; ++i)
                texto += req.matches[1].str() == "1" ? "the man and you with that\n" : "el hombre y la mujer\n";
            res.set_content(texto, "application/x-subrip");
        });
        QVERIFY(servidor.start());
        base = servidor.url().toString().toStdString();
        // The addresses are joined with "/", so a trailing slash here would double it and break
        // the comparison of the sub-add call below.
        if (!base.empty() && base.back() == '/')
            base.pop_back();
        Settings::current().openSubtitlesBase = QString::fromStdString(base);
        pruebas::esperar(PreferenciasReproduccionPerfilService::guardarSubtitulo(550, QStringLiteral("none")));

        Clock::setInstance(nullptr); // real sockets: real time
        auto *e = crear(1);
        e->mostrarSelectorSubtitulos();
        // Asking twice while the list is still loading must not start a second load; the count of
        // exactly six checks would show it.
        e->mostrarSelectorSubtitulos();
        QTRY_VERIFY(e->subtitulosCargados());
        QTRY_VERIFY(!e->selectorSubtitulos().isEmpty());
        const auto pistas = e->subtitulosExternos();
        QCOMPARE(pistas.size(), 10);
        QCOMPARE(verificaciones.load(), 6);
        QCOMPARE(pistas.at(0).idioma, QStringLiteral("spa"));
        QCOMPARE(pistas.at(1).idioma, QStringLiteral("en")); // declared Spanish, written in English
        QCOMPARE(pistas.at(1).titulo, QStringLiteral("Inglés"));
        // The entry without a language stays in the list, marked as undetermined.
        QCOMPARE(pistas.at(9).idioma, QStringLiteral("und"));
        QTRY_COMPARE(motor()->propertySets(QStringLiteral("sid")), QStringList{QStringLiteral("sid no")});

        const QVariantList filas = e->selectorSubtitulos();
        // Ten subtitles plus the row that turns them off, so row n stands for subtitle n - 1 and
        // row 1 picks s0.srt.
        QCOMPARE(filas.size(), 11);
        QCOMPARE(filas.at(0).toMap().value("etiqueta").toString(), QStringLiteral("Desactivar subtítulos"));
        QCOMPARE(filas.at(1).toMap().value("etiqueta").toString(), QStringLiteral("Español"));
        e->elegirSubtitulo(1);
        // Declared as "spa" but remembered as "es", the same two-letter form the audio preference
        // uses.
        QTRY_COMPARE(PreferenciasReproduccionPerfilService::subtituloPara(550), std::optional<QString>(QStringLiteral("es")));
        QVERIFY(e->subtituloElegido().has_value());
        QVERIFY(motor()->calls().constLast().startsWith(QStringLiteral("sub-add ") + QString::fromStdString(base) + "/s0.srt"));
        QVERIFY(e->selectorSubtitulos().isEmpty());
    }

    void sinRespuestaDelAddonNoHaySelector()
    {
        Settings::current().openSubtitlesBase = QStringLiteral("http://127.0.0.1:9");
        Clock::setInstance(nullptr);
        auto *e = crear(1);
        e->mostrarSelectorSubtitulos();
        // A failed request also counts as loaded; otherwise the player would go on waiting for a
        // list that is not coming.
        QTRY_VERIFY(e->subtitulosCargados());
        girar();
        QVERIFY(e->subtitulosExternos().isEmpty());
        // With no subtitles the dialog does not open at all, not even with just the row that turns
        // them off.
        QVERIFY(e->selectorSubtitulos().isEmpty());
    }

    // ---- the keyboard on the controls ------------------------------------------------

    // Tab from the picture lands on play/pause and goes round in reading
    // order; the arrows move along a row and between rows, landing where the
    // keyboard was last in that row; Escape hands the keys back to the
    // picture. The card's buttons count only while it shows.
    void ordenDelFoco_data()
    {
        QTest::addColumn<QList<int>>("teclas");
        QTest::addColumn<QString>("foco");
        using L = QList<int>;
        QTest::newRow("Tab entra por reproducir") << L{Qt::Key_Tab} << "reproducirPausar";
        QTest::newRow("Tab sigue la lectura") << L{Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab} << "busqueda";
        QTest::newRow("Tab da la vuelta") << L{Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab} << "volver";
        QTest::newRow("Mayús+Tab desde la imagen") << L{Qt::Key_Backtab} << "busqueda";
        QTest::newRow("Mayús+Tab vuelve") << L{Qt::Key_Tab, Qt::Key_Backtab} << "retroceder";
        QTest::newRow("arriba: el audio, no volver") << L{Qt::Key_Tab, Qt::Key_Up} << "audio";
        QTest::newRow("a lo largo de la fila") << L{Qt::Key_Tab, Qt::Key_Up, Qt::Key_Right, Qt::Key_Right}
                                               << "silencio";
        QTest::newRow("la fila se acaba") << L{Qt::Key_Tab, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right} << "avanzar";
        QTest::newRow("abajo: la barra") << L{Qt::Key_Tab, Qt::Key_Down} << "busqueda";
        QTest::newRow("debajo de la barra no hay nada") << L{Qt::Key_Tab, Qt::Key_Down, Qt::Key_Down} << "busqueda";
        QTest::newRow("cada fila recuerda") << L{Qt::Key_Tab, Qt::Key_Up, Qt::Key_Right, Qt::Key_Down, Qt::Key_Left,
                                                Qt::Key_Up}
                                            << "subtitulos";
        QTest::newRow("Escape suelta") << L{Qt::Key_Tab, Qt::Key_Up, Qt::Key_Escape} << "";
        QTest::newRow("con la tarjeta: debajo del centro") << L{-1, Qt::Key_Tab, Qt::Key_Down} << "verAhora";
        QTest::newRow("con la tarjeta: por Tab") << L{-1, Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab}
                                                 << "cancelar";
        QTest::newRow("las flechas llegan al final de la fila")
            << L{Qt::Key_Tab, Qt::Key_Up, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right,
                 Qt::Key_Right}
            << "mapaTeclas";
    }
    void ordenDelFoco()
    {
        QFETCH(QList<int>, teclas);
        QFETCH(QString, foco);
        pruebas::esperar(PreferenciasReproduccionPerfilService::guardarAjustesGenerales(std::nullopt, true));
        auto *e = crear(1, 0, QStringLiteral("series"));
        motor()->emitDuration(1'200'000);
        reproducir(0, 1000);
        for (int tecla : teclas) {
            if (tecla < 0) {
                // -1: the next-episode card comes up.
                e->setSiguienteEpisodio({{"temporada", 1}, {"episodio", 3}});
                motor()->emitPosition(1'190'000);
                QVERIFY(e->siguiente()->visible());
                continue;
            }
            QVERIFY(e->manejarTeclaReproductor(tecla));
        }
        QCOMPARE(e->foco()->nombreActual(), foco);
        QVERIFY(e->controlesVisibles());
        QVERIFY(!e->saliendo());
    }

    // On a control, Enter and Space press it; on the volume and seek bars
    // Left and Right move the bar and Space plays or pauses. The letters
    // still act on the film. Escape first gives the keys back to the
    // picture (where the arrows seek again), then closes.
    void teclasSobreUnControl()
    {
        auto *e = crear(1);
        motor()->emitDuration(90 * kMin);
        reproducir(0, 1000);
        QSignalSpy cerrar(e, &ReproductorProScreenState::cerrar);
        const auto pulsar = [e](std::initializer_list<int> teclas) {
            for (int t : teclas)
                QVERIFY(e->manejarTeclaReproductor(t));
        };

        pulsar({Qt::Key_Tab, Qt::Key_Up, Qt::Key_Right, Qt::Key_Right}); // the mute button
        QCOMPARE(e->foco()->nombreActual(), QStringLiteral("silencio"));
        pulsar({Qt::Key_Return});
        QCOMPARE(e->volumen(), 0.0);
        pulsar({Qt::Key_Space});
        QCOMPARE(e->volumen(), 100.0);

        pulsar({Qt::Key_Right, Qt::Key_Down, Qt::Key_Down, Qt::Key_Up}); // the volume bar: Up and Down set it
        QCOMPARE(e->foco()->nombreActual(), QStringLiteral("volumen"));
        QCOMPARE(e->volumen(), 95.0);
        pulsar({Qt::Key_Left});
        QCOMPARE(e->foco()->nombreActual(), QStringLiteral("silencio"));

        motor()->clearCalls();
        pulsar({Qt::Key_Down, Qt::Key_Left}); // the back button
        QCOMPARE(e->foco()->nombreActual(), QStringLiteral("retroceder"));
        QVERIFY(motor()->calls().isEmpty()); // moving the focus seeks nothing
        motor()->emitPosition(60'000);
        pulsar({Qt::Key_Enter});
        QCOMPARE(motor()->calls().constLast(), QStringLiteral("seek 50000"));

        pulsar({Qt::Key_Down, Qt::Key_Down, Qt::Key_Right}); // the seek bar
        QCOMPARE(e->foco()->nombreActual(), QStringLiteral("busqueda"));
        QCOMPARE(motor()->calls().constLast(), QStringLiteral("seek 60000"));
        pulsar({Qt::Key_Space});
        QCOMPARE(motor()->calls().constLast(), QStringLiteral("pause"));
        pulsar({Qt::Key_M}); // a letter acts as always, the focus stays
        QCOMPARE(e->volumen(), 0.0);
        QCOMPARE(e->foco()->nombreActual(), QStringLiteral("busqueda"));

        pulsar({Qt::Key_Escape});
        QCOMPARE(e->foco()->nombreActual(), QString());
        QCOMPARE(cerrar.count(), 0);
        motor()->emitPosition(60'000);
        pulsar({Qt::Key_Right});
        QCOMPARE(motor()->calls().constLast(), QStringLiteral("seek 70000"));
        pulsar({Qt::Key_Escape});
        QCOMPARE(cerrar.count(), 1);

        // The back button closes the player too.
        auto *otro = crear(1);
        QSignalSpy cerrarOtro(otro, &ReproductorProScreenState::cerrar);
        for (int t : {Qt::Key_Tab, Qt::Key_Up, Qt::Key_Left, Qt::Key_Space})
            QVERIFY(otro->manejarTeclaReproductor(t));
        QCOMPARE(cerrarOtro.count(), 1);
    }

    // The keys go back to the picture when nothing is left to be on: the
    // controls hid, the pointer took over, or the failure card came up.
    void elFocoVuelveALaImagen_data()
    {
        QTest::addColumn<QString>("caso");
        QTest::newRow("los controles se ocultan") << "ocultos";
        QTest::newRow("el puntero") << "puntero";
        QTest::newRow("la tarjeta de fallo") << "fallo";
    }
    void elFocoVuelveALaImagen()
    {
        QFETCH(QString, caso);
        auto *e = crear(1);
        reproducir(0, 1000);
        QObject objetivo;
        QKeyEvent tecla(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QCoreApplication::sendEvent(&objetivo, &tecla); // the keyboard drives the interface
        QVERIFY(e->manejarTeclaReproductor(Qt::Key_Tab));
        QCOMPARE(e->foco()->nombreActual(), QStringLiteral("reproducirPausar"));
        if (caso == u"ocultos") {
            reproducir(1250, 2500);
            QCOMPARE(e->foco()->nombreActual(), QStringLiteral("reproducirPausar"));
            reproducir(3750, 750);
            QVERIFY(!e->controlesVisibles());
        } else if (caso == u"puntero") {
            QMouseEvent clic(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                             Qt::NoModifier);
            QCoreApplication::sendEvent(&objetivo, &clic);
        } else {
            motor()->setOpenBehaviour(FakeMediaEngine::OpenBehaviour::Hold);
            motor()->emitError(QStringLiteral("network error"));
            avanzar(10'000);
            QVERIFY(e->fallo()->visible());
        }
        QCOMPARE(e->foco()->nombreActual(), QString());
        // Space is the picture's again: play or pause, not the button.
        if (caso != u"fallo") {
            motor()->clearCalls();
            QVERIFY(e->manejarTeclaReproductor(Qt::Key_Space));
            QCOMPARE(motor()->calls(), QStringList{QStringLiteral("pause")});
        }
    }

    // "?" shows the key map; while it shows no key reaches the film and the
    // controls stay up; "?" or Escape closes it (Escape does not close the
    // player). The map lists every key the player answers.
    void mapaDeTeclas()
    {
        auto *e = crear(1);
        reproducir(0, 1000);
        QSignalSpy cerrar(e, &ReproductorProScreenState::cerrar);
        QVERIFY(e->manejarTeclaReproductor(Qt::Key_Question));
        QVERIFY(e->mapaTeclas()->visible());
        motor()->clearCalls();
        for (int t : {Qt::Key_Space, Qt::Key_M, Qt::Key_Right, Qt::Key_Up, Qt::Key_F, Qt::Key_Tab, Qt::Key_A,
                      Qt::Key_Return})
            QVERIFY(e->manejarTeclaReproductor(t));
        QVERIFY(motor()->calls().isEmpty());
        QCOMPARE(e->volumen(), 100.0);
        QCOMPARE(e->foco()->nombreActual(), QString());
        avanzar(5000);
        QVERIFY(e->controlesVisibles());
        QVERIFY(e->manejarTeclaReproductor(Qt::Key_Question));
        QVERIFY(!e->mapaTeclas()->visible());
        avanzar(3100);
        QVERIFY(!e->controlesVisibles());

        // From its button too; Escape closes only the map.
        QVERIFY(e->manejarTeclaReproductor(Qt::Key_Tab));
        for (int t : {Qt::Key_Up, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right,
                      Qt::Key_Right, Qt::Key_Right})
            QVERIFY(e->manejarTeclaReproductor(t));
        QCOMPARE(e->foco()->nombreActual(), QStringLiteral("mapaTeclas"));
        QVERIFY(e->manejarTeclaReproductor(Qt::Key_Return));
        QVERIFY(e->mapaTeclas()->visible());
        QVERIFY(e->manejarTeclaReproductor(Qt::Key_Escape));
        QVERIFY(!e->mapaTeclas()->visible());
        QCOMPARE(cerrar.count(), 0);
        QVERIFY(!e->saliendo());

        QStringList teclas;
        for (const QVariant &fila : MapaTeclas::filas()) {
            const QVariantMap m = fila.toMap();
            QVERIFY(!m.value("accion").toString().isEmpty());
            teclas += m.value("teclas").toString().split(QRegularExpression(QStringLiteral("[ ,+]+")));
        }
        for (const char *t : {"Espacio", "←", "→", "↑", "↓", "M", "F", "A", "S", "V", "G", "H", "[", "]", "Tab",
                              "Mayús", "Enter", "?", "Esc"})
            QVERIFY2(teclas.contains(QString::fromUtf8(t)), t);
    }

    // A opens the audio selector; with no audio track nothing opens and the
    // key only brings the controls back.
    void laTeclaAAbreElAudio()
    {
        auto *e = crear(1);
        reproducir(0, 1000);
        avanzar(3100);
        QVERIFY(!e->controlesVisibles());
        QVERIFY(e->manejarTeclaReproductor(Qt::Key_A));
        QVERIFY(e->selectorAudio().isEmpty());
        QVERIFY(e->controlesVisibles());
        motor()->emitAudioTracks({{1, {}, QStringLiteral("spa")}, {2, {}, QStringLiteral("eng")}});
        QVERIFY(e->manejarTeclaReproductor(Qt::Key_A));
        QCOMPARE(e->selectorAudio().size(), 2);
        QVERIFY(e->manejarTeclaReproductor(Qt::Key_Escape));
        QVERIFY(e->selectorAudio().isEmpty());
        QVERIFY(!e->saliendo());
    }

    // S opens the subtitle selector (loading the subtitles first); V turns
    // them on (the remembered language's, else the first offered), off, and
    // on again with the one shown before; each is remembered for the title.
    void teclasSYV_data()
    {
        QTest::addColumn<QString>("recordado");
        QTest::addColumn<QString>("primero"); // the file V shows first
        QTest::newRow("sin preferencia: el primero") << "" << "en.srt";
        QTest::newRow("el idioma recordado") << "es" << "es.srt";
        QTest::newRow("recordado apagado: el primero") << "none" << "en.srt";
    }
    void teclasSYV()
    {
        QFETCH(QString, recordado);
        QFETCH(QString, primero);
        test::LoopbackServer servidor;
        servidor.http().set_keep_alive_max_count(1); // no idle connection holds the stop
        std::string base;
        servidor.http().Get(R"(/subtitles/movie/(.+)\.json)", [&](const httplib::Request &, httplib::Response &res) {
            const nlohmann::json lista = nlohmann::json::array(
                {{{"url", base + "/en.srt"}, {"lang", "eng"}}, {{"url", base + "/es.srt"}, {"lang", "es"}}});
            res.set_content(nlohmann::json{{"subtitles", lista}}.dump(), "application/json");
        });
        servidor.http().Get(R"(/(\w+)\.srt)", [](const httplib::Request &req, httplib::Response &res) {
            std::string texto = "1\n00:00:01,000 --> 00:00:04,000\n";
            for (int i = 0; i < 20; ++i)
                texto += req.matches[1].str() == "es" ? "el señor y la casa, pero ahora no\n" : "the house and you\n";
            res.set_content(texto + "\n", "application/x-subrip");
        });
        QVERIFY(servidor.start());
        base = servidor.url().toString().toStdString();
        if (!base.empty() && base.back() == '/')
            base.pop_back();
        Settings::current().openSubtitlesBase = QString::fromStdString(base);
        if (!recordado.isEmpty())
            pruebas::esperar(PreferenciasReproduccionPerfilService::guardarSubtitulo(550, recordado));
        Clock::setInstance(nullptr); // real sockets: real time

        auto *e = crear(1);
        QVERIFY(e->manejarTeclaReproductor(Qt::Key_S));
        QTRY_COMPARE(e->selectorSubtitulos().size(), 3);
        QVERIFY(e->manejarTeclaReproductor(Qt::Key_Escape));
        QVERIFY(e->selectorSubtitulos().isEmpty());
        // The load applies a remembered language; start from off.
        QTRY_COMPARE(e->subtitulosActivos(), recordado == u"es");
        if (e->subtitulosActivos()) {
            QVERIFY(e->manejarTeclaReproductor(Qt::Key_V));
            QTRY_VERIFY(!e->subtitulosActivos());
        }

        motor()->clearCalls();
        QVERIFY(e->manejarTeclaReproductor(Qt::Key_V));
        QTRY_VERIFY(e->subtitulosActivos());
        QVERIFY2(motor()->calls().constLast().endsWith(QStringLiteral("/") + primero + QStringLiteral(" ") +
                                                       e->subtituloElegido()->titulo + QStringLiteral(" ") +
                                                       e->subtituloElegido()->idioma),
                 qPrintable(motor()->calls().join(u'|')));
        const QString elegido = e->subtituloElegido()->url;
        QTRY_COMPARE(PreferenciasReproduccionPerfilService::subtituloPara(550),
                     std::optional<QString>(normalizarCodigoIdioma(e->subtituloElegido()->idioma)));

        QVERIFY(e->manejarTeclaReproductor(Qt::Key_V));
        QTRY_VERIFY(!e->subtitulosActivos());
        QCOMPARE(motor()->calls().constLast(), QStringLiteral("set sid no"));
        QTRY_COMPARE(PreferenciasReproduccionPerfilService::subtituloPara(550), std::optional<QString>(QStringLiteral("none")));

        QVERIFY(e->manejarTeclaReproductor(Qt::Key_V));
        QTRY_VERIFY(e->subtitulosActivos());
        QCOMPARE(e->subtituloElegido()->url, elegido);

        // G and H move the shown subtitle by 100 ms, with Shift by 1 s; the
        // delay is the subtitle's own and comes back with it.
        QVERIFY(e->manejarTeclaReproductor(Qt::Key_H));
        QVERIFY(e->manejarTeclaReproductor(Qt::Key_H, Qt::ShiftModifier));
        QVERIFY(e->manejarTeclaReproductor(Qt::Key_G));
        QCOMPARE(e->tiempo()->retrasoSubtitulosMs(), qint64(1000));
        QCOMPARE(motor()->lastProperty(QStringLiteral("sub-delay")), QStringLiteral("1.000"));
        QVERIFY(e->manejarTeclaReproductor(Qt::Key_V));
        QTRY_VERIFY(!e->subtitulosActivos());
        QCOMPARE(motor()->lastProperty(QStringLiteral("sub-delay")), QStringLiteral("0.000"));
        QVERIFY(!e->manejarTeclaReproductor(Qt::Key_G));     // nothing shown, nothing to move
        QCOMPARE(e->tiempo()->retrasoSubtitulosMs(), qint64(0));
        QVERIFY(e->manejarTeclaReproductor(Qt::Key_V));
        QTRY_VERIFY(e->subtitulosActivos());
        QCOMPARE(e->tiempo()->retrasoSubtitulosMs(), qint64(1000));
        QCOMPARE(motor()->lastProperty(QStringLiteral("sub-delay")), QStringLiteral("1.000"));
        e->cerrarReproductor();
        QCOMPARE(PreferenciasReproduccionPerfilService::retrasoSubtitulosPara(550, elegido), qint64(1000));
    }

    // [ and ] change the speed in steps of 0.25 (0.5 to 2); hidden controls
    // answer in the middle; the speed control goes round; a new title
    // starts at normal speed.
    void velocidadPorTeclas()
    {
        auto *e = crear(1);
        reproducir(0, 1000);
        avanzar(3100);
        QVERIFY(!e->controlesVisibles());
        QVERIFY(e->manejarTeclaReproductor(Qt::Key_BracketRight));
        QVERIFY(e->manejarTeclaReproductor(Qt::Key_BracketRight));
        QCOMPARE(motor()->lastProperty(QStringLiteral("speed")), QStringLiteral("1.50"));
        QVERIFY(e->indicacion()->visible());
        QCOMPARE(e->indicacion()->texto(), QStringLiteral("1.5") + QChar(0x00D7));
        QVERIFY(!e->controlesVisibles());
        for (int i = 0; i < 8; ++i)
            QVERIFY(e->manejarTeclaReproductor(Qt::Key_BracketLeft));
        QCOMPARE(e->tiempo()->velocidad(), 0.5);
        e->tiempo()->fijarVelocidad(2.0);
        e->tiempo()->siguienteVelocidad();
        QCOMPARE(e->tiempo()->velocidad(), 0.5);
    }

    // ---- tracks dialogs ----------------------------------------------------------------

    // The dialogs mark the track playing, and rows that would read the same
    // carry what tells them apart: the track's own title, else a number.
    void lasPistasIgualesSeDistinguen()
    {
        pruebas::esperar(PreferenciasReproduccionPerfilService::guardarAudio(550, QStringLiteral("es")));
        auto *e = crear(1);
        const auto filas = [](const QVariantList &lista, const char *campo) {
            QStringList r;
            for (const QVariant &v : lista)
                r << v.toMap().value(QLatin1String(campo)).toString();
            return r;
        };
        const auto marcadas = [](const QVariantList &lista) {
            QList<int> r;
            for (int i = 0; i < lista.size(); ++i)
                if (lista.at(i).toMap().value("marcado").toBool())
                    r << i;
            return r;
        };
        // The engine does not say which one plays: the remembered language's first.
        motor()->emitAudioTracks({{1, {}, QStringLiteral("spa")},
                                  {2, QStringLiteral("Comentarios"), QStringLiteral("eng")},
                                  {3, {}, QStringLiteral("eng")},
                                  {4, {}, QStringLiteral("spa")},
                                  {5, {}, QStringLiteral("fre")}});
        e->mostrarSelectorAudio();
        QCOMPARE(filas(e->selectorAudio(), "etiqueta"),
                 (QStringList{"Audio: Español", "Audio: Inglés", "Audio: Inglés", "Audio: Español", "Audio: Francés"}));
        QCOMPARE(filas(e->selectorAudio(), "detalle"), (QStringList{"1", "Comentarios", "2", "2", ""}));
        QCOMPARE(marcadas(e->selectorAudio()), QList<int>{0});
        e->elegirAudio(-1);
        // It says: that one is marked, and only that one.
        motor()->emitAudioTracks({{1, {}, QStringLiteral("spa")},
                                  {2, QStringLiteral("Comentarios"), QStringLiteral("eng")},
                                  {3, {}, QStringLiteral("eng"), true}});
        e->mostrarSelectorAudio();
        QCOMPARE(marcadas(e->selectorAudio()), QList<int>{2});
        QCOMPARE(filas(e->selectorAudio(), "detalle"), (QStringList{"", "Comentarios", "2"}));
        e->elegirAudio(-1);
    }

    // Subtitles from an addon that offers the same language twice: numbered;
    // the one shown is marked, or the off entry while none is.
    void losSubtitulosIgualesSeDistinguen()
    {
        test::LoopbackServer servidor;
        servidor.http().set_keep_alive_max_count(1);
        std::string base;
        servidor.http().Get(R"(/subtitles/movie/(.+)\.json)", [&](const httplib::Request &, httplib::Response &res) {
            const nlohmann::json lista = nlohmann::json::array({{{"url", base + "/a.srt"}, {"lang", "eng"}},
                                                                {{"url", base + "/b.srt"}, {"lang", "fre"}},
                                                                {{"url", base + "/c.srt"}, {"lang", "en"}}});
            res.set_content(nlohmann::json{{"subtitles", lista}}.dump(), "application/json");
        });
        servidor.http().Get(R"(/(\w+)\.srt)", [](const httplib::Request &, httplib::Response &res) {
            res.set_content("1\n00:00:01,000 --> 00:00:04,000\nthe house and you\n\n", "application/x-subrip");
        });
        QVERIFY(servidor.start());
        base = servidor.url().toString().toStdString();
        if (!base.empty() && base.back() == '/')
            base.pop_back();
        Settings::current().openSubtitlesBase = QString::fromStdString(base);
        Clock::setInstance(nullptr);

        auto *e = crear(1);
        e->mostrarSelectorSubtitulos();
        QTRY_COMPARE(e->selectorSubtitulos().size(), 4);
        QStringList textos;
        QList<int> marcadas;
        for (int i = 0; i < 4; ++i) {
            const QVariantMap m = e->selectorSubtitulos().at(i).toMap();
            textos << m.value("etiqueta").toString() + u'|' + m.value("detalle").toString();
            if (m.value("marcado").toBool())
                marcadas << i;
        }
        QCOMPARE(textos, (QStringList{"Desactivar subtítulos|", "Inglés|1", "Francés|", "Inglés|2"}));
        QCOMPARE(marcadas, QList<int>{0});
        e->elegirSubtitulo(3);
        QTRY_VERIFY(e->subtitulosActivos());
        e->mostrarSelectorSubtitulos();
        QTRY_COMPARE(e->selectorSubtitulos().size(), 4);
        QVERIFY(e->selectorSubtitulos().at(3).toMap().value("marcado").toBool());
        QVERIFY(!e->selectorSubtitulos().at(0).toMap().value("marcado").toBool());
        QVERIFY(!e->selectorSubtitulos().at(1).toMap().value("marcado").toBool());
    }

    // ---- the next-episode card ---------------------------------------------------------

    // An episode of 20 minutes, the profile wanting the next one: the card
    // comes up 15 s before the end with a 10 s countdown, and what the viewer
    // does with it decides what follows.
    void tarjetaDelSiguienteEpisodio_data()
    {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<bool>("cierra");    // the player makes way for the next episode
        QTest::addColumn<qint64>("cuandoMs"); // after the card came up
        QTest::newRow("la cuenta llega a cero") << "cuenta" << true << qint64(10'000);
        QTest::newRow("VER AHORA") << "ver" << true << qint64(0);
        QTest::newRow("Enter en la imagen") << "enter" << true << qint64(0);
        QTest::newRow("VER AHORA con el teclado") << "foco" << true << qint64(0);
        QTest::newRow("CANCELAR se queda") << "cancelar" << false << qint64(0);
        QTest::newRow("Escape cancela") << "escape" << false << qint64(0);
        QTest::newRow("la pausa detiene la cuenta") << "pausa" << true << qint64(10'000);
        QTest::newRow("el final no la detiene") << "final" << true << qint64(10'000);
        QTest::newRow("volver atrás la quita, y vuelve") << "atras" << true << qint64(12'000);
    }
    void tarjetaDelSiguienteEpisodio()
    {
        QFETCH(QString, caso);
        QFETCH(bool, cierra);
        QFETCH(qint64, cuandoMs);
        pruebas::esperar(PreferenciasReproduccionPerfilService::guardarAjustesGenerales(std::nullopt, true));
        auto *e = crear(1, 0, QStringLiteral("series"));
        e->setSiguienteEpisodio({{"temporada", 2}, {"episodio", 1}, {"nombre", "El regreso"},
                                 {"imagen", "http://127.0.0.1:9/t/p/w500/s.jpg"}});
        SiguienteEpisodio *tarjeta = e->siguiente();
        QSignalSpy cerrar(e, &ReproductorProScreenState::cerrar);
        motor()->emitDuration(1'200'000);
        reproducir(1'180'000, 4750);
        QVERIFY(!tarjeta->visible());
        motor()->emitPosition(1'185'000);
        QVERIFY(tarjeta->visible());
        QCOMPARE(tarjeta->segundos(), 10);
        QCOMPARE(tarjeta->etiqueta(), QStringLiteral("T2 E1"));
        QCOMPARE(tarjeta->nombre(), QStringLiteral("El regreso"));

        qint64 transcurrido = 0;
        const auto esperar = [&](qint64 ms) {
            // The film plays on under the card.
            for (qint64 t = 0; t < ms; t += 250) {
                if (motor()->isPlaying())
                    motor()->emitPosition(qMin<qint64>(1'200'000, 1'185'000 + transcurrido + t));
                avanzar(250);
            }
            transcurrido += ms;
        };
        if (caso == u"ver") {
            tarjeta->verAhora();
        } else if (caso == u"enter") {
            QVERIFY(e->manejarTeclaReproductor(Qt::Key_Return));
        } else if (caso == u"foco") {
            for (int t : {Qt::Key_Tab, Qt::Key_Down, Qt::Key_Space})
                QVERIFY(e->manejarTeclaReproductor(t));
        } else if (caso == u"cancelar") {
            esperar(3000);
            tarjeta->cancelar();
        } else if (caso == u"escape") {
            QVERIFY(e->manejarTeclaReproductor(Qt::Key_Escape));
        } else if (caso == u"pausa") {
            esperar(3000);
            QVERIFY(e->manejarTeclaReproductor(Qt::Key_Space));
            avanzar(5000);
            QCOMPARE(tarjeta->segundos(), 7);
            QVERIFY(e->manejarTeclaReproductor(Qt::Key_Space));
            esperar(2000);
            QCOMPARE(tarjeta->segundos(), 5);
        } else if (caso == u"final") {
            esperar(6000);
            motor()->emitPosition(1'200'000);
            motor()->pause(); // how the engine ends a file
            motor()->emitCompleted();
            QCOMPARE(tarjeta->segundos(), 4);
            QCOMPARE(cerrar.count(), 0);
        } else if (caso == u"atras") {
            esperar(2000);
            QVERIFY(e->manejarTeclaReproductor(Qt::Key_Left)); // back before the last seconds
            QVERIFY(!tarjeta->visible());
            motor()->emitPosition(1'187'000); // and on into them again: a new countdown
            QVERIFY(tarjeta->visible());
            QCOMPARE(tarjeta->segundos(), 10);
        }

        if (cierra) {
            const qint64 resto = cuandoMs - transcurrido;
            if (resto > 1000) {
                esperar(resto - 1000);
                QCOMPARE(cerrar.count(), 0);
                QCOMPARE(tarjeta->segundos(), 1);
                esperar(1000);
            }
            girar();
            QCOMPARE(cerrar.count(), 1);
            QCOMPARE(cerrar.first().first().toBool(), true);
            QVERIFY(e->saliendo());
            QVERIFY(!tarjeta->visible());
            return;
        }
        // Kept on the episode to its end, and after it.
        QVERIFY(!tarjeta->visible());
        esperar(15'000);
        motor()->emitPosition(1'200'000);
        motor()->pause();
        motor()->emitCompleted();
        avanzar(20'000);
        QCOMPARE(cerrar.count(), 0);
        QVERIFY(!e->saliendo());
        QVERIFY(!tarjeta->visible());
    }

    // No card without a next episode (the last of the series), for a movie,
    // or when the profile does not want the next one; the end then does
    // what it did: an episode with the preference closes for the page to
    // look, anything else stays. A next episode known only once the end has
    // come still brings the card.
    void sinTarjetaDelSiguienteEpisodio_data()
    {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<bool>("preferencia");
        QTest::addColumn<bool>("siguiente");
        QTest::addColumn<bool>("tarjeta");
        QTest::addColumn<bool>("cierra");
        QTest::newRow("el último de la serie") << "series" << true << false << false << true;
        QTest::newRow("sin preferencia") << "series" << false << true << false << false;
        QTest::newRow("película") << "movie" << true << true << false << false;
        QTest::newRow("sabido ya en los últimos segundos") << "series" << true << true << true << false;
    }
    void sinTarjetaDelSiguienteEpisodio()
    {
        QFETCH(QString, tipo);
        QFETCH(bool, preferencia);
        QFETCH(bool, siguiente);
        QFETCH(bool, tarjeta);
        QFETCH(bool, cierra);
        pruebas::esperar(PreferenciasReproduccionPerfilService::guardarAjustesGenerales(std::nullopt, preferencia));
        auto *e = crear(1, 0, tipo);
        QSignalSpy cerrar(e, &ReproductorProScreenState::cerrar);
        motor()->emitDuration(1'200'000);
        reproducir(1'180'000, 1000);
        motor()->emitPosition(1'195'000);
        if (siguiente)
            e->setSiguienteEpisodio({{"temporada", 1}, {"episodio", 3}});
        QCOMPARE(e->siguiente()->visible(), tarjeta);
        motor()->emitPosition(1'200'000);
        motor()->pause();
        motor()->emitCompleted();
        girar();
        QCOMPARE(e->siguiente()->visible(), tarjeta);
        QCOMPARE(cerrar.count(), cierra ? 1 : 0);
        if (tarjeta) {
            avanzar(10'000);
            QCOMPARE(cerrar.count(), 1);
        }
    }
};

// Some tests create a QWindow, so the suite needs the GUI application object this macro sets up
// when Qt Gui is linked.
QTEST_MAIN(TstPlayerState)
#include "tst_player_state.moc"
