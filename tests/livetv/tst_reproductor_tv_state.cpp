// The TV player's state machine in virtual time against the scripted engine:
// trying addresses in order, the open and start limits, fail-over on errors
// and endless buffering, the unavailable view, controls, volume, drags, keys,
// and changing channel in the grid's order.
#include "canales_tv.h"
#include "clock.h"
#include "fake_media_engine.h"
#include "mpris.h"
#include "reproductor_tv_screen_state.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace vexto;

namespace {

// The channel gets `n` addresses, s0.m3u8 to s(n-1).m3u8, each with a User-Agent that carries its
// own number. A test can thus tell from the URL or from the headers alone which address the player
// opened.
CanalTv canalCon(int n)
{
    CanalTv c;
    c.nombre = "Noticias 24";
    for (int i = 0; i < n; ++i)
        c.fuentes.push_back(FuenteTv{"http://127.0.0.1:9/s" + std::to_string(i) + ".m3u8",
                                     {{"User-Agent", "Agente " + std::to_string(i)}}});
    return c;
}

// Keeps the log entries that start with "open " and cuts those five characters, so what remains is
// the URLs in the order they were opened. Entries logged before a clearCalls() no longer count.
QStringList aperturas(FakeMediaEngine *e)
{
    QStringList out;
    for (const QString &c : e->calls())
        if (c.startsWith(QLatin1String("open ")))
            out << c.mid(5);
    return out;
}

// Six channels; "Deportes Dos" has two addresses. The grid shows them in the
// order 5 2 0 4 1 3: Cine Seis, Noticias Tres, Noticias Uno, Noticias Cinco,
// Deportes Dos, Cine Cuatro.
ListaCanalesTv listaDeSeis()
{
    ListaCanalesTv lista;
    lista.catalogo = canales::construirCatalogo({QStringLiteral(
        "#EXTM3U\n"
        "#EXTINF:-1,Noticias Uno\nhttp://127.0.0.1:9/uno\n"
        "#EXTINF:-1,Deportes Dos\nhttp://127.0.0.1:9/dos-a\n"
        "#EXTINF:-1,Deportes Dos\nhttp://127.0.0.1:9/dos-b\n"
        "#EXTINF:-1,Noticias Tres\nhttp://127.0.0.1:9/tres\n"
        "#EXTINF:-1,Cine Cuatro\nhttp://127.0.0.1:9/cuatro\n"
        "#EXTINF:-1,Noticias Cinco\nhttp://127.0.0.1:9/cinco\n"
        "#EXTINF:-1,Cine Seis\nhttp://127.0.0.1:9/seis\n")});
    // These are catalogue indexes, counted after the two "Deportes Dos" entries have become one
    // channel: Noticias Tres is 2 although it is the fourth entry of the text, and Cine Seis is 5.
    lista.orden = {5, 2, 0, 4, 1, 3};
    return lista;
}

// Gives the index in the catalogue, not the row in the grid: "Noticias Cinco" is 4 here but stands
// in row 3. A name that isn't found gives -1, and crearConZapping() converts the result to size_t,
// so its callers must name a channel of the list.
long indiceDe(const ListaCanalesTv &lista, const char *nombre)
{
    for (size_t i = 0; i < lista.catalogo->size(); ++i)
        if (lista.catalogo->nombre(i) == nombre)
            return long(i);
    return -1;
}

// Counts the volume changes that reached the engine, which can be fewer than the changes made to
// the player. Each comparison adds 0 or 1.
int volumenes(FakeMediaEngine *e)
{
    int n = 0;
    for (const QString &c : e->calls())
        n += c.startsWith(QLatin1String("volume "));
    return n;
}

} // namespace

// Each test gets a new virtual clock and a newly installed fake engine, then builds its player
// with one of the two crear functions. Time moves when a test calls avanzar(), so limits of many
// seconds are checked without waiting for them.
class TstReproductorTvState : public QObject
{
    Q_OBJECT

    std::unique_ptr<VirtualClock> m_reloj;
    // Owns the player under test. The pointers that the crear functions return are borrowed from
    // here and die with the next reset() or crear call.
    std::unique_ptr<ReproductorTvScreenState> m_estado;

    // Runs what is already queued without moving the clock. Several rounds are needed because
    // handling one event can queue another, as when an open that ends makes the player go on to
    // the next address.
    void girar()
    {
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
    }
    // Moves the clock in steps of at most 50 ms and runs the events after each, so a timer started
    // by one step begins to count there and not at the end of the whole jump. For example, 120 ms
    // goes as 50, 50 and 20. Zero or less does nothing.
    void avanzar(qint64 ms)
    {
        while (ms > 0) {
            const qint64 paso = qMin<qint64>(ms, 50);
            m_reloj->advance(paso);
            girar();
            ms -= paso;
        }
    }
    // Returns once the first events have run: with Succeed the player is ready by then, with Fail
    // the failures have been handled, and with Hold the open stays pending until the test calls
    // finishOpen() or failOpen(), or the limit passes.
    ReproductorTvScreenState *crear(int n, FakeMediaEngine::OpenBehaviour apertura)
    {
        // Has to come before the player is built and started, because it sets how engines created
        // from now on behave.
        FakeMediaEngine::setOpenBehaviourForNew(apertura);
        m_estado = std::make_unique<ReproductorTvScreenState>();
        m_estado->setCanal(canalCon(n));
        m_estado->iniciar();
        girar();
        return m_estado.get();
    }
    // The engine created last, which is the current player's. It is borrowed: once the player is
    // gone the pointer must not be used.
    FakeMediaEngine *motor() const { return FakeMediaEngine::last(); }
    // A player opened on `inicial` of listaDeSeis() with the search as the grid had it.
    ReproductorTvScreenState *crearConZapping(const char *inicial, const QString &busqueda = {},
                                              FakeMediaEngine::OpenBehaviour apertura = FakeMediaEngine::OpenBehaviour::Succeed)
    {
        const ListaCanalesTv lista = listaDeSeis();
        const long i = indiceDe(lista, inicial);
        FakeMediaEngine::setOpenBehaviourForNew(apertura);
        m_estado = std::make_unique<ReproductorTvScreenState>();
        m_estado->setCanal(lista.catalogo->canal(size_t(i)));
        // The last argument is the catalogue index of the channel being played. ZappingTv finds
        // the row itself: for "Noticias Uno" the index is 0 and the row, with no search, is 2.
        m_estado->setZapping(new ZappingTv(lista, busqueda, i));
        m_estado->iniciar();
        girar();
        return m_estado.get();
    }

private Q_SLOTS:
    void init()
    {
        // The clock and the fake engine must be in place before a player exists, so that its
        // timers run on virtual time and its engine is the scripted one.
        m_reloj = std::make_unique<VirtualClock>();
        Clock::setInstance(m_reloj.get());
        FakeMediaEngine::install();
    }
    void cleanup()
    {
        // The player goes first, while the clock and the fake engine it uses are still installed,
        // and the turns that follow let its queued teardown run.
        m_estado.reset();
        girar();
        FakeMediaEngine::uninstall();
        // The global pointer is cleared before the clock is destroyed, so that nothing can reach
        // it through a dangling instance.
        Clock::setInstance(nullptr);
        m_reloj.reset();
    }

    void pruebaLasDireccionesEnOrdenConSusHeaders()
    {
        auto *e = crear(3, FakeMediaEngine::OpenBehaviour::Hold);
        QVERIFY(e->abriendo());
        QCOMPARE(e->indiceFuente(), 0);
        // Ends the pending open with an error, and the player must go on to s1 by itself without
        // becoming ready in between.
        motor()->failOpen(QStringLiteral("loading failed"));
        girar();
        QCOMPARE(e->indiceFuente(), 1);
        QVERIFY(!e->listo());
        motor()->finishOpen();
        girar();
        QVERIFY(e->listo());
        QVERIFY(!e->abriendo());
        QCOMPARE(e->indiceFuente(), 1);
        // The third address is missing on purpose: the search ends at the first one that opens.
        QCOMPARE(aperturas(motor()), (QStringList{"http://127.0.0.1:9/s0.m3u8", "http://127.0.0.1:9/s1.m3u8"}));
        // Each address goes with its own headers, and only those.
        const QList<MediaSource> abiertas = motor()->openedSources();
        QCOMPARE(abiertas[0].headers, (MediaHeaders{{"User-Agent", "Agente 0"}}));
        QCOMPARE(abiertas[1].headers, (MediaHeaders{{"User-Agent", "Agente 1"}}));
        // The previous address was stopped before the next one opened.
        QCOMPARE(motor()->calls().filter(QStringLiteral("stop")).size(), 1);
    }

    // The desktop's media controls see the channel and drive this player.
    void sesionDeMedios()
    {
        // The session is one object shared by the whole process, so what it reports has to follow
        // the current player, and must go inactive when that player stops.
        auto *sesion = SesionMediosVexto::instancia();
        auto *e = crear(2, FakeMediaEngine::OpenBehaviour::Succeed);
        avanzar(1000);
        QVERIFY(e->listo());
        QVERIFY(sesion->activa());
        QCOMPARE(sesion->datos().titulo, e->nombre());
        QVERIFY(!sesion->puedeBuscar());   // live: nothing to seek in
        // This player was given no ZappingTv, so there is no next channel to offer.
        // cambioConservaVolumenYPantallaCompleta() checks the opposite case.
        QVERIFY(!sesion->puedeSiguiente());
        QCOMPARE(sesion->estado(), SesionMediosVexto::Estado::Reproduciendo);
        sesion->pausar();
        girar();
        QVERIFY(motor()->calls().contains(QStringLiteral("pause")));
        // The volume both ways, on the player's own scale.
        QCOMPARE(sesion->volumen(), 100.0);
        sesion->establecerVolumen(30);
        QCOMPARE(e->volumen(), 30.0);
        QVERIFY(motor()->calls().contains(QStringLiteral("volume 30")));
        // Lets the pause between volume sends run out, so that the key below isn't held back by
        // the change to 30 just made.
        avanzar(ReproductorTvScreenState::kPausaVolumenMs);
        QVERIFY(e->manejarTecla(Qt::Key_Up));
        avanzar(ReproductorTvScreenState::kPausaVolumenMs);
        // One press of Up adds 5, so 30 becomes 35, and the session learns of a change made from
        // the keyboard.
        QCOMPARE(sesion->volumen(), 35.0);
        QVERIFY(e->manejarTecla(Qt::Key_MediaStop));
        QVERIFY(!sesion->activa());
        // The session was already ended by the stop key. Destroying the player afterwards must not
        // bring it back.
        m_estado.reset();
        QVERIFY(!sesion->activa());
    }

    // The playlist's logo reaches the desktop only as an address it may fetch.
    void logoDelCanal_data()
    {
        QTest::addColumn<QString>("logo");
        QTest::addColumn<QString>("imagen");
        QTest::newRow("https") << "https://logos.example/24.png" << "https://logos.example/24.png";
        QTest::newRow("local file") << "file:///etc/passwd" << "";
        QTest::newRow("plain path") << "/home/user/.ssh/id_ed25519" << "";
        QTest::newRow("data") << "data:image/png;base64,iVBORw0KGgo=" << "";
    }

    void logoDelCanal()
    {
        QFETCH(QString, logo);
        // Built by hand and not with crear(), because the logo must be in the channel before
        // setCanal() receives it.
        CanalTv canal = canalCon(1);
        canal.logo = logo.toStdString();
        m_estado = std::make_unique<ReproductorTvScreenState>();
        m_estado->setCanal(canal);
        m_estado->iniciar();
        girar();
        QVERIFY(SesionMediosVexto::instancia()->activa());
        // QTEST compares with the "imagen" column of the current row. The check above it matters
        // too: a logo that is refused must not keep the session from starting.
        QTEST(SesionMediosVexto::instancia()->datos().imagen, "imagen");
    }

    void limiteDeApertura()
    {
        auto *e = crear(2, FakeMediaEngine::OpenBehaviour::Hold);
        // Stops 100 ms short of the limit, and the next step ends 100 ms past it. With a limit of
        // 12000 ms that is 11900, still on address 0, and then 12100, on address 1. The margin is
        // wider than the 50 ms steps of avanzar().
        avanzar(ReproductorTvScreenState::kAbrirMs - 100);
        QCOMPARE(e->indiceFuente(), 0);
        avanzar(200);
        QCOMPARE(e->indiceFuente(), 1);
        QCOMPARE(aperturas(motor()).size(), 2);
    }

    void erroresYBufferingSoloFueraDeLaApertura()
    {
        auto *e = crear(3, FakeMediaEngine::OpenBehaviour::Hold);
        // While opening, events change nothing.
        motor()->emitError(QStringLiteral("demuxer error"));
        motor()->emitBuffering(true);
        // The wait has to stay under the open limit, or the player would change address for that
        // reason and the check would prove nothing. With limits of 18 s for buffering and 12 s for
        // opening it comes to 7 s.
        avanzar(ReproductorTvScreenState::kBufferingMs + 1000 - ReproductorTvScreenState::kAbrirMs);
        QCOMPARE(e->indiceFuente(), 0);
        // Buffering ends before the open does, so the player becomes ready with no buffering left
        // over to count against it.
        motor()->emitBuffering(false);
        motor()->finishOpen();
        girar();
        QVERIFY(e->listo());

        // A blank error is no error; a real one moves on.
        motor()->emitError(QStringLiteral("   "));
        girar();
        QCOMPARE(e->indiceFuente(), 0);
        // The same kind of event that was ignored during the open now makes the player leave the
        // address, because it is playing.
        motor()->emitError(QStringLiteral("stream ended"));
        girar();
        QCOMPARE(e->indiceFuente(), 1);
    }

    void bufferingSinFinPasaALaSiguiente()
    {
        auto *e = crear(2, FakeMediaEngine::OpenBehaviour::Succeed);
        QVERIFY(e->listo());
        // Buffering that ends in time cancels the fail-over.
        motor()->emitBuffering(true);
        avanzar(ReproductorTvScreenState::kBufferingMs - 1000);
        motor()->emitBuffering(false);
        // Together with the wait before it this goes past the limit, 17 s plus 5 s against 18 s,
        // so a timer that had not been cancelled would have fired by now.
        avanzar(5000);
        QCOMPARE(e->indiceFuente(), 0);
        // Buffering forever: 18 s later the next address.
        motor()->emitBuffering(true);
        // The count starts again from zero with this second buffering; the time spent in the first
        // one isn't added.
        avanzar(ReproductorTvScreenState::kBufferingMs - 100);
        QCOMPARE(e->indiceFuente(), 0);
        avanzar(200);
        QCOMPARE(e->indiceFuente(), 1);
        // The engine still answers with Succeed, so the second address is open and ready within
        // the same advance.
        QVERIFY(e->listo());
    }

    void ultimaFallaMuestraNoDisponibleYReintentar()
    {
        // The only address fails inside crear(), so the player is already in its unavailable view
        // when the pointer comes back.
        auto *e = crear(1, FakeMediaEngine::OpenBehaviour::Fail);
        QVERIFY(e->noDisponible());
        QVERIFY(!e->listo());
        // The engine is stopped after the last failure too, although no other address follows.
        QVERIFY(motor()->calls().endsWith(QStringLiteral("stop")));
        // Changes the engine that already exists, unlike setOpenBehaviourForNew(). The retry uses
        // that same engine, which is why its log shows two opens at the end.
        motor()->setOpenBehaviour(FakeMediaEngine::OpenBehaviour::Succeed);
        e->reintentar();
        girar();
        QVERIFY(e->listo());
        QVERIFY(!e->noDisponible());
        QCOMPARE(aperturas(motor()).size(), 2);
    }

    void controlesSeOcultanMientrasReproduce()
    {
        auto *e = crear(1, FakeMediaEngine::OpenBehaviour::Succeed);
        QVERIFY(e->controlesVisibles());
        avanzar(ReproductorTvScreenState::kControlesMs - 100);
        QVERIFY(e->controlesVisibles());
        avanzar(200);
        QVERIFY(!e->controlesVisibles());
        e->alternarControles();
        QVERIFY(e->controlesVisibles());
        // Showing the controls again starts a full new period before they hide.
        avanzar(ReproductorTvScreenState::kControlesMs + 100);
        QVERIFY(!e->controlesVisibles());
        // Paused, they stay.
        e->manejarTecla(Qt::Key_Space);
        QVERIFY(!e->reproduciendo());
        e->alternarControles();
        avanzar(10000);
        QVERIFY(e->controlesVisibles());
    }

    void volumenSeEnviaComoMuchoCada24ms()
    {
        auto *e = crear(1, FakeMediaEngine::OpenBehaviour::Succeed);
        // Drops what the start of playback logged, so that the counts below cover the keys alone.
        motor()->clearCalls();
        for (int i = 0; i < 10; ++i)
            QVERIFY(e->manejarTecla(Qt::Key_Down));
        girar();
        // Ten presses of 5 take 100 down to 50 at once in the player; it is the sends to the
        // engine that are spaced out.
        QCOMPARE(e->volumen(), 50.0);
        QCOMPARE(volumenes(motor()), 1); // the first at once, the rest wait
        avanzar(ReproductorTvScreenState::kPausaVolumenMs);
        QCOMPARE(volumenes(motor()), 2);
        QCOMPARE(motor()->calls().last(), QStringLiteral("volume 50")); // the latest, not the next
        avanzar(100);
        // Nothing was waiting any more, so more time brings no further send.
        QCOMPARE(volumenes(motor()), 2);
        QVERIFY(!e->procesandoVolumen());
        // M sets the volume to 0, and M again gives 100, not the 50 that was set before muting.
        e->manejarTecla(Qt::Key_M);
        QCOMPARE(e->volumen(), 0.0);
        e->manejarTecla(Qt::Key_M);
        QCOMPARE(e->volumen(), 100.0);
        // The second M can fall within the pause after the first, so its value may reach the
        // engine only after this wait.
        avanzar(100);
        QCOMPARE(motor()->calls().last(), QStringLiteral("volume 100"));
    }

    void arrastres_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("yInicio");
        QTest::addColumn<double>("yFin");
        QTest::addColumn<double>("brillo");
        QTest::addColumn<double>("volumen");
        QTest::addColumn<QString>("indicador");
        // Screen 1000 x 800; volume starts at 40.
        QTest::newRow("brillo_sube_y_se_limita") << 100.0 << 600.0 << 200.0 << 1.5 << 40.0 << "Brillo 150%";
        // A drag over the full height is worth 1.15 of brightness. Here 200 of 800 downwards is
        // -0.25, so 1 - 0.25 × 1.15 = 0.7125, shown as 71%. The row above would give 1 + 0.5 ×
        // 1.15 = 1.575 and is held at 1.5.
        QTest::newRow("brillo_baja") << 100.0 << 400.0 << 600.0 << 0.7125 << 40.0 << "Brillo 71%";
        // For volume the full height is worth 100: 400 of 800 upwards adds 50 to the starting 40.
        QTest::newRow("volumen_sube_la_mitad") << 900.0 << 600.0 << 200.0 << 1.0 << 90.0 << "Volumen 90%";
        // An x of exactly half the width belongs to the volume side: 80 of 800 adds 10, from 40 to
        // 50.
        QTest::newRow("mitad_exacta_es_volumen") << 500.0 << 600.0 << 520.0 << 1.0 << 50.0 << "Volumen 50%";
        // The start point decides: 16% of 800 is 128, and a drag that begins at 120 is ignored
        // however far it goes on.
        QTest::newRow("arriba_del_16_por_ciento") << 100.0 << 120.0 << 600.0 << 1.0 << 40.0 << "";
        // The same at the bottom, where 84% of 800 is 672 and the drag begins at 680. Neither
        // value changes and no indicator appears.
        QTest::newRow("abajo_del_84_por_ciento") << 900.0 << 680.0 << 100.0 << 1.0 << 40.0 << "";
    }
    void arrastres()
    {
        QFETCH(double, x);
        QFETCH(double, yInicio);
        QFETCH(double, yFin);
        QFETCH(double, brillo);
        QFETCH(double, volumen);
        QFETCH(QString, indicador);
        auto *e = crear(1, FakeMediaEngine::OpenBehaviour::Succeed);
        e->establecerVolumen(40);
        e->iniciarAjuste(x, yInicio, 1000, 800);
        e->actualizarAjuste(yFin, 800);
        // Brightness is worked out in floating point, so it is compared with a tolerance.
        QVERIFY(qAbs(e->brillo() - brillo) < 1e-9);
        QCOMPARE(e->volumen(), volumen);
        QCOMPARE(e->indicadorAjuste(), indicador);
        e->terminarAjuste();
        // The indicator stays for a while after the drag ends and then clears. Rows whose drag was
        // ignored pass through here as well, so ending an adjustment that never began must do no
        // harm.
        avanzar(ReproductorTvScreenState::kIndicadorMs + 10);
        QCOMPARE(e->indicadorAjuste(), QString());
    }

    void escapeSaleDePantallaCompletaYLuegoCierra()
    {
        auto *e = crear(1, FakeMediaEngine::OpenBehaviour::Succeed);
        QSignalSpy cierres(e, &ReproductorTvScreenState::cerrar);
        QVERIFY(e->manejarTecla(Qt::Key_F));
        QVERIFY(e->pantallaCompleta());
        QVERIFY(e->manejarTecla(Qt::Key_Escape));
        QVERIFY(!e->pantallaCompleta());
        // The first Escape is used up by leaving full screen, and the second one asks to close.
        QCOMPARE(cierres.size(), 0);
        QVERIFY(e->manejarTecla(Qt::Key_Escape));
        QCOMPARE(cierres.size(), 1);
        // A key the player doesn't use returns false, which leaves it to whoever passed it on.
        QVERIFY(!e->manejarTecla(Qt::Key_A));
    }

    // Next and previous follow the grid's order as its search left it, and
    // wrap round at the ends; Backspace goes back to the channel before.
    void zappingEnElOrdenDeLaRejilla_data()
    {
        QTest::addColumn<QString>("busqueda");
        QTest::addColumn<QString>("inicial");
        QTest::addColumn<QList<int>>("teclas");
        // The channel expected after each key of "teclas", one for one, including keys that change
        // nothing.
        QTest::addColumn<QStringList>("canales");
        const int arriba = Qt::Key_PageUp, abajo = Qt::Key_PageDown, atras = Qt::Key_Backspace;
        QTest::newRow("todos_adelante_y_vuelta_al_primero")
            << QString() << "Noticias Uno" << QList<int>{arriba, arriba, arriba, arriba, abajo}
            << QStringList{"Noticias Cinco", "Deportes Dos", "Cine Cuatro", "Cine Seis", "Cine Cuatro"};
        // The search leaves Tres, Uno, Cinco. Page Down from Tres, the first, wraps to Cinco, then
        // goes to Uno and Tres; Page Up then gives Uno.
        QTest::newRow("filtro_atras_desde_el_primero")
            << "noticias" << "Noticias Tres" << QList<int>{abajo, abajo, abajo, arriba}
            << QStringList{"Noticias Cinco", "Noticias Uno", "Noticias Tres", "Noticias Uno"};
        // The first Backspace has no earlier channel to return to, so Uno stays. After moving to
        // Cinco, Backspace swaps between the two, and the last Page Up wraps from Cinco to Tres.
        QTest::newRow("backspace_alterna_con_el_anterior")
            << "noticias" << "Noticias Uno" << QList<int>{atras, arriba, atras, atras, arriba}
            << QStringList{"Noticias Uno", "Noticias Cinco", "Noticias Uno", "Noticias Cinco", "Noticias Tres"};
        QTest::newRow("teclas_multimedia")
            << "cine" << "Cine Seis" << QList<int>{Qt::Key_MediaNext, Qt::Key_MediaNext, Qt::Key_MediaPrevious}
            << QStringList{"Cine Cuatro", "Cine Seis", "Cine Cuatro"};
        // With one channel in the search the keys are still accepted, but the channel stays and
        // must remain ready.
        QTest::newRow("solo_uno_no_cambia")
            << "deportes" << "Deportes Dos" << QList<int>{arriba, abajo, atras}
            << QStringList{"Deportes Dos", "Deportes Dos", "Deportes Dos"};
    }
    void zappingEnElOrdenDeLaRejilla()
    {
        QFETCH(QString, busqueda);
        QFETCH(QString, inicial);
        QFETCH(QList<int>, teclas);
        QFETCH(QStringList, canales);
        auto *e = crearConZapping(qPrintable(inicial), busqueda);
        QVERIFY(e->listo());
        QStringList vistos;
        for (const int tecla : teclas) {
            QVERIFY(e->manejarTecla(tecla));
            girar();
            vistos << e->nombre();
            QVERIFY2(e->listo(), qPrintable(e->nombre()));
        }
        QCOMPARE(vistos, canales);
        // Each change opened the channel shown, on the one engine.
        QCOMPARE(FakeMediaEngine::created().size(), 1);
        // The engine succeeds at the first try, so the last address opened must be the first one
        // of the channel shown.
        QCOMPARE(aperturas(motor()).last(), QString::fromStdString(e->canal().fuentes.front().url));
        QCOMPARE(SesionMediosVexto::instancia()->datos().titulo, e->nombre());
    }

    void cambioConservaVolumenYPantallaCompleta()
    {
        auto *e = crearConZapping("Noticias Uno");
        auto *sesion = SesionMediosVexto::instancia();
        QVERIFY(sesion->puedeSiguiente());
        QVERIFY(sesion->puedeAnterior());
        e->establecerVolumen(40);
        QVERIFY(e->manejarTecla(Qt::Key_F));
        // Lets any volume send still waiting go out before the log is cleared; otherwise it would
        // show up among the calls of the channel change.
        avanzar(100);
        motor()->clearCalls();
        QVERIFY(e->manejarTecla(Qt::Key_PageUp));
        avanzar(100);
        QCOMPARE(e->nombre(), QStringLiteral("Noticias Cinco"));
        QVERIFY(e->listo());
        QVERIFY(e->pantallaCompleta());
        QCOMPARE(e->volumen(), 40.0);
        QCOMPARE(motor()->volume(), 40);
        // What plays stops, the new channel opens; the volume is not touched.
        QCOMPARE(motor()->calls(), (QStringList{"stop", "open http://127.0.0.1:9/cinco"}));
        // The change now comes from the desktop's media controls, and must keep the volume and
        // full screen just as the key did.
        sesion->anterior();
        avanzar(100);
        QCOMPARE(e->nombre(), QStringLiteral("Noticias Uno"));
        QVERIFY(e->pantallaCompleta());
        QCOMPARE(e->volumen(), 40.0);
        // Covers both changes, since the log hasn't been cleared between them.
        QCOMPARE(volumenes(motor()), 0);
    }

    // A change tries the new channel's addresses with the same fail-over,
    // and what was opening for the channel before acts on nothing.
    void cadaCambioConSuFailOver()
    {
        auto *e = crearConZapping("Noticias Cinco", {}, FakeMediaEngine::OpenBehaviour::Hold);
        QVERIFY(e->abriendo());
        QVERIFY(e->conectando());
        QVERIFY(e->manejarTecla(Qt::Key_PageUp)); // Deportes Dos, two addresses, while Cinco still opens
        girar();
        QCOMPARE(e->nombre(), QStringLiteral("Deportes Dos"));
        QCOMPARE(e->indiceFuente(), 0);
        // Applies to the first address of Deportes Dos, the open now pending, and not to the one
        // for Cinco that was left behind.
        motor()->failOpen(QStringLiteral("loading failed"));
        girar();
        QCOMPARE(e->indiceFuente(), 1);
        QVERIFY(e->conectando());
        motor()->finishOpen();
        girar();
        QVERIFY(e->listo());
        QVERIFY(!e->conectando());
        QCOMPARE(aperturas(motor()), (QStringList{"http://127.0.0.1:9/cinco", "http://127.0.0.1:9/dos-a",
                                                  "http://127.0.0.1:9/dos-b"}));
        // The next change starts again from the first address, under the
        // same limits: one that never opens moves on after 12 s.
        QVERIFY(e->manejarTecla(Qt::Key_PageDown));
        girar();
        QCOMPARE(e->nombre(), QStringLiteral("Noticias Cinco"));
        // Noticias Cinco has a single address, so when the limit passes there is nothing left to
        // try and the unavailable view appears.
        avanzar(ReproductorTvScreenState::kAbrirMs + 100);
        QVERIFY(e->noDisponible());
        QVERIFY(!e->conectando());
        // Buffering while playing is connecting too.
        QVERIFY(e->manejarTecla(Qt::Key_PageUp));
        // The unavailable view doesn't block changing channel: Page Up from there opens Deportes
        // Dos afresh.
        girar();
        motor()->finishOpen();
        girar();
        QVERIFY(e->listo());
        motor()->emitBuffering(true);
        QVERIFY(e->conectando());
        motor()->emitBuffering(false);
        QVERIFY(!e->conectando());
    }

    // Enter or L open the channel list; while open it has the keyboard, and
    // Escape closes it; its search narrows what it shows and what the keys
    // change between.
    void listaDeCanales()
    {
        auto *e = crearConZapping("Noticias Uno");
        ZappingTv *z = e->zapping();
        QCOMPARE(z->total(), 6);
        // Row 2 in the grid's order, although the channel's catalogue index is 0.
        QCOMPARE(z->filaActual(), 2);
        for (const int abrir : {int(Qt::Key_Return), int(Qt::Key_L)}) {
            QVERIFY(e->manejarTecla(abrir));
            QVERIFY(e->listaCanalesVisible());
            // While the list is open both keys are accepted but do not act on the player: no
            // change of channel and no pause, as the next two checks show.
            QVERIFY(e->manejarTecla(Qt::Key_PageUp));
            QVERIFY(e->manejarTecla(Qt::Key_Space));
            QCOMPARE(e->nombre(), QStringLiteral("Noticias Uno"));
            QVERIFY(e->reproduciendo());
            QVERIFY(e->manejarTecla(Qt::Key_Escape));
            QVERIFY(!e->listaCanalesVisible());
        }
        QSignalSpy cierres(e, &ReproductorTvScreenState::cerrar);
        e->abrirListaCanales();
        z->filtrar(QStringLiteral("cine"));
        QCOMPARE(z->total(), 2);
        // The channel playing, Noticias Uno, isn't among the results, so it has no row. It goes on
        // playing until another is chosen.
        QCOMPARE(z->filaActual(), -1);
        // The number is a row of the filtered list: Cine Seis is 0 and Cine Cuatro is 1. Choosing
        // also closes the list.
        e->elegirCanal(1);
        girar();
        QVERIFY(!e->listaCanalesVisible());
        QCOMPARE(e->nombre(), QStringLiteral("Cine Cuatro"));
        QCOMPARE(z->filaActual(), 1);
        // The search still applies after the list closes: from row 1, the last of two, Page Up
        // wraps to Cine Seis.
        QVERIFY(e->manejarTecla(Qt::Key_PageUp));
        girar();
        QCOMPARE(e->nombre(), QStringLiteral("Cine Seis"));
        QVERIFY(e->manejarTecla(Qt::Key_Backspace));
        girar();
        QCOMPARE(e->nombre(), QStringLiteral("Cine Cuatro"));
        QCOMPARE(cierres.size(), 0);
    }

    // Without channels to change between, those keys are not the player's.
    void sinZappingLasTeclasSiguen()
    {
        auto *e = crear(1, FakeMediaEngine::OpenBehaviour::Succeed);
        for (const int tecla : {int(Qt::Key_PageUp), int(Qt::Key_PageDown), int(Qt::Key_Backspace),
                                int(Qt::Key_Return), int(Qt::Key_L)})
            QVERIFY(!e->manejarTecla(tecla));
        QVERIFY(!e->listaCanalesVisible());
        QVERIFY(!SesionMediosVexto::instancia()->puedeAnterior());
    }

    void senalesAntiguasNoTocanLaPantallaNueva()
    {
        // Disposal while an open is in flight: nothing acts on it afterwards.
        crear(2, FakeMediaEngine::OpenBehaviour::Hold);
        // QPointer turns null when the engine is destroyed, so the check below can ask whether it
        // is gone without touching freed memory.
        QPointer<FakeMediaEngine> engine = motor();
        m_estado.reset();
        girar();
        QVERIFY(!engine);
        // Long enough for a 12 s open limit to fire if its timer had outlived the player. The test
        // passes by getting through this without a crash.
        avanzar(30000);
    }
};

// A QCoreApplication is enough, because the player's state is driven directly and no window is
// made. The include that follows is needed because the Q_OBJECT class is declared in this source
// file and not in a header.
QTEST_GUILESS_MAIN(TstReproductorTvState)
#include "tst_reproductor_tv_state.moc"
