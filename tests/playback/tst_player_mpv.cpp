// The player's stream search with the real libmpv (no picture, no sound)
// against the service double's stream host, in real time: a dead or silent
// first stream hands over to the second, a resume lands where it should
// without saving the stream's early positions, and a stream that stops
// delivering after it started is given up by the stall watchdog and shows
// the spinner with the engine's fill level, and a dead stream ends on the
// failure card.
#include "../profiles/datos_locales.h"

#include "buffering_indicator.h"
#include "demo_server.h"
#include "history.h"
#include "log.h"
#include "mpv_engine.h"
#include "playback_failure.h"
#include "player_state.h"
#include "settings.h"

#include <mpv/client.h>

#include <QMutex>
#include <QStandardPaths>
#include <QTest>

#include <memory>

using namespace vexto;

namespace {

// Generous: two cores shared with other builds, and libmpv opens over HTTP.
constexpr int kArranqueMaxMs = 25'000;

QMutex &mutexLineas()
{
    static QMutex m;
    return m;
}

QStringList &lineas()
{
    static QStringList l;
    return l;
}

// The player's log, kept for the checks and still shown on stderr.
void capturar(const QString &linea)
{
    {
        QMutexLocker lock(&mutexLineas());
        lineas().append(linea);
    }
    fprintf(stderr, "%s\n", qPrintable(linea));
}

QStringList lineasCapturadas()
{
    QMutexLocker lock(&mutexLineas());
    return lineas();
}

// What each host of the double was asked, with the request headers.
struct Pedido {
    demo::Listener servidor;
    std::string ruta;
    httplib::Headers cabeceras;
};

QMutex &mutexPedidos()
{
    static QMutex m;
    return m;
}

QList<Pedido> &pedidos()
{
    static QList<Pedido> p;
    return p;
}

void anotarPedidos(demo::DemoServer &servidor, demo::Listener l)
{
    servidor.listener(l).set_logger([l](const httplib::Request &req, const httplib::Response &) {
        QMutexLocker lock(&mutexPedidos());
        pedidos().append({l, req.path, req.headers});
    });
}

QList<Pedido> pedidosDe(demo::Listener l)
{
    QMutexLocker lock(&mutexPedidos());
    QList<Pedido> de;
    for (const Pedido &p : std::as_const(pedidos()))
        if (p.servidor == l)
            de.append(p);
    return de;
}

QString propiedadMpv(MediaEngine *engine, const char *nombre)
{
    auto *mpv = qobject_cast<MpvEngine *>(engine);
    char *valor = mpv ? mpv_get_property_string(mpv->handle(), nombre) : nullptr;
    const QString texto = valor ? QString::fromUtf8(valor) : QString();
    mpv_free(valor);
    return texto;
}

int indiceDe(const QStringList &lista, const QString &parte)
{
    for (int i = 0; i < lista.size(); ++i)
        if (lista.at(i).contains(parte))
            return i;
    return -1;
}

} // namespace

class TstPlayerMpv : public QObject
{
    Q_OBJECT

    std::unique_ptr<demo::DemoServer> m_servidor;
    std::unique_ptr<pruebas::AlmacenTemporal> m_almacen;
    std::unique_ptr<ReproductorProScreenState> m_estado;

    FuenteVideo fuente(const char *archivo) const
    {
        return FuenteVideo{QString::fromStdString(m_servidor->mediaBase() + archivo), {}};
    }

    ReproductorProScreenState *crear(const QList<FuenteVideo> &fuentes, qint64 inicioMs = 0)
    {
        m_estado = std::make_unique<ReproductorProScreenState>();
        m_estado->setFuentes(fuentes);
        m_estado->setContenidoId(550);
        m_estado->setImdbId(QStringLiteral("tt0000001"));
        m_estado->setTipo(QStringLiteral("movie"));
        m_estado->setPosicionInicial(inicioMs);
        m_estado->iniciar();
        return m_estado.get();
    }

private Q_SLOTS:
    void initTestCase()
    {
        demo::Options o;
        o.freePorts = true;
        o.makeMedia = !QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty();
        m_servidor = std::make_unique<demo::DemoServer>(o);
        anotarPedidos(*m_servidor, demo::Listener::Stream);
        anotarPedidos(*m_servidor, demo::Listener::Subtitles);
        QVERIFY2(m_servidor->start(), m_servidor->errorString().c_str());
        QString error;
        QVERIFY2(MediaEngine::ensureInitialized(&error), qPrintable(error));
    }

    void cleanupTestCase() { m_servidor.reset(); }

    void init()
    {
        if (!m_servidor->hasMedia())
            QSKIP("the double has no media (ffmpeg missing?)");
        m_almacen = std::make_unique<pruebas::AlmacenTemporal>();
        pruebas::cargarComoAlArrancar();
        IdiomaVexto::establecer(QStringLiteral("es"));
        // The external-subtitle load that follows a start stays on loopback.
        Settings::current().openSubtitlesBase = QString::fromStdString(m_servidor->subtitlesBase());
        MediaEngine::setFactory([](QObject *padre) { return new MpvEngine(MpvEngine::Options{false, false}, padre); });
        {
            QMutexLocker lock(&mutexLineas());
            lineas().clear();
        }
        {
            QMutexLocker lock(&mutexPedidos());
            pedidos().clear();
        }
        log::setSink(&capturar);
    }

    void cleanup()
    {
        m_estado.reset();
        QTest::qWait(50); // the progress save of the disposal
        MediaEngine::setFactory({});
        log::setSink(nullptr);
        m_almacen.reset();
        Settings::current() = Settings::defaults();
    }

    // The first stream fails (refused at once, or silent until its 7 s limit);
    // the second one opens and plays.
    void laSegundaFuenteReproduceSiLaPrimeraFalla_data()
    {
        QTest::addColumn<QString>("primera");
        QTest::addColumn<QString>("segunda");
        QTest::addColumn<qint64>("duracion");
        QTest::newRow("404") << "dead.mp4" << "movie.mp4" << qint64(30'000);
        QTest::newRow("nunca responde") << "stall.mp4" << "episode.mp4" << qint64(20'000);
    }
    void laSegundaFuenteReproduceSiLaPrimeraFalla()
    {
        QFETCH(QString, primera);
        QFETCH(QString, segunda);
        QFETCH(qint64, duracion);
        auto *e = crear({fuente(qPrintable(primera)), fuente(qPrintable(segunda))});
        QTRY_VERIFY_WITH_TIMEOUT(e->arrancado(), kArranqueMaxMs);
        QCOMPARE(e->indiceFuente(), 1);
        QCOMPARE(e->fuentesProbadas(), 2);
        QVERIFY(e->listo());
        QVERIFY(!e->busquedaTerminada());
        QVERIFY(e->reproduciendo());
        // It is really the second clip that plays, and it moves on.
        QVERIFY2(qAbs(e->duracion() - duracion) < 1000, qPrintable(QString::number(e->duracion())));
        const qint64 p0 = e->engine()->position();
        QTRY_VERIFY_WITH_TIMEOUT(e->engine()->position() >= p0 + 1000, 10'000);
        QTRY_VERIFY_WITH_TIMEOUT(e->posicion() >= p0 + 1000, 2000);
    }

    // Resume at 20 s: the engine lands there (within the 6 s the seeks
    // accept) and the stream's early positions are neither shown nor noted.
    // The clip is 30 s long, so every save falls in its last 30 s and removes
    // the entry instead of writing it.
    void reanudaDondeSeDejo()
    {
        pruebas::esperar(HistorialProgresoService::guardar(550, 20'000));
        QList<qint64> mostradas;
        QList<qint64> anotadas;
        m_estado = std::make_unique<ReproductorProScreenState>();
        auto *e = m_estado.get();
        QObject contexto; // ends the recording with this function
        connect(e, &ReproductorProScreenState::posicionCambiada, &contexto, [&] {
            mostradas << e->posicion();
            if (const qint64 *p = historialProgresoGlobal().find(550))
                anotadas << *p;
        });
        // What each write left in the history: the saved position, or 0 when
        // it removed the entry.
        QList<qint64> escrituras;
        connect(HistorialVexto::instancia(), &HistorialVexto::cambiado, &contexto, [&] {
            const qint64 *p = historialProgresoGlobal().find(550);
            escrituras << (p ? *p : 0);
        });
        e->setFuentes({fuente("movie.mp4")});
        e->setContenidoId(550);
        e->setImdbId(QStringLiteral("tt0000001"));
        e->setPosicionInicial(20'000);
        e->iniciar();

        QTRY_VERIFY_WITH_TIMEOUT(e->arrancado(), kArranqueMaxMs);
        const qint64 p = e->engine()->position();
        QVERIFY2(qAbs(p - 20'000) < 6000, qPrintable(QString::number(p)));
        QVERIFY(e->ultimaPosicion() >= 20'000 - 6000);

        // The 5 s save timer fires while the clip plays on; the position is
        // in the clip's last 30 s, so the entry goes. The next positions are
        // noted in memory again.
        QTRY_VERIFY_WITH_TIMEOUT(!escrituras.isEmpty(), 12'000);
        QCOMPARE(escrituras.first(), qint64(0));
        QTRY_VERIFY_WITH_TIMEOUT(historialProgresoGlobal().find(550) != nullptr, 5000);
        QVERIFY(!mostradas.isEmpty());
        for (qint64 m : std::as_const(mostradas))
            QVERIFY2(m >= 10'000, qPrintable(QStringLiteral("shown %1").arg(m)));
        for (qint64 a : std::as_const(anotadas))
            QVERIFY2(a >= 10'000, qPrintable(QStringLiteral("noted %1").arg(a)));
        QCOMPARE(e->fuentesProbadas(), 1);
    }

    // The stream's headers (an addon's token) go with every request for the
    // stream and with none to the subtitle host: neither the language check
    // nor the file the viewer picks carries them, and the subtitle still shows.
    void lasCabecerasDeLaFuenteNoLleganAlServidorDeSubtitulos()
    {
        FuenteVideo f = fuente("movie.mp4");
        f.headers = {{QStringLiteral("X-Addon-Token"), QStringLiteral("token-de-la-fuente")}};
        m_estado = std::make_unique<ReproductorProScreenState>();
        auto *e = m_estado.get();
        e->setFuentes({f});
        e->setContenidoId(550);
        e->setImdbId(QStringLiteral("tt9900101"));
        e->iniciar();
        QTRY_VERIFY_WITH_TIMEOUT(e->arrancado(), kArranqueMaxMs);

        e->mostrarSelectorSubtitulos();
        QTRY_VERIFY_WITH_TIMEOUT(!e->selectorSubtitulos().isEmpty(), 15'000);
        QCOMPARE(e->selectorSubtitulos().at(1).toMap().value(QStringLiteral("etiqueta")).toString(),
                 QStringLiteral("Español"));
        e->elegirSubtitulo(1);
        QTRY_VERIFY_WITH_TIMEOUT(e->subtituloElegido().has_value(), 15'000);
        QCOMPARE(propiedadMpv(e->engine(), "current-tracks/sub/lang"), QStringLiteral("spa"));
        // Every cue of that file starts with the language it is written in.
        QTRY_VERIFY_WITH_TIMEOUT(propiedadMpv(e->engine(), "sub-text").startsWith(QStringLiteral("Español")), 10'000);

        const QList<Pedido> flujo = pedidosDe(demo::Listener::Stream);
        QVERIFY(!flujo.isEmpty());
        for (const Pedido &p : flujo) {
            const auto token = p.cabeceras.find("X-Addon-Token");
            QVERIFY2(token != p.cabeceras.end(), p.ruta.c_str());
            QCOMPARE(QString::fromStdString(token->second), QStringLiteral("token-de-la-fuente"));
        }
        QStringList archivos;
        for (const Pedido &p : pedidosDe(demo::Listener::Subtitles)) {
            QVERIFY2(p.cabeceras.count("X-Addon-Token") == 0, p.ruta.c_str());
            archivos << QString::fromStdString(p.ruta);
        }
        QVERIFY2(archivos.contains(QStringLiteral("/files/tt9900101/es.srt")), qPrintable(archivos.join(u' ')));
    }

    // The only stream is refused: the search ends on the failure card.
    void unaFuenteMuertaMuestraElFallo()
    {
        auto *e = crear({fuente("dead.mp4")});
        QTRY_VERIFY_WITH_TIMEOUT(e->fallo()->visible(), kArranqueMaxMs);
        QCOMPARE(e->fallo()->motivo(), FalloReproduccion::Motivo::NoAbren);
        QVERIFY(e->busquedaTerminada());
    }

    // The only stream plays a few seconds and then the connection hangs: the
    // position stops far from the end of the known duration, and only the
    // watchdog's 18 s rule gives it up, which ends the search (one stream).
    // Meanwhile, and after, the picture shows the spinner with the engine's
    // fill level, not the failure card.
    void unaFuenteQueSeDetieneLaDejaElVigilante()
    {
        auto *e = crear({fuente("stallafter.mp4")});
        QTRY_VERIFY_WITH_TIMEOUT(e->arrancado(), kArranqueMaxMs);
        QTRY_VERIFY_WITH_TIMEOUT(e->duracion() > 25'000, 5000);
        QVERIFY(!e->busquedaTerminada());
        QTRY_VERIFY_WITH_TIMEOUT(e->carga()->visible(), 10'000);
        QTRY_VERIFY_WITH_TIMEOUT(e->carga()->porcentaje() >= 0, 5000);
        QVERIFY(e->engine()->isBuffering());

        QTRY_VERIFY_WITH_TIMEOUT(e->busquedaTerminada(), 40'000);
        const QStringList log = lineasCapturadas();
        const int detenida = indiceDe(log, QStringLiteral("está detenida"));
        const int terminada = indiceDe(log, QStringLiteral("búsqueda terminada"));
        QVERIFY2(detenida >= 0, qPrintable(log.join(QLatin1Char('\n'))));
        QVERIFY(terminada > detenida);
        QCOMPARE(indiceDe(log, QStringLiteral("error del motor")), -1);
        QVERIFY2(e->posicion() < 10'000, qPrintable(QString::number(e->posicion())));
        QCOMPARE(e->fuentesProbadas(), 1);
        QVERIFY(e->listo());
        QVERIFY(!e->fallo()->visible());
        QVERIFY(e->carga()->visible());
    }
};

QTEST_MAIN(TstPlayerMpv)
#include "tst_player_mpv.moc"
