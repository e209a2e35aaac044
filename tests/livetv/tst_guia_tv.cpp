// The programme guide in the live-TV tab, in virtual time: where its
// addresses come from (the sources, the playlists' headers), the channels
// never waiting for it, the session only on the service's own guides, the
// real fixtures' channels matched, now/next on the cards and in the TV
// player and their refresh as programmes change, and the guide page's
// window and keys.
#include "almacen_guias.h"
#include "async.h"
#include "canales_tv.h"
#include "clock.h"
#include "guia_tv_en_memoria.h"
#include "language.h"
#include "lector_xmltv.h"
#include "loopback_server.h"
#include "modelo_guia.h"
#include "reproductor_tv_screen_state.h"
#include "servicio_falso.h"
#include "source_service.h"
#include "tareas.h"
#include "tv_screen_state.h"

#include <QAbstractItemModelTester>
#include <QDateTime>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <ctime>
#include <memory>

using namespace vexto;
using namespace vexto::pruebas;

namespace {

constexpr qint64 kMinuto = 60'000;

QByteArray leerFixture(const QString &ruta)
{
    QFile f(QStringLiteral(VEXTO_FIXTURES_DIR "/") + ruta);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(ruta));
    return f.readAll();
}

qint64 ms(const char *xmltv) { return *guia::leerHoraXmltv(xmltv) * 1000; }

GuiaProgramasPtr leerGuia(const QByteArray &xml, qint64 ahoraMs)
{
    OpcionesXmltv op;
    op.ahoraMs = ahoraMs;
    return guia::leerXmltv(std::string_view(xml.constData(), size_t(xml.size())), op).guia;
}

QString xmltv(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(QStringLiteral("yyyyMMddHHmmss")) + QStringLiteral(" +0000");
}

// <programme> of a channel from `desde` for `minutos`.
QString programa(const char *canal, qint64 desde, int minutos, const QString &titulo)
{
    return QStringLiteral("<programme start=\"%1\" stop=\"%2\" channel=\"%3\"><title>%4</title>"
                          "<desc>Sobre %4</desc></programme>\n")
        .arg(xmltv(desde), xmltv(desde + minutos * kMinuto), QLatin1String(canal), titulo);
}

QString horaDe(qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(QStringLiteral("HH:mm")); }

// The uk playlist of the fixtures under a header naming a guide.
QString listaUk(const QString &cabecera)
{
    QString texto = QString::fromUtf8(leerFixture(QStringLiteral("m3u/iptv-org_2026-05_uk.m3u")));
    return cabecera + texto.mid(texto.indexOf(QLatin1Char('\n')));
}

QString titulo(const QVariantMap &ays, const char *cual)
{
    return ays.value(QString::fromLatin1(cual)).toMap().value(QStringLiteral("titulo")).toString();
}

// The grid row of the channel named so (the tab shuffles its channels).
int filaDe(const TvScreenState &estado, const QString &nombre)
{
    for (int i = 0; i < estado.canales()->rowCount(); ++i)
        if (estado.canal(i).value(QStringLiteral("nombre")).toString() == nombre)
            return i;
    return -1;
}

} // namespace

class TstGuiaTv : public QObject
{
    Q_OBJECT

    std::unique_ptr<VirtualClock> m_reloj;
    QStringList m_listas;
    QStringList m_deFuentes;
    QList<QStringList> m_pedidasGuia;
    GuiaProgramasPtr m_guia;
    std::shared_ptr<Completion> m_retenerGuia; // while set, a guide load waits for it

    void instalarEscena()
    {
        TvScreenState::setDescargador([this]() -> QCoro::Task<QStringList> { co_return m_listas; });
        TvScreenState::setFuentesGuia([this]() -> QCoro::Task<QStringList> { co_return m_deFuentes; });
        TvScreenState::setCargadorGuia([this](QStringList direcciones) -> QCoro::Task<GuiaProgramasPtr> {
            m_pedidasGuia.append(direcciones);
            GuiaProgramasPtr g = m_guia;
            if (auto retener = m_retenerGuia)
                co_await retener->wait();
            co_return g;
        });
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Times on screen are local: the tests read them in UTC.
        qputenv("TZ", "UTC");
        tzset();
    }

    void init()
    {
        m_reloj = std::make_unique<VirtualClock>(ms("20210309131000 +0000"));
        Clock::setInstance(m_reloj.get());
        m_listas.clear();
        m_deFuentes.clear();
        m_pedidasGuia.clear();
        m_guia.reset();
        m_retenerGuia.reset();
        CanalesTvEnMemoria::vaciar();
    }

    void cleanup()
    {
        TvScreenState::setDescargador({});
        TvScreenState::setFuentesGuia({});
        TvScreenState::setCargadorGuia({});
        CanalesTvEnMemoria::vaciar();
        Clock::setInstance(nullptr);
        m_reloj.reset();
    }

    void direcciones_data()
    {
        QTest::addColumn<QStringList>("deFuentes");
        QTest::addColumn<QStringList>("listas");
        QTest::addColumn<QStringList>("esperadas");

        QTest::newRow("sources first, then each header in turn")
            << QStringList{"https://a.example/fuente.xml"}
            << QStringList{"#EXTM3U x-tvg-url=\"https://a.example/1.xml\"\n#EXTINF:-1,A\nhttp://x/1\n",
                           "#EXTM3U url-tvg=\"https://b.example/2.xml.gz,https://a.example/fuente.xml\"\n"}
            << QStringList{"https://a.example/fuente.xml", "https://a.example/1.xml", "https://b.example/2.xml.gz"};
        QTest::newRow("byte-order mark, CRLF and blank lines before the header")
            << QStringList{}
            << QStringList{QString::fromUtf8("\xEF\xBB\xBF\r\n\r\n#EXTM3U x-tvg-url=\"https://a.example/g.xml\"\r\n#EXTINF:-1,A\r\n")}
            << QStringList{"https://a.example/g.xml"};
        QTest::newRow("a header after comments counts, one after a channel does not")
            << QStringList{}
            << QStringList{"#PLAYLIST:x\n#extm3u url-tvg=https://a.example/g.xml\n",
                           "#EXTINF:-1,A\nhttp://x/1\n#EXTM3U x-tvg-url=\"https://b.example/no.xml\"\n",
                           "comentario\n#EXTM3U x-tvg-url=\"https://c.example/no.xml\"\n"}
            << QStringList{"https://a.example/g.xml"};
        QTest::newRow("the sources' addresses: http(s) only, trimmed")
            << QStringList{" https://a.example/g.xml ", "file:///etc/passwd", "ftp://a.example/g.xml", "", "https://",
                           "http://b.example/g.xml"}
            << QStringList{}
            << QStringList{"https://a.example/g.xml", "http://b.example/g.xml"};
        QStringList muchas;
        QStringList primeras;
        for (int i = 0; i < 40; ++i) {
            muchas << QStringLiteral("https://g.example/%1.xml").arg(i);
            if (i < guia::kMaxDireccionesGuia)
                primeras << muchas.last();
        }
        QTest::newRow("a header naming hundreds is cut")
            << QStringList{} << QStringList{"#EXTM3U x-tvg-url=\"" + muchas.join(QLatin1Char(',')) + "\"\n"} << primeras;
    }
    void direcciones()
    {
        QFETCH(QStringList, deFuentes);
        QFETCH(QStringList, listas);
        QTEST(guia::direccionesDeGuia(deFuentes, listas), "esperadas");
    }

    // The fixtures' uk playlist under a header, the sources naming another
    // guide: both asked for, the channels drawn before the guide arrives,
    // then BBC News Europe (tvg-id "BBCNews.uk@Europe") shows what the real
    // guide has on "BBCNews.uk", and moves on when the programme ends.
    void tarjetasConAhoraYSiguiente()
    {
        m_listas = {listaUk(QStringLiteral("#EXTM3U x-tvg-url=\"https://epg.example/guide_en.xml\""))};
        m_deFuentes = {QStringLiteral("https://servicio.example/epg/guia.xml")};
        m_guia = leerGuia(leerFixture(QStringLiteral("xmltv/iptv-org_2021-03_guide_en.xml")), m_reloj->epochMs());
        m_retenerGuia = std::make_shared<Completion>();
        instalarEscena();

        TvScreenState estado;
        QAbstractItemModelTester tester(estado.guia(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        estado.iniciar();
        QTRY_VERIFY(!estado.cargando());
        QVERIFY(estado.totalFiltrados() > 100);
        // Drawn without the guide, which is still on its way.
        QCOMPARE(m_pedidasGuia, (QList<QStringList>{{"https://servicio.example/epg/guia.xml",
                                                      "https://epg.example/guide_en.xml"}}));
        QVERIFY(!estado.guia()->disponible());
        const int bbc = filaDe(estado, QStringLiteral("BBC News Europe"));
        QVERIFY(bbc >= 0);
        QVERIFY(estado.guia()->ahoraYSiguiente(bbc).isEmpty());

        QSignalSpy revisiones(estado.guia(), &ModeloGuia::revisionCambiada);
        m_retenerGuia->complete();
        QTRY_VERIFY(estado.guia()->disponible());
        QVERIFY(!revisiones.isEmpty());
        QCOMPARE(GuiaTvEnMemoria::guia(), m_guia);

        QVariantMap ays = estado.guia()->ahoraYSiguiente(bbc);
        const QVariantMap ahora = ays.value(QStringLiteral("ahora")).toMap();
        QCOMPARE(ahora.value(QStringLiteral("titulo")).toString(), QStringLiteral("BBC News at One; Weather"));
        QCOMPARE(ahora.value(QStringLiteral("inicio")).toString(), QStringLiteral("13:00"));
        QCOMPARE(ahora.value(QStringLiteral("fin")).toString(), QStringLiteral("13:30"));
        QCOMPARE(ahora.value(QStringLiteral("progreso")).toDouble(), 10.0 / 30.0);
        QCOMPARE(ahora.value(QStringLiteral("restante")).toString(), QStringLiteral("Quedan 20 min"));
        const QVariantMap siguiente = ays.value(QStringLiteral("siguiente")).toMap();
        QCOMPARE(siguiente.value(QStringLiteral("titulo")).toString(), QStringLiteral("BBC News"));
        QCOMPARE(siguiente.value(QStringLiteral("inicio")).toString(), QStringLiteral("13:30"));
        // The other channels of the playlist are not in this guide.
        QVERIFY(estado.guia()->ahoraYSiguiente(filaDe(estado, QStringLiteral("BBC Two"))).isEmpty());

        // A minute on: the progress moves; at 13:30 the next programme is on.
        const int antes = estado.guia()->revision();
        m_reloj->advance(kMinuto);
        QCOMPARE(estado.guia()->revision(), antes + 1);
        QCOMPARE(estado.guia()->ahoraYSiguiente(bbc).value(QStringLiteral("ahora")).toMap().value(QStringLiteral("restante")),
                 QVariant(QStringLiteral("Quedan 19 min")));
        m_reloj->advance(19 * kMinuto);
        ays = estado.guia()->ahoraYSiguiente(bbc);
        QCOMPARE(ays.value(QStringLiteral("ahora")).toMap().value(QStringLiteral("inicio")).toString(), QStringLiteral("13:30"));
        QCOMPARE(ays.value(QStringLiteral("siguiente")).toMap().value(QStringLiteral("inicio")).toString(),
                 QStringLiteral("14:00"));

        // A filter keeps the matching: the row moves, its programmes with it.
        estado.filtrarCanales(QStringLiteral("bbc news europe"));
        QCOMPARE(estado.totalFiltrados(), 1);
        QVERIFY(estado.guia()->disponible());
        QCOMPARE(titulo(estado.guia()->ahoraYSiguiente(0), "ahora"), QStringLiteral("BBC News"));
    }

    // A change of sources drops the guide with the channels, and the reload
    // asks for the guides the new playlists name; so does another language.
    void cambioDeFuentesRecargaLaGuia()
    {
        m_listas = {QStringLiteral("#EXTM3U url-tvg=\"https://a.example/1.xml\"\n#EXTINF:-1 tvg-id=\"BBCNews.uk\",BBC\nhttp://x/1\n")};
        m_guia = leerGuia(leerFixture(QStringLiteral("xmltv/iptv-org_2021-03_guide_en.xml")), m_reloj->epochMs());
        instalarEscena();
        TvScreenState estado;
        estado.iniciar();
        QTRY_VERIFY(estado.guia()->disponible());
        // Its texts are picked for the interface language: another one reads it again.
        IdiomaVexto::establecer(QStringLiteral("de"));
        QTRY_COMPARE(m_pedidasGuia.size(), 2);
        QCOMPARE(m_pedidasGuia.last(), QStringList{"https://a.example/1.xml"});
        IdiomaVexto::establecer(QStringLiteral("en"));
        QTRY_COMPARE(m_pedidasGuia.size(), 3);

        m_listas = {QStringLiteral("#EXTM3U url-tvg=\"https://b.example/2.xml\"\n#EXTINF:-1 tvg-id=\"BBCNews.uk\",BBC\nhttp://x/2\n")};
        m_retenerGuia = std::make_shared<Completion>();
        VextoSourceService::clearPlaybackCaches();
        QVERIFY(!GuiaTvEnMemoria::guia());
        QTRY_COMPARE(m_pedidasGuia.size(), 4);
        QCOMPARE(m_pedidasGuia.last(), QStringList{"https://b.example/2.xml"});
        QTRY_VERIFY(!estado.cargando());
        QVERIFY(!estado.guia()->disponible());
        m_retenerGuia->complete();
        QTRY_VERIFY(estado.guia()->disponible());

        // A screen made later shows the list and the guide kept in memory.
        TvScreenState otra;
        otra.iniciar();
        QVERIFY(!otra.cargando());
        QTRY_VERIFY(otra.guia()->disponible());
        QCOMPARE(titulo(otra.guia()->ahoraYSiguiente(0), "ahora"), QStringLiteral("BBC News at One; Weather"));

        // A playlist naming no guide: none is loaded, and none is shown.
        m_listas = {QStringLiteral("#EXTM3U\n#EXTINF:-1 tvg-id=\"BBCNews.uk\",BBC\nhttp://x/3\n")};
        VextoSourceService::clearPlaybackCaches();
        const auto direccion = [&] {
            const QVariantList f = estado.canal(0).value(QStringLiteral("fuentes")).toList();
            return f.isEmpty() ? QString() : f.first().toMap().value(QStringLiteral("url")).toString();
        };
        QTRY_COMPARE(direccion(), QStringLiteral("http://x/3"));
        QCOMPARE(m_pedidasGuia.size(), 5); // the later screen's refresh of the kept guide
        QVERIFY(!estado.guia()->disponible());
        QVERIFY(estado.guia()->ahoraYSiguiente(0).isEmpty());
    }

    // The TV player: the channel's programme with its times, progress and
    // description, the next one, both again at the exact end of a programme;
    // a guide that arrives later, or goes, shows at once.
    void reproductorConPrograma()
    {
        const qint64 t0 = m_reloj->epochMs(); // 13:10
        const QString xml = QStringLiteral("<?xml version=\"1.0\"?><tv><channel id=\"Uno.es\"/>")
                            + programa("Uno.es", t0 - 10 * kMinuto, 30, QStringLiteral("Telediario"))
                            + QStringLiteral("<programme start=\"%1\" stop=\"%2\" channel=\"Uno.es\"><title>Cine</title>"
                                             "</programme>")
                                  .arg(xmltv(t0 + 20 * kMinuto), xmltv(t0 + 20 * kMinuto + 90'000))
                            + programa("Uno.es", t0 + 40 * kMinuto, 60, QStringLiteral("Deportes"))
                            + QStringLiteral("</tv>");
        const GuiaProgramasPtr g = leerGuia(xml.toUtf8(), t0);

        ReproductorTvScreenState reproductor;
        CanalTv canal;
        canal.tvgId = "uno.es@HD";
        canal.nombre = "La 1";
        canal.fuentes = {FuenteTv{"http://x/1.m3u8", {}}};
        reproductor.setCanal(canal);
        QVERIFY(reproductor.programaActual().isEmpty());

        QSignalSpy cambios(&reproductor, &ReproductorTvScreenState::programaCambiado);
        QVERIFY(GuiaTvEnMemoria::guardar(g, {QStringLiteral("https://a.example/g.xml")}, CanalesTvEnMemoria::generacion()));
        QCOMPARE(cambios.size(), 1);
        QVariantMap actual = reproductor.programaActual();
        QCOMPARE(actual.value(QStringLiteral("titulo")).toString(), QStringLiteral("Telediario"));
        QCOMPARE(actual.value(QStringLiteral("descripcion")).toString(), QStringLiteral("Sobre Telediario"));
        QCOMPARE(actual.value(QStringLiteral("inicio")).toString(), QStringLiteral("13:00"));
        QCOMPARE(actual.value(QStringLiteral("fin")).toString(), QStringLiteral("13:30"));
        QCOMPARE(actual.value(QStringLiteral("progreso")).toDouble(), 1.0 / 3.0);
        QCOMPARE(reproductor.programaSiguiente().value(QStringLiteral("titulo")).toString(), QStringLiteral("Cine"));

        // At 13:30 sharp "Cine" is on; it ends at 13:31:30, not on a minute.
        m_reloj->advance(20 * kMinuto - 1);
        QCOMPARE(reproductor.programaActual().value(QStringLiteral("titulo")).toString(), QStringLiteral("Telediario"));
        m_reloj->advance(1);
        QCOMPARE(reproductor.programaActual().value(QStringLiteral("titulo")).toString(), QStringLiteral("Cine"));
        QCOMPARE(reproductor.programaActual().value(QStringLiteral("restante")).toString(), QStringLiteral("Quedan 2 min"));
        m_reloj->advance(89'999);
        QCOMPARE(reproductor.programaActual().value(QStringLiteral("titulo")).toString(), QStringLiteral("Cine"));
        m_reloj->advance(1);
        // A gap until Deportes: nothing on, Deportes next, on air at its start.
        QVERIFY(reproductor.programaActual().isEmpty());
        QCOMPARE(reproductor.programaSiguiente().value(QStringLiteral("titulo")).toString(), QStringLiteral("Deportes"));
        m_reloj->advance(18 * kMinuto + 30'000);
        QCOMPARE(reproductor.programaActual().value(QStringLiteral("titulo")).toString(), QStringLiteral("Deportes"));
        QVERIFY(reproductor.programaSiguiente().isEmpty());

        // Another channel (zapping sets the channel again): its own programmes, here none.
        canal.tvgId = "Dos.es";
        canal.nombre = "La 2";
        reproductor.setCanal(canal);
        QVERIFY(reproductor.programaActual().isEmpty() && reproductor.programaSiguiente().isEmpty());
        canal.tvgId = "Uno.es";
        reproductor.setCanal(canal);
        QVERIFY(!reproductor.programaActual().isEmpty());

        // The sources change: the guide goes, the player shows none.
        CanalesTvEnMemoria::vaciar();
        QVERIFY(reproductor.programaActual().isEmpty());
        QVERIFY(!GuiaTvEnMemoria::guardar(g, {}, CanalesTvEnMemoria::generacion() - 1));
        QVERIFY(!GuiaTvEnMemoria::guia());
    }

    // From the account's source to the requests: the source's manifest names
    // one guide and the playlist's header two more, one of them on another
    // host. All three are read; the session goes only to the service's own.
    void sesionSoloALasGuiasDelServicio()
    {
        Clock::setInstance(nullptr); // real downloads: the store's clock is the system's
        ServicioFalso servicio;
        QVERIFY(servicio.start());
        EntornoFuentes entorno(servicio);
        iniciarSesion();

        std::atomic<bool> ajenaConSesion = false;
        std::atomic<int> ajenaPedidos = 0;
        const qint64 ahora = QDateTime::currentMSecsSinceEpoch();
        const QByteArray guiaAjena =
            (QStringLiteral("<tv><channel id=\"Ajeno.xx\"/>") + programa("Ajeno.xx", ahora - 5 * kMinuto, 60, "Ajeno ahora")
             + QStringLiteral("</tv>"))
                .toUtf8();
        test::LoopbackServer ajena;
        ajena.http().Get("/ajena.xml", [&](const httplib::Request &req, httplib::Response &res) {
            ++ajenaPedidos;
            ajenaConSesion = req.has_header("Authorization") || req.has_header("X-Vexto-Device-ID");
            res.set_content(guiaAjena.constData(), size_t(guiaAjena.size()), "application/xml");
        });
        QVERIFY(ajena.start("127.0.0.3"));

        const std::string base = "/wp-json/vexto/v1/source/k1/";
        const auto guiaDe = [&](const char *id, const char *nombre) {
            return (QStringLiteral("<tv><channel id=\"%1\"/>").arg(QLatin1String(id))
                    + programa(id, ahora - 5 * kMinuto, 60, QString::fromLatin1(nombre) + QStringLiteral(" ahora"))
                    + QStringLiteral("</tv>"))
                .toStdString();
        };
        servicio.servir(base + "epg/fuente.xml", {200, guiaDe("Fuente.xx", "Fuente"), "application/xml", 0});
        servicio.servir(base + "epg/lista.xml", {200, guiaDe("Lista.xx", "Lista"), "application/xml", 0});
        const QString lista = QStringLiteral("#EXTM3U x-tvg-url=\"%1,%2\"\n"
                                             "#EXTINF:-1 tvg-id=\"Fuente.xx\",Fuente\nhttp://x/1\n"
                                             "#EXTINF:-1 tvg-id=\"Lista.xx\",Lista\nhttp://x/2\n"
                                             "#EXTINF:-1 tvg-id=\"Ajeno.xx\",Ajeno\nhttp://x/3\n")
                                  .arg(servicio.web(QString::fromStdString(base + "epg/lista.xml")),
                                       ajena.url(QStringLiteral("/ajena.xml")).toString());
        servicio.servir(base + "tv.m3u", {200, lista.toStdString(), "audio/x-mpegurl", 0});
        servicio.servir(base + "live.json",
                        json200({{"vexto_live_tv_sources", {servicio.web(QString::fromStdString(base + "tv.m3u")).toStdString()}},
                                 {"vexto_epg_sources", {servicio.web(QString::fromStdString(base + "epg/fuente.xml")).toStdString()}}}));
        servicio.registrada(true, servicio.web(QString::fromStdString(base + "live.json")));

        QTemporaryDir carpeta;
        AlmacenGuias almacen(carpeta.path());
        QStringList pedidas;
        TvScreenState::setCargadorGuia([&](QStringList direcciones) -> QCoro::Task<GuiaProgramasPtr> {
            pedidas = direcciones;
            co_return co_await almacen.cargar(direcciones, QStringLiteral("en"));
        });
        TvScreenState estado;
        estado.iniciar();
        QTRY_VERIFY_WITH_TIMEOUT(estado.guia()->disponible(), 10000);
        QCOMPARE(pedidas.size(), 3);
        for (const char *nombre : {"Fuente", "Lista", "Ajeno"})
            QCOMPARE(titulo(estado.guia()->ahoraYSiguiente(filaDe(estado, QString::fromLatin1(nombre))), "ahora"),
                     QString::fromLatin1(nombre) + QStringLiteral(" ahora"));
        QVERIFY(servicio.cabecera(base + "epg/fuente.xml", "Authorization").find("Bearer") == 0);
        QVERIFY(servicio.cabecera(base + "epg/lista.xml", "Authorization").find("Bearer") == 0);
        QCOMPARE(ajenaPedidos.load(), 1);
        QVERIFY(!ajenaConSesion);
        ajena.stop();
    }

    // The guide page's model: the window in half hours from half an hour
    // before now, the focus moved by the keys through programmes, empty
    // half hours and rows without a guide, days ahead within what the guide
    // keeps, and Enter or a click on what is on air playing its row.
    void paginaVentanaYTeclas()
    {
        // 2024-01-10 (a Wednesday) 12:10 UTC.
        const qint64 t0 = ms("20240110121000 +0000");
        m_reloj = std::make_unique<VirtualClock>(t0);
        Clock::setInstance(m_reloj.get());
        const qint64 h = 3600'000;
        const qint64 dia0 = ms("20240110000000 +0000");
        QString xml = QStringLiteral("<tv><channel id=\"a\"/><channel id=\"b\"/>");
        for (qint64 t = dia0 + 10 * h; t < dia0 + 20 * h; t += 30 * kMinuto)
            xml += programa("a", t, 30, QStringLiteral("A ") + horaDe(t));
        xml += programa("a", dia0 + 36 * h, 60, QStringLiteral("A mañana"));
        xml += programa("b", dia0 + 11 * h, 240, QStringLiteral("Película larga"));
        xml += programa("b", dia0 + 16 * h, 60, QStringLiteral("B tarde"));
        xml += QStringLiteral("</tv>");
        const GuiaProgramasPtr g = leerGuia(xml.toUtf8(), t0);

        ListaCanalesTv lista;
        lista.catalogo = canales::construirCatalogo({QStringLiteral(
            "#EXTM3U\n#EXTINF:-1 tvg-id=\"a\",Canal A\nhttp://x/a\n#EXTINF:-1 tvg-id=\"b\",Canal B\nhttp://x/b\n"
            "#EXTINF:-1 tvg-id=\"c\",Canal C\nhttp://x/c\n")});
        lista.orden = {0, 1, 2};
        CanalesTvModel canales;
        canales.reiniciar(lista, {0, 1, 2});
        ModeloGuia modelo(&canales);
        QAbstractItemModelTester tester(&modelo, QAbstractItemModelTester::FailureReportingMode::QtTest);
        modelo.ponerGuia(g);
        QTRY_VERIFY(modelo.disponible());
        QSignalSpy reproducir(&modelo, &ModeloGuia::reproducir);
        QSignalSpy filasCambiadas(&modelo, &QAbstractItemModel::dataChanged);

        const auto foco = [&] { return horaDe(modelo.focoInicioMs()) + "-" + horaDe(modelo.focoFinMs()); };
        const auto ventana = [&] { return horaDe(modelo.inicioVentanaMs()) + "-" + horaDe(modelo.finVentanaMs()); };
        const auto tecla = [&](int k, int mods = 0) { QVERIFY(modelo.manejarTecla(k, mods)); };
        const auto programas = [&](int fila) {
            QStringList out;
            for (const QVariant &v : modelo.data(modelo.index(fila), ModeloGuia::ProgramasRol).toList())
                out << v.toMap().value(QStringLiteral("titulo")).toString()
                           + (v.toMap().value(QStringLiteral("enEmision")).toBool() ? "*" : "");
            return out;
        };

        modelo.abrir(0);
        QCOMPARE(ventana(), QStringLiteral("11:30-14:30"));
        QCOMPARE(foco(), QStringLiteral("12:00-12:30"));
        QVERIFY(modelo.focoEnEmision());
        QCOMPARE(modelo.dia(), QStringLiteral("Hoy"));
        QCOMPARE(modelo.programaEnfocado().value(QStringLiteral("descripcion")).toString(), QStringLiteral("Sobre A 12:00"));
        QCOMPARE(programas(0), (QStringList{"A 11:30", "A 12:00*", "A 12:30", "A 13:00", "A 13:30", "A 14:00"}));
        QCOMPARE(programas(1), QStringList{"Película larga*"});
        QCOMPARE(programas(2), QStringList{});
        QCOMPARE(modelo.data(modelo.index(2), ModeloGuia::ConGuiaRol).toBool(), false);

        // Enter on what is on air plays it; on what is not yet, nothing.
        tecla(Qt::Key_Return);
        QCOMPARE(reproducir.size(), 1);
        QCOMPARE(reproducir.takeFirst().at(0).toInt(), 0);
        tecla(Qt::Key_Right);
        QCOMPARE(foco(), QStringLiteral("12:30-13:00"));
        tecla(Qt::Key_Enter);
        QVERIFY(reproducir.isEmpty());

        // Past the right edge the window follows, half an hour before the focus.
        for (int i = 0; i < 4; ++i)
            tecla(Qt::Key_Right);
        QCOMPARE(foco(), QStringLiteral("14:30-15:00"));
        QCOMPARE(ventana(), QStringLiteral("14:00-17:00"));
        QVERIFY(!filasCambiadas.isEmpty());
        QCOMPARE(programas(0).first(), QStringLiteral("A 14:00"));
        tecla(Qt::Key_Left);
        QCOMPARE(foco(), QStringLiteral("14:00-14:30"));
        QCOMPARE(ventana(), QStringLiteral("14:00-17:00"));
        tecla(Qt::Key_Left);
        QCOMPARE(ventana(), QStringLiteral("13:00-16:00"));

        // Down keeps the time: the long film (begun before the window), then
        // the empty half hours around it, then a row without a guide.
        tecla(Qt::Key_Home);
        QCOMPARE(ventana(), QStringLiteral("11:30-14:30"));
        tecla(Qt::Key_Down);
        QCOMPARE(modelo.filaActual(), 1);
        QCOMPARE(foco(), QStringLiteral("11:00-15:00"));
        tecla(Qt::Key_Right);
        QCOMPARE(foco(), QStringLiteral("15:00-15:30"));
        QVERIFY(modelo.programaEnfocado().isEmpty());
        tecla(Qt::Key_Right);
        tecla(Qt::Key_Right);
        QCOMPARE(foco(), QStringLiteral("16:00-17:00"));
        QCOMPARE(modelo.programaEnfocado().value(QStringLiteral("titulo")).toString(), QStringLiteral("B tarde"));
        tecla(Qt::Key_Down);
        QCOMPARE(modelo.filaActual(), 2);
        QCOMPARE(foco(), QStringLiteral("16:00-16:30"));
        tecla(Qt::Key_PageDown);
        QCOMPARE(modelo.filaActual(), 2);
        tecla(Qt::Key_PageUp);
        QCOMPARE(modelo.filaActual(), 0);

        // A click on a row without a guide at now: on air, so it plays.
        modelo.pulsar(2, double(t0));
        QCOMPARE(modelo.filaActual(), 2);
        QCOMPARE(reproducir.size(), 1);
        QCOMPARE(reproducir.takeFirst().at(0).toInt(), 2);

        // Days: the same time tomorrow; back, no further than the guide keeps
        // (two hours before now); ahead, no further than seven days.
        modelo.abrir(0);
        tecla(Qt::Key_Right, Qt::ControlModifier);
        QCOMPARE(modelo.dia(), QStringLiteral("Mañana"));
        QCOMPARE(foco(), QStringLiteral("12:00-13:00"));
        QCOMPARE(modelo.programaEnfocado().value(QStringLiteral("titulo")).toString(), QStringLiteral("A mañana"));
        QCOMPARE(ventana(), QStringLiteral("11:30-14:30"));
        QCOMPARE(QDateTime::fromMSecsSinceEpoch(qint64(modelo.inicioVentanaMs()), Qt::UTC).date(), QDate(2024, 1, 11));
        tecla(Qt::Key_Left, Qt::ControlModifier);
        tecla(Qt::Key_Left, Qt::ControlModifier);
        QCOMPARE(modelo.dia(), QStringLiteral("Hoy"));
        QCOMPARE(foco(), QStringLiteral("10:00-10:30"));
        QCOMPARE(ventana(), QStringLiteral("10:00-13:00"));
        for (int i = 0; i < 10; ++i)
            tecla(Qt::Key_Right, Qt::ControlModifier);
        QCOMPARE(modelo.dia(), QStringLiteral("Wednesday 17 January"));
        QVERIFY(modelo.finVentanaMs() <= t0 + ModeloGuia::kDespuesMs + ModeloGuia::kMediaHoraMs);
        tecla(Qt::Key_Home);
        QCOMPARE(modelo.dia(), QStringLiteral("Hoy"));
        QVERIFY(!modelo.manejarTecla(Qt::Key_A));

        // The minute on the clock moves what is on air, in the rows too.
        filasCambiadas.clear();
        m_reloj->advance(20 * kMinuto);
        QVERIFY(!filasCambiadas.isEmpty());
        QCOMPARE(programas(0).mid(1, 2), (QStringList{"A 12:00", "A 12:30*"}));
        QCOMPARE(titulo(modelo.ahoraYSiguiente(0), "ahora"), QStringLiteral("A 12:30"));
        QCOMPARE(titulo(modelo.ahoraYSiguiente(0), "siguiente"), QStringLiteral("A 13:00"));

        // The grid filtered: the rows follow it, the focus stays inside.
        modelo.abrir(2);
        canales.filtrar({1});
        QCOMPARE(modelo.rowCount(), 1);
        QCOMPARE(modelo.filaActual(), 0);
        QCOMPARE(modelo.data(modelo.index(0), ModeloGuia::NombreRol).toString(), QStringLiteral("Canal B"));
        QVERIFY(modelo.disponible());
    }

    void textoRestante_data()
    {
        QTest::addColumn<qint64>("restante");
        QTest::addColumn<QString>("texto");
        QTest::newRow("seconds count as a minute") << qint64(1'000) << "Queda 1 min";
        QTest::newRow("one minute") << qint64(60'000) << "Queda 1 min";
        QTest::newRow("a started minute counts") << qint64(60'001) << "Quedan 2 min";
        QTest::newRow("59 minutes") << qint64(59 * kMinuto) << "Quedan 59 min";
        QTest::newRow("an hour") << qint64(60 * kMinuto) << "Quedan 1 h";
        QTest::newRow("hours and minutes") << qint64(125 * kMinuto) << "Quedan 2 h 5 min";
    }
    void textoRestante()
    {
        QFETCH(qint64, restante);
        QTEST(guia::textoRestante(restante), "texto");
    }
};

QTEST_GUILESS_MAIN(TstGuiaTv)
#include "tst_guia_tv.moc"
