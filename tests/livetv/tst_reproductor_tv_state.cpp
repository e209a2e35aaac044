// The TV player's state machine in virtual time against the scripted engine:
// trying addresses in order, the open and start limits, fail-over on errors
// and endless buffering, the unavailable view, controls, volume, drags, keys.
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

CanalTv canalCon(int n)
{
    CanalTv c;
    c.nombre = "Noticias 24";
    for (int i = 0; i < n; ++i)
        c.fuentes.push_back(FuenteTv{"http://127.0.0.1:9/s" + std::to_string(i) + ".m3u8",
                                     {{"User-Agent", "Agente " + std::to_string(i)}}});
    return c;
}

QStringList aperturas(FakeMediaEngine *e)
{
    QStringList out;
    for (const QString &c : e->calls())
        if (c.startsWith(QLatin1String("open ")))
            out << c.mid(5);
    return out;
}

int volumenes(FakeMediaEngine *e)
{
    int n = 0;
    for (const QString &c : e->calls())
        n += c.startsWith(QLatin1String("volume "));
    return n;
}

} // namespace

class TstReproductorTvState : public QObject
{
    Q_OBJECT

    std::unique_ptr<VirtualClock> m_reloj;
    std::unique_ptr<ReproductorTvScreenState> m_estado;

    void girar()
    {
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
    }
    void avanzar(qint64 ms)
    {
        while (ms > 0) {
            const qint64 paso = qMin<qint64>(ms, 50);
            m_reloj->advance(paso);
            girar();
            ms -= paso;
        }
    }
    ReproductorTvScreenState *crear(int n, FakeMediaEngine::OpenBehaviour apertura)
    {
        FakeMediaEngine::setOpenBehaviourForNew(apertura);
        m_estado = std::make_unique<ReproductorTvScreenState>();
        m_estado->setCanal(canalCon(n));
        m_estado->iniciar();
        girar();
        return m_estado.get();
    }
    FakeMediaEngine *motor() const { return FakeMediaEngine::last(); }

private Q_SLOTS:
    void init()
    {
        m_reloj = std::make_unique<VirtualClock>();
        Clock::setInstance(m_reloj.get());
        FakeMediaEngine::install();
    }
    void cleanup()
    {
        m_estado.reset();
        girar();
        FakeMediaEngine::uninstall();
        Clock::setInstance(nullptr);
        m_reloj.reset();
    }

    void pruebaLasDireccionesEnOrdenConSusHeaders()
    {
        auto *e = crear(3, FakeMediaEngine::OpenBehaviour::Hold);
        QVERIFY(e->abriendo());
        QCOMPARE(e->indiceFuente(), 0);
        motor()->failOpen(QStringLiteral("loading failed"));
        girar();
        QCOMPARE(e->indiceFuente(), 1);
        QVERIFY(!e->listo());
        motor()->finishOpen();
        girar();
        QVERIFY(e->listo());
        QVERIFY(!e->abriendo());
        QCOMPARE(e->indiceFuente(), 1);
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
        auto *sesion = SesionMediosVexto::instancia();
        auto *e = crear(2, FakeMediaEngine::OpenBehaviour::Succeed);
        avanzar(1000);
        QVERIFY(e->listo());
        QVERIFY(sesion->activa());
        QCOMPARE(sesion->datos().titulo, e->nombre());
        QVERIFY(!sesion->puedeBuscar());   // live: nothing to seek in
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
        avanzar(ReproductorTvScreenState::kPausaVolumenMs);
        QVERIFY(e->manejarTecla(Qt::Key_Up));
        avanzar(ReproductorTvScreenState::kPausaVolumenMs);
        QCOMPARE(sesion->volumen(), 35.0);
        QVERIFY(e->manejarTecla(Qt::Key_MediaStop));
        QVERIFY(!sesion->activa());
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
        CanalTv canal = canalCon(1);
        canal.logo = logo.toStdString();
        m_estado = std::make_unique<ReproductorTvScreenState>();
        m_estado->setCanal(canal);
        m_estado->iniciar();
        girar();
        QVERIFY(SesionMediosVexto::instancia()->activa());
        QTEST(SesionMediosVexto::instancia()->datos().imagen, "imagen");
    }

    void limiteDeApertura()
    {
        auto *e = crear(2, FakeMediaEngine::OpenBehaviour::Hold);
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
        avanzar(ReproductorTvScreenState::kBufferingMs + 1000 - ReproductorTvScreenState::kAbrirMs);
        QCOMPARE(e->indiceFuente(), 0);
        motor()->emitBuffering(false);
        motor()->finishOpen();
        girar();
        QVERIFY(e->listo());

        // A blank error is no error; a real one moves on.
        motor()->emitError(QStringLiteral("   "));
        girar();
        QCOMPARE(e->indiceFuente(), 0);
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
        avanzar(5000);
        QCOMPARE(e->indiceFuente(), 0);
        // Buffering forever: 18 s later the next address.
        motor()->emitBuffering(true);
        avanzar(ReproductorTvScreenState::kBufferingMs - 100);
        QCOMPARE(e->indiceFuente(), 0);
        avanzar(200);
        QCOMPARE(e->indiceFuente(), 1);
        QVERIFY(e->listo());
    }

    void ultimaFallaMuestraNoDisponibleYReintentar()
    {
        auto *e = crear(1, FakeMediaEngine::OpenBehaviour::Fail);
        QVERIFY(e->noDisponible());
        QVERIFY(!e->listo());
        QVERIFY(motor()->calls().endsWith(QStringLiteral("stop")));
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
        motor()->clearCalls();
        for (int i = 0; i < 10; ++i)
            QVERIFY(e->manejarTecla(Qt::Key_Down));
        girar();
        QCOMPARE(e->volumen(), 50.0);
        QCOMPARE(volumenes(motor()), 1); // the first at once, the rest wait
        avanzar(ReproductorTvScreenState::kPausaVolumenMs);
        QCOMPARE(volumenes(motor()), 2);
        QCOMPARE(motor()->calls().last(), QStringLiteral("volume 50")); // the latest, not the next
        avanzar(100);
        QCOMPARE(volumenes(motor()), 2);
        QVERIFY(!e->procesandoVolumen());
        e->manejarTecla(Qt::Key_M);
        QCOMPARE(e->volumen(), 0.0);
        e->manejarTecla(Qt::Key_M);
        QCOMPARE(e->volumen(), 100.0);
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
        QTest::newRow("brillo_baja") << 100.0 << 400.0 << 600.0 << 0.7125 << 40.0 << "Brillo 71%";
        QTest::newRow("volumen_sube_la_mitad") << 900.0 << 600.0 << 200.0 << 1.0 << 90.0 << "Volumen 90%";
        QTest::newRow("mitad_exacta_es_volumen") << 500.0 << 600.0 << 520.0 << 1.0 << 50.0 << "Volumen 50%";
        QTest::newRow("arriba_del_16_por_ciento") << 100.0 << 120.0 << 600.0 << 1.0 << 40.0 << "";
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
        QVERIFY(qAbs(e->brillo() - brillo) < 1e-9);
        QCOMPARE(e->volumen(), volumen);
        QCOMPARE(e->indicadorAjuste(), indicador);
        e->terminarAjuste();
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
        QCOMPARE(cierres.size(), 0);
        QVERIFY(e->manejarTecla(Qt::Key_Escape));
        QCOMPARE(cierres.size(), 1);
        QVERIFY(!e->manejarTecla(Qt::Key_A));
    }

    void senalesAntiguasNoTocanLaPantallaNueva()
    {
        // Disposal while an open is in flight: nothing acts on it afterwards.
        crear(2, FakeMediaEngine::OpenBehaviour::Hold);
        QPointer<FakeMediaEngine> engine = motor();
        m_estado.reset();
        girar();
        QVERIFY(!engine);
        avanzar(30000);
    }
};

QTEST_GUILESS_MAIN(TstReproductorTvState)
#include "tst_reproductor_tv_state.moc"
