// The service double's programme guides, read with the program's own XMLTV
// reader: every demo channel they cover has something on air at the moment
// they are made for, one comes gzip-compressed without saying so, one knows
// its channels only by name, the account's own wants the source's session, and the
// playlists' headers and the manifest name all four.
#include "demo_server.h"
#include "guia_programas.h"
#include "lector_xmltv.h"
#include "service_backend.h"
#include "service_sources.h"

#include <QTest>

#include <nlohmann/json.hpp>

using namespace vexto;
using namespace vexto::demo;
using Json = nlohmann::ordered_json;

namespace {

// 2025-06-15 19:47:10 UTC, a moment inside no schedule boundary in particular.
constexpr std::int64_t kAhora = 1'750'016'830;

std::pair<std::string, std::string> splitUrl(const std::string &url)
{
    const size_t path = url.find('/', url.find("://") + 3);
    return {url.substr(0, path), path == std::string::npos ? "/" : url.substr(path)};
}

// Reads a guide as seen at kAhora by a user whose language is English. The reader takes
// milliseconds, while kAhora is in seconds. The guide is returned however the reading ended, so a
// caller that cares passes fin and checks it.
GuiaProgramasPtr leer(const std::string &bytes, FinLectura *fin = nullptr)
{
    OpcionesXmltv op;
    op.idioma = QStringLiteral("en");
    op.ahoraMs = kAhora * 1000;
    const guia::LecturaGuia l = guia::leerXmltv(bytes, op);
    if (fin)
        *fin = l.fin;
    return l.guia;
}

} // namespace

// One demo server and one login serve the whole run: initTestCase sets both up and pins the
// server's guide clock to kAhora, the moment leer and the checks also use. QtTest runs the slots
// in the order they are declared, and mandos counts on requests made by the earlier ones.
class DemoEpgTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<DemoServer> m_server;
    std::string m_token;

    // A new client for each call, so no connection or header carries over from one request to the
    // next; what a request sends is just what the caller passes. The result is empty when no
    // answer came.
    httplib::Result get(const std::string &url, const httplib::Headers &headers = {})
    {
        const auto [origin, path] = splitUrl(url);
        httplib::Client c(origin);
        c.set_read_timeout(10);
        return c.Get(path.c_str(), headers);
    }
    // The device must be the one initTestCase logged in with, and the token is read at each call,
    // so this is of use only after the login.
    httplib::Headers auth() const { return {{"Authorization", "Bearer " + m_token}, {"X-Vexto-Device-ID", "dev-1"}}; }
    // Posts a change to the guide controls and returns the state they answer with, or a null Json
    // on a failed request or a status other than 200.
    Json control(const Json &change)
    {
        httplib::Client c(m_server->webOrigin());
        auto res = c.Post("/__demo/epg", change.dump(), "application/json");
        return res && res->status == 200 ? Json::parse(res->body) : Json();
    }

private Q_SLOTS:
    void initTestCase()
    {
        Options o;
        o.freePorts = true;
        o.makeMedia = false;
        m_server = std::make_unique<DemoServer>(o);
        QVERIFY2(m_server->start(), m_server->errorString().c_str());
        const Json login{{"email", kDemoEmail}, {"password", kDemoPassword}, {"device_id", "dev-1"}};
        httplib::Client c(m_server->webOrigin());
        auto res = c.Post("/wp-json/vexto/v1/login", login.dump(), "application/json");
        QVERIFY(res && res->status == 200);
        m_token = Json::parse(res->body)["token"].get<std::string>();
        // A failed call also ends here as a failed check: looking up "now" in a null Json gives
        // null, which differs from kAhora.
        QVERIFY(control({{"reset", true}, {"now", kAhora}})["now"] == Json(kAhora));
        c.Post("/__demo/sources", Json{{"reset", true}, {"register", sourceAddresses(*m_server).addon}}.dump(),
               "application/json");
    }

    void cleanupTestCase() { m_server.reset(); }

    // Each list must be complete, since guias compares its length with the guide's channel count:
    // a channel added to a demo guide needs its entry here. The route "=" stands for the account
    // guide's address, which is asked of the server when the row runs.
    void guias_data()
    {
        QTest::addColumn<QString>("ruta");
        QTest::addColumn<bool>("gzip");
        QTest::addColumn<QStringList>("canales"); // "tvg-id", or "tvg-id|display name" matched by the name
        QTest::newRow("main") << "/demo/epg.xml" << false
                              << QStringList{"VextoNoticias.demo", "CanalFaro.demo", "DeportesSur.demo",
                                             "MusicaViva.demo", "Cultura24.demo", "Infantil.demo",
                                             "CanalNandu.demo", "CanalEstatico.demo"};
        QTest::newRow("gzip") << "/demo/epg-cocina.xml.gz" << true
                              << QStringList{"CocinaAbierta.demo", "Clasicos.demo"};
        QTest::newRow("names only") << "/demo/epg-nombres.xml" << false
                                    << QStringList{"|VIAJES 360 (720p)", "MundoDirecto.demo|Mundo Directo"};
        QTest::newRow("the account's") << "=" << false
                                       << QStringList{"CanalEterno.demo@HD"};
    }
    void guias()
    {
        QFETCH(QString, ruta);
        QFETCH(bool, gzip);
        QFETCH(QStringList, canales);
        const std::string url = ruta == u"=" ? sourceAddresses(*m_server).accountGuide
                                             : m_server->webOrigin() + ruta.toStdString();
        auto res = get(url, auth());
        QVERIFY(res && res->status == 200);
        // The two bytes are the gzip signature. The casts matter: where char is signed, 0x8b would
        // read as -117 and never match.
        QCOMPARE(res->body.size() > 2 && uint8_t(res->body[0]) == 0x1f && uint8_t(res->body[1]) == 0x8b, gzip);
        // With that header httplib could unpack the body itself; without it the reader gets the
        // compressed bytes and has to recognise them.
        QVERIFY(!res->has_header("Content-Encoding"));
        FinLectura fin = FinLectura::Rota;
        const GuiaProgramasPtr g = leer(res->body, &fin);
        QCOMPARE(fin, FinLectura::Completa);
        QCOMPARE(g->totalCanales(), size_t(canales.size()));
        for (const QString &c : canales) {
            const QStringList partes = c.split(u'|');
            // "|VIAJES 360 (720p)" gives an empty id and a name, "Clasicos.demo" an id and,
            // through value(1), an empty name.
            const int i = g->buscarCanal(partes[0].toStdString(), partes.value(1).toStdString());
            QVERIFY2(i >= 0, qPrintable(c));
            const AhoraYSiguiente a = g->ahoraYSiguiente(i, kAhora * 1000);
            QVERIFY2(a.ahora && a.siguiente, qPrintable(c));
            QVERIFY(!a.ahora->titulo.empty() && !a.ahora->descripcion.empty() && !a.ahora->categoria.empty());
            // From before what the reader keeps (two hours back) to three days ahead.
            QVERIFY(g->programa(size_t(i), 0).inicioMs <= (kAhora - 2 * 3600) * 1000);
            // Four hours of slack: the last programme must end no earlier than 68 hours after
            // kAhora, 2025-06-18 15:47:10 UTC.
            QVERIFY(g->programa(size_t(i), g->totalProgramas(size_t(i)) - 1).finMs >= (kAhora + 3 * 86400 - 4 * 3600) * 1000);
        }
        // The same moment, the same guide.
        QCOMPARE(get(url, auth())->body, res->body);
    }

    void textosEHoras()
    {
        const GuiaProgramasPtr g = leer(get(m_server->webOrigin() + "/demo/epg.xml")->body);
        // Titles in the interface language where the guide has it; "+0100" read as such.
        const int noticias = g->buscarCanal("VextoNoticias.demo", {});
        bool ingles = false;
        for (size_t k = 0; k < g->totalProgramas(size_t(noticias)); ++k)
            ingles = ingles || g->programa(size_t(noticias), k).titulo == "Morning News";
        QVERIFY(ingles);
        const int faro = g->buscarCanal("CanalFaro.demo", {});
        bool entidad = false;
        // A bare ampersand is not allowed in XML text, so this title matches only once its escaped
        // form has been decoded.
        for (size_t k = 0; k < g->totalProgramas(size_t(faro)); ++k)
            entidad = entidad || g->programa(size_t(faro), k).titulo == "Cine & Café";
        QVERIFY(entidad);
        // Days start at midnight UTC, whatever zone the times are written in.
        const qint64 medianoche = (kAhora / 86400 + 1) * 86400 * 1000;
        // A window of one millisecond, returned as a half-open index range. Exactly one programme
        // may touch it and it must start right there; an offset of "+0100" left unapplied would
        // move a start by 3600000 ms.
        const auto [p, q] = g->programasEntre(faro, medianoche, medianoche + 1);
        QCOMPARE(q - p, size_t(1));
        QCOMPARE(g->programa(size_t(faro), p).inicioMs, medianoche);
    }

    // Three cases: no session gives 401, a valid session with another source's key gives 403, and
    // the same session with its own key gives 200.
    void laDeLaCuentaPideSesion()
    {
        auto sin = get(sourceAddresses(*m_server).accountGuide);
        QVERIFY(sin);
        QCOMPARE(sin->status, 401);
        QVERIFY(sin->body.find("vexto_missing_token") != std::string::npos);
        QCOMPARE(get(sourceAddresses(*m_server, kOtherSourceKey).accountGuide, auth())->status, 403);
        QCOMPARE(get(sourceAddresses(*m_server).accountGuide, auth())->status, 200);
    }

    // What the program gathers: the manifest's guide, then those of the
    // playlists' headers, each once.
    void lasNombranLasListasYElManifiesto()
    {
        const SourceAddresses a = sourceAddresses(*m_server);
        const Json manifiesto = Json::parse(get(a.addon, auth())->body);
        QStringList deFuentes;
        for (const Json &d : manifiesto["vexto_epg_sources"])
            deFuentes << QString::fromStdString(d.get<std::string>());
        QStringList listas;
        for (const std::string &l : {a.mainPlaylist, a.lowerPlaylist, a.worldPlaylist})
            listas << QString::fromStdString(get(l, auth())->body);
        // This playlist comes as base64 inside a JSON answer, so it is decoded before its header
        // can be searched for guides.
        const Json extra = Json::parse(get(a.extraPlaylist, auth())->body);
        listas << QString::fromUtf8(QByteArray::fromBase64(QByteArray::fromStdString(extra["playlist"].get<std::string>())));
        const QString web = QString::fromStdString(m_server->webOrigin());
        // The comparison includes the order: the account's guide from the manifest comes first,
        // then the others as the playlists are listed above.
        QCOMPARE(guia::direccionesDeGuia(deFuentes, listas),
                 (QStringList{QString::fromStdString(a.accountGuide), web + "/demo/epg.xml", web + "/demo/epg-cocina.xml.gz",
                              web + "/demo/epg-nombres.xml"}));
    }

    void mandos()
    {
        const Json estado = control({{"reset", false}});
        QVERIFY(estado["now"] == Json(kAhora));
        // Leans on earlier slots: the "main" row of guias fetches this guide twice and
        // textosEHoras once more. Run alone, this slot would find no request made by the class.
        QVERIFY(estado["requests"]["epg.xml"].get<int>() >= 2);
        httplib::Client c(m_server->webOrigin());
        // A moment that is not a number is refused, and so, below, is an unknown key even with a
        // valid number, so a misspelt control can't pass unnoticed.
        QCOMPARE(c.Post("/__demo/epg", R"({"now": "ayer"})", "application/json")->status, 400);
        QCOMPARE(c.Post("/__demo/epg", R"({"ahora": 5})", "application/json")->status, 400);
    }
};

// Runs on a QCoreApplication, so no display is needed. The moc include that follows is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(DemoEpgTest)
#include "tst_demo_epg.moc"
