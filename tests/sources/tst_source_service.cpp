// The account's stream source: the stored record, validation of a new
// address, keeping in step with the backend, streams and live-TV playlists.

#include "encoding.h"
#include "log.h"
#include "servicio_falso.h"

#include <QRegularExpression>
#include <QtTest>

using namespace vexto;
using namespace vexto::pruebas;

namespace {

// These are bare paths because they serve two purposes: as the key under which the double serves
// an answer or counts a request, and as the tail of a full address that web() completes with the
// double's own host.
const std::string kManifiesto = "/wp-json/vexto/v1/source/k1/manifest.json";
const std::string kLista = "/wp-json/vexto/v1/source/k1/live.json";
// The address the service must derive from kManifiesto for type "movie" and id "tt0000007": the
// last segment manifest.json gives way to stream/movie/tt0000007.json. The tests serve this path,
// so a wrong derivation misses the answer.
const std::string kStreamPelicula = "/wp-json/vexto/v1/source/k1/stream/movie/tt0000007.json";

// Passes as an addon because "stream" is among its resources. Its name shows up as the source's
// name when the caller gives none.
const Json kManifiestoAddon = {{"id", "vexto.personal"}, {"name", "Addon Personal"}, {"resources", {"stream"}}};

// The log sink is a plain function with no state of its own, so the captured lines live in a
// static that both the sink and the tests can reach. init() empties it, otherwise lines from one
// test would be searched by the next.
QStringList &lineasLog()
{
    static QStringList l;
    return l;
}
void capturar(const QString &linea) { lineasLog().append(linea); }

// Table rows with addresses in them are built as JSON: a raw string holding
// "//" confuses moc.
QByteArray dump(const Json &valor) { return QByteArray::fromStdString(valor.dump()); }

// Goes through VextoUserSource::toJson so that the stored records carry the same keys the service
// writes. Name, tvUrls and epgUrls keep their defaults, so a test that needs a name edits the JSON
// afterwards. An empty manifest stands for a source whose offer has not been learnt yet, or one
// with live TV only.
Json fuente(const char *id, const QString &url, const QString &manifest = {}, bool enabled = true)
{
    VextoUserSource s;
    s.id = QString::fromLatin1(id);
    s.url = url;
    s.manifestUrl = manifest;
    s.enabled = enabled;
    s.protectedByVexto = true;
    return s.toJson();
}

} // namespace

// One HTTP double runs for the whole class, while the environment around it is built anew for each
// test and each table row. A test sets up what the double serves and what is stored, calls the
// static VextoSourceService functions, and then checks the result, the store and the requests the
// double counted. Slots ending in _data fill the table for the slot of the same name.
class SourceServiceTest : public QObject
{
    Q_OBJECT

    ServicioFalso m_servicio;
    // Held by pointer so that init() can build it and cleanup() can destroy it around each test.
    // It is made from m_servicio, which is declared first and outlives it.
    std::unique_ptr<EntornoFuentes> m_entorno;

    QString web(const std::string &ruta) const { return m_servicio.web(QString::fromStdString(ruta)); }

    // The address of a table row: "web:/path", "stream:/path" or as written.
    QString direccion(const QString &fila) const
    {
        if (fila.startsWith(QLatin1String("web:")))
            return m_servicio.web(fila.mid(4));
        if (fila.startsWith(QLatin1String("stream:")))
            return m_servicio.stream(fila.mid(7));
        return fila;
    }

private Q_SLOTS:
    // A failure here makes Qt Test skip the test functions, which could do nothing without the
    // double.
    void initTestCase() { QVERIFY(m_servicio.start()); }

    // Qt Test calls this before each test function and again before each row of a table, so rows
    // do not inherit settings, stored sources or log lines from one another.
    void init()
    {
        m_entorno = std::make_unique<EntornoFuentes>(m_servicio);
        lineasLog().clear();
        // Installed last, after the environment is up and the list is empty, so the captured lines
        // belong to the test itself.
        log::setSink(&capturar);
    }

    // Runs after a failed test as well. The sink comes out first, so whatever the environment logs
    // while it is torn down is not captured.
    void cleanup()
    {
        log::setSink(nullptr);
        m_entorno.reset();
    }

    // ---- the stored record ----------------------------------------------------

    void storedRecordIsReadLeniently_data()
    {
        QTest::addColumn<QByteArray>("guardado");
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QStringList>("tv");
        QTest::addColumn<QStringList>("guias");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("protegida");

        QTest::newRow("complete") << dump({{"id", "a"}, {"name", " Mi fuente "}, {"url", " http://x/y "}, {"manifest_url", ""},
                                            {"tv_urls", {" http://x/1.m3u ", "", 5}},
                                            {"epg_urls", {" http://x/g.xml.gz ", "", 6}}, {"enabled", true},
                                            {"protected_by_vexto", true}})
                                  << "Mi fuente" << QStringList{"http://x/1.m3u", "5"}
                                  << QStringList{"http://x/g.xml.gz", "6"} << true << true;
        // Stored before guides existed: none.
        QTest::newRow("enabled as text counts as on, protected as text as off")
            << QByteArray(R"({"id":"a","url":"u","enabled":"no","protected_by_vexto":"true"})") << "Fuente VEXTO"
            << QStringList{} << QStringList{} << true << false;
        // The counterpart of the row above: the text "no" leaves a source on, and only a real JSON
        // false turns it off.
        QTest::newRow("disabled only by false") << QByteArray(R"({"id":"a","url":"u","enabled":false})")
                                                << "Fuente VEXTO" << QStringList{} << QStringList{} << false << false;
        // A missing name is replaced by "Fuente VEXTO", but a name stored as "" is kept as it is.
        // A plain string where a list belongs gives an empty list; it is not taken as a list of
        // one.
        QTest::newRow("empty name stays empty, tv and guides not lists")
            << dump({{"id", "a"}, {"url", "u"}, {"name", ""}, {"tv_urls", "http://x/1.m3u"}, {"epg_urls", "http://x/g.xml"}})
            << "" << QStringList{} << QStringList{} << true << false;
    }

    // Checks reading against the table, then writes the result back. The second half matters
    // because a record is rewritten after being read, and must neither lose keys nor change again.
    void storedRecordIsReadLeniently()
    {
        QFETCH(QByteArray, guardado);
        const VextoUserSource s = VextoUserSource::fromJson(json::decodeOrNull(guardado));
        QTEST(s.name, "nombre");
        QTEST(s.tvUrls, "tv");
        QTEST(s.epgUrls, "guias");
        QTEST(s.enabled, "enabled");
        QTEST(s.protectedByVexto, "protegida");
        // Written back: the eight keys in their fixed order, and read back the same.
        QStringList claves;
        const Json escrito = s.toJson();
        for (const auto &[k, v] : escrito.items())
            claves << QString::fromStdString(k);
        // Compared as an ordered list, so two swapped keys in toJson fail here even though the
        // JSON would mean the same.
        QCOMPARE(claves, (QStringList{"id", "name", "url", "manifest_url", "tv_urls", "epg_urls", "enabled",
                                      "protected_by_vexto"}));
        // The cleaned values must be stable: " Mi fuente " has become "Mi fuente" by now, and
        // reading it once more must alter nothing.
        QCOMPARE(VextoUserSource::fromJson(escrito), s);
    }

    // Walks past records that cannot be used and keeps a single source, even if more usable ones
    // follow.
    void loadingKeepsTheFirstUsableSource()
    {
        // In order: 5 is not an object, the next has no id, the next no address, "b" is the first
        // complete one, and "c" is complete too but comes later. "sin_cuenta" is the key suffix in
        // use while nobody is signed in.
        guardarFuentes(Json::array({5, fuente("", "http://a/"), fuente("sin-url", ""), fuente("b", "http://b/"),
                                    fuente("c", "http://c/")}),
                       QStringLiteral("sin_cuenta"));
        const auto fuentes = resultado(VextoSourceService::listSources());
        QCOMPARE(fuentes.size(), 1);
        QCOMPARE(fuentes[0].id, QStringLiteral("b"));
        QCOMPARE(m_servicio.totalPedidos(), 0);  // no session: the account is not asked

        // Overwrites the same key with text that does not parse. The load must end in an empty
        // list, not in an error.
        QVERIFY(QCoro::waitFor(SecretStore::write(VextoSourceService::kPrefijoClave + QStringLiteral("sin_cuenta"),
                                                  QStringLiteral("{no es json"))));
        // A refresh, because "b" was loaded just before and the list has to be read from the store
        // again.
        QVERIFY(resultado(VextoSourceService::refreshSources()).isEmpty());
    }

    // ---- addresses ------------------------------------------------------------

    void serviceOwnAddresses_data()
    {
        // "propia" tells whether the address counts as the service's own, which decides whether
        // requests to it carry the session.
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("propia");
        // On the web host two things must hold together: the host matches and the path lies under
        // the source path. The rows below break one of them at a time.
        QTest::newRow("web host, source path") << "https://vexto.example/wp-json/vexto/v1/source/k/manifest.json" << true;
        // Host names do not depend on case, and QUrl lower-cases them when it parses the address.
        QTest::newRow("upper-case host") << "https://VEXTO.Example/wp-json/vexto/v1/source/k" << true;
        QTest::newRow("www host") << "https://www.vexto.example/wp-json/vexto/v1/source/k" << true;
        // The stream host is accepted by host alone; the path plays no part.
        QTest::newRow("stream host, any path") << "https://stream.vexto.example/anything/at/all" << true;
        // Same host and scheme as the first row, but a different endpoint, so host equality alone
        // is not enough.
        QTest::newRow("web host, other path") << "https://vexto.example/wp-json/vexto/v1/login" << false;
        QTest::newRow("other host, source path") << "https://other.example/wp-json/vexto/v1/source/k" << false;
        // Begins with the configured host name and has the right path. It is refused only if the
        // whole host is compared, and not just its beginning.
        QTest::newRow("look-alike host") << "https://vexto.example.evil.test/wp-json/vexto/v1/source/k" << false;
        // The session never travels in the clear.
        QTest::newRow("web host over http") << "http://vexto.example/wp-json/vexto/v1/source/k/manifest.json" << false;
        QTest::newRow("stream host over http") << "http://stream.vexto.example/anything" << false;
        QTest::newRow("www host over http") << "http://www.vexto.example/wp-json/vexto/v1/source/k" << false;
        QTest::newRow("other scheme") << "ftp://stream.vexto.example/anything" << false;
    }

    // The verdict depends on the current settings as well as on the address, so the three hosts
    // are set to fixed names before the question is asked.
    void serviceOwnAddresses()
    {
        QFETCH(QString, url);
        Settings::current().webOrigin = QStringLiteral("https://vexto.example");
        Settings::current().webHostWww = QStringLiteral("www.vexto.example");
        Settings::current().streamHost = QStringLiteral("stream.vexto.example");
        QTEST(VextoSourceService::isProtectedVextoUri(QUrl(url)), "propia");
    }

    // A service configured as plain http on this machine (the local double)
    // takes its session over http on loopback, and nowhere else.
    void plainHttpOnlyForALocalService_data()
    {
        QTest::addColumn<QString>("origin");
        QTest::addColumn<QString>("streamHost");
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("propia");
        // Plain http needs both sides local: the configured origin is http on loopback, and the
        // address asked about is on loopback as well.
        QTest::newRow("local double, web host") << "http://127.0.0.1:47800" << "127.0.0.2"
                                                << "http://127.0.0.1:47800/wp-json/vexto/v1/source/k/manifest.json" << true;
        QTest::newRow("local double, stream host") << "http://127.0.0.1:47800" << "127.0.0.2"
                                                   << "http://127.0.0.2:47801/addon/k/manifest.json" << true;
        // The address matches the configured stream host, but the origin is not on loopback, so
        // http is refused.
        QTest::newRow("http origin off loopback") << "http://vexto.example" << "stream.vexto.example"
                                                  << "http://stream.vexto.example/addon/k/manifest.json" << false;
        // A local origin does not open up http to a stream host elsewhere: the session would leave
        // the machine unencrypted.
        QTest::newRow("local origin, stream host off loopback") << "http://127.0.0.1:47800" << "stream.vexto.example"
                                                                << "http://stream.vexto.example/a" << false;
        // With an https origin the exception does not apply at all, even though both addresses are
        // on loopback.
        QTest::newRow("https origin, loopback over http") << "https://127.0.0.1" << "127.0.0.2"
                                                          << "http://127.0.0.2/addon/k" << false;
    }

    void plainHttpOnlyForALocalService()
    {
        QFETCH(QString, origin);
        QFETCH(QString, streamHost);
        QFETCH(QString, url);
        Settings::current().webOrigin = origin;
        Settings::current().webHostWww = QStringLiteral("www.") + QUrl(origin).host();
        Settings::current().streamHost = streamHost;
        QTEST(VextoSourceService::isProtectedVextoUri(QUrl(url)), "propia");
    }

    void streamAddresses_data()
    {
        QTest::addColumn<QString>("manifest");
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("esperada");
        // The last segment manifest.json is replaced, and the query and fragment go with it, so
        // "?t=1#x" does not end up in the stream address.
        QTest::newRow("query and fragment dropped") << "https://h/a/manifest.json?t=1#x" << "movie" << "tt1"
                                                    << "https://h/a/stream/movie/tt1.json";
        // Without manifest.json at the end the whole path is the base: "b" stays as a folder. The
        // colons of a series id stay as they are.
        QTest::newRow("no manifest.json: full path kept") << "http://h:8080/a/b" << "series" << "tt1:2:5"
                                                           << "http://h:8080/a/b/stream/series/tt1:2:5.json";
        // The slash already there is not doubled.
        QTest::newRow("trailing slash") << "http://h/a/" << "movie" << "tt1" << "http://h/a/stream/movie/tt1.json";
        // The slash inside the id "tt 1/2" must become %2F, or the id would split into two path
        // segments. The %20 already in the base must not be encoded a second time into %2520.
        QTest::newRow("segments encoded") << "http://h/a%20b/manifest.json" << "movie" << "tt 1/2"
                                          << "http://h/a%20b/stream/movie/tt%201%2F2.json";
    }

    // Fills in manifestUrl only, so the result cannot come from the url field. FullyEncoded is
    // needed to see the escapes, since QUrl's default text form shows %20 as a space.
    void streamAddresses()
    {
        QFETCH(QString, manifest);
        QFETCH(QString, tipo);
        QFETCH(QString, id);
        VextoUserSource s;
        s.manifestUrl = manifest;
        QTEST(VextoSourceService::streamUri(s, tipo, id).toString(QUrl::FullyEncoded), "esperada");
    }

    // ---- validation -------------------------------------------------------------

    void validation_data()
    {
        QTest::addColumn<QString>("ruta");       // served path, "" for none
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("cuerpo");
        QTest::addColumn<QString>("direccion");
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QString>("codigo");     // expected error code, "" when valid
        QTest::addColumn<QString>("manifest");   // "=" : the address itself
        QTest::addColumn<QStringList>("tv");
        QTest::addColumn<QString>("nombreFinal");

        // Table cells are QString while the path constant is a std::string, so it is converted
        // once for the many rows that use it.
        const QString m = QString::fromStdString(kManifiesto);
        const QByteArray addon = QByteArray::fromStdString(kManifiestoAddon.dump());
        QTest::newRow("not a web address") << "" << 0 << QByteArray() << "ftp://127.0.0.1/x" << "" << "vexto_source_invalid_url"
                                           << "" << QStringList{} << "";
        // The scheme is fine here; it is the missing host that makes the address invalid.
        QTest::newRow("no host") << "" << 0 << QByteArray() << "http://" << "" << "vexto_source_invalid_url" << ""
                                 << QStringList{} << "";
        // The path is a proper source path, so only the host can be the reason for the refusal.
        QTest::newRow("foreign host") << "" << 0 << QByteArray() << "http://127.0.0.3:9" + m << ""
                                      << "vexto_source_not_personal" << "" << QStringList{} << "";
        // The reverse case: the service's own web host, with a path outside the source path.
        QTest::newRow("own host, other path") << "" << 0 << QByteArray() << "web:/other/manifest.json" << ""
                                              << "vexto_source_not_personal" << "" << QStringList{} << "";
        // Valid JSON, but an array and not an object, so it is neither a manifest nor a live-TV
        // list.
        QTest::newRow("json array") << m << 200 << QByteArray("[1,2]") << "web:" + m << "" << "vexto_source_incompatible"
                                    << "" << QStringList{} << "";
        // Served as application/json like the other rows of this table, so it is the body that
        // decides and not the declared type.
        QTest::newRow("html page") << m << 200 << QByteArray("<html><body>hola</body></html>") << "web:" + m << ""
                                   << "vexto_source_incompatible" << "" << QStringList{} << "";
        // Resources may be plain strings or objects with a name. Both forms appear here and
        // neither names "stream".
        QTest::newRow("no stream resource")
            << m << 200 << QByteArray(R"({"resources":["catalog",{"name":"meta"}]})") << "web:" + m << ""
            << "vexto_source_incompatible" << "" << QStringList{} << "";
        // The body is the manifest that passes in the next row; only the address, which lacks the
        // .json ending, makes it incompatible.
        QTest::newRow("manifest without .json ending")
            << "/wp-json/vexto/v1/source/k1/manifest" << 200 << addon << "web:/wp-json/vexto/v1/source/k1/manifest"
            << "" << "vexto_source_incompatible" << "" << QStringList{} << "";
        // The .json ending is looked for in the path, not in the full text, which ends in
        // "?device=1". The query stays in the stored address.
        QTest::newRow("manifest with a query") << m << 200 << addon << "web:" + m + "?device=1" << "" << "" << "="
                                               << QStringList{} << "Addon Personal";
        // The given name is trimmed to "Mia" and beats the manifest's "X".
        QTest::newRow("stream resource as object, given name wins")
            << m << 200 << QByteArray(R"({"resources":[{"name":"stream","types":["movie"]}],"name":"X"})")
            << "web:" + m << " Mia " << "" << "=" << QStringList{} << "Mia";
        QTest::newRow("any path on the stream host") << "/addon/manifest.json" << 200 << addon
                                                     << "stream:/addon/manifest.json" << "" << "" << "=" << QStringList{}
                                                     << "Addon Personal";
        // Leading spaces and a lower-case marker are both tolerated. For a playlist the address
        // itself becomes the single live-TV entry, the manifest stays empty and the name falls
        // back to "Live TV".
        QTest::newRow("playlist, lower-case marker")
            << "/wp-json/vexto/v1/source/k1/tv.m3u" << 200 << QByteArray("  #extm3u\n#EXTINF:-1,Uno\nhttp://x/1.ts\n")
            << "web:/wp-json/vexto/v1/source/k1/tv.m3u" << "" << "" << "" << QStringList{"="} << "Live TV";
        // The three bytes of the mark come before "#EXTM3U", so the marker is found only once they
        // are passed over.
        QTest::newRow("playlist with a byte-order mark and CRLF lines")
            << "/wp-json/vexto/v1/source/k1/bom.m3u" << 200
            << QByteArray("\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:-1,Uno\r\nhttp://x/1.ts\r\n")
            << "web:/wp-json/vexto/v1/source/k1/bom.m3u" << "" << "" << "" << QStringList{"="} << "Live TV";
        QTest::newRow("live-TV list filtered and de-duplicated")
            << QString::fromStdString(kLista) << 200
            << dump({{"vexto_live_tv_sources",
                     {" http://a/1.m3u ", "ftp://x/y.m3u", "", "http:///sinhost", "http://a/1.m3u", 7, "https://b/2.m3u"}}})
            << "web:" + QString::fromStdString(kLista) << "" << "" << "" << QStringList{"http://a/1.m3u", "https://b/2.m3u"}
            << "Fuente VEXTO";
        // The code in the refusal's body reaches the caller unchanged.
        QTest::newRow("refusal with a code")
            << m << 403 << QByteArray(R"({"ok":false,"code":"vexto_source_owner_mismatch"})") << "web:" + m << ""
            << "vexto_source_owner_mismatch" << "" << QStringList{} << "";
        // A body that is not JSON offers no code, so the general "vexto_source_error" is used.
        QTest::newRow("refusal without a code") << m << 502 << QByteArray("Bad gateway") << "web:" + m << ""
                                                << "vexto_source_error" << "" << QStringList{} << "";
    }

    // Runs each row through validateSource with registration switched off by the last argument, so
    // what is tested is the address check and the reading of the answer.
    void validation()
    {
        QFETCH(QString, ruta);
        QFETCH(int, status);
        QFETCH(QByteArray, cuerpo);
        QFETCH(QString, nombre);
        QFETCH(QString, codigo);
        QFETCH(QString, manifest);
        QFETCH(QStringList, tv);
        QFETCH(QString, nombreFinal);
        // Own addresses need the session; without one, the rows that fetch would fail with a
        // missing token and not with the code in the table.
        iniciarSesion();
        // Rows with no path are refused on the address alone, so there is nothing to serve for
        // them.
        if (!ruta.isEmpty())
            m_servicio.servir(ruta.toStdString(), {status, cuerpo.toStdString(), "application/json", 0});
        // QFETCH declares a local variable with the same name as the helper method, which is why
        // the next line has to call it through this.
        QFETCH(QString, direccion);
        const QString dir = this->direccion(direccion);

        // A row with a code is finished once the code matches, since there is no source to look
        // at.
        if (!codigo.isEmpty()) {
            QCOMPARE(codigoDe(VextoSourceService::validateSource({}, nombre, dir, false)), codigo);
            return;
        }
        const VextoUserSource s = resultado(VextoSourceService::validateSource({}, nombre, dir, false));
        QCOMPARE(s.url, dir);
        // "=" stands for the full address, which is known only at run time through the double, so
        // the table cannot spell it out. The list below is expanded the same way.
        QCOMPARE(s.manifestUrl, manifest == QLatin1String("=") ? dir : manifest);
        for (QString &t : tv)
            if (t == QLatin1String("="))
                t = dir;
        QCOMPARE(s.tvUrls, tv);
        QCOMPARE(s.name, nombreFinal);
        QCOMPARE(s.id.size(), 24);
        QVERIFY(s.enabled && s.protectedByVexto);
        QCOMPARE(m_servicio.totalPedidos(), 1);  // no registration asked for
    }

    // The manifest's guides: web addresses only, each once, kept with the
    // source and handed out with it.
    void guideAddressesOfTheSource()
    {
        // First the filter on validation, then the path through the account: registered,
        // refreshed, stored and finally handed out by tvGuideUrls.
        iniciarSesion();
        // The guides are filtered like the playlists: of seven entries, the ftp address, the empty
        // text, the one without a host, the number and the repeat are dropped, leaving two in
        // their original order.
        m_servicio.servir(kLista, json200({{"vexto_live_tv_sources", {"http://a/1.m3u"}},
                                           {"vexto_epg_sources",
                                            {" http://a/g.xml ", "ftp://a/g.xml", "", "http:///sinhost", 7,
                                             "http://a/g.xml", "https://b/g.xml.gz"}}}));
        const QString lista = web(kLista);
        const VextoUserSource s = resultado(VextoSourceService::validateSource({}, {}, lista, false));
        QCOMPARE(s.epgUrls, (QStringList{"http://a/g.xml", "https://b/g.xml.gz"}));

        // A playlist address names its guides in its own header: none here.
        m_servicio.servir("/wp-json/vexto/v1/source/k1/tv.m3u", {200, "#EXTM3U url-tvg=\"http://a/g.xml\"\n", "audio/x-mpegurl", 0});
        QCOMPARE(resultado(VextoSourceService::validateSource({}, {}, web("/wp-json/vexto/v1/source/k1/tv.m3u"), false)).epgUrls,
                 QStringList{});

        // Validation alone stored nothing here, so the address is put on record with the account
        // and the refresh has to learn the guides again and save them.
        m_servicio.registrada(true, lista);
        resultado(VextoSourceService::refreshSources());
        QCOMPARE(fuentesGuardadas()[0]["epg_urls"], Json::array({"http://a/g.xml", "https://b/g.xml.gz"}));
        QCOMPARE(resultado(VextoSourceService::tvGuideUrls()), (QStringList{"http://a/g.xml", "https://b/g.xml.gz"}));
    }

    void refusalMessagesByCode_data()
    {
        QTest::addColumn<QByteArray>("respuesta");
        QTest::addColumn<QString>("mensaje");
        QTest::newRow("expired") << QByteArray(R"({"code":"vexto_expired_token"})")
                                 << "Tu sesión no es válida. Inicia sesión nuevamente.";
        QTest::newRow("device") << QByteArray(R"({"code":"vexto_device_id_missing"})")
                                << "No se pudo identificar este dispositivo. Actualiza la APK e intenta nuevamente.";
        QTest::newRow("other device") << QByteArray(R"({"code":"vexto_source_device_mismatch"})")
                                      << "Esta fuente no está autorizada para este dispositivo.";
        QTest::newRow("not activated") << QByteArray(R"({"code":"vexto_source_not_activated"})")
                                       << "Añade primero tu fuente en Mis Fuentes.";
        // A code without a message of its own gets the general text, so the user does not see a
        // raw code.
        QTest::newRow("unknown code") << QByteArray(R"({"code":"vexto_rate_limited"})")
                                      << "No se pudo consultar esta fuente. Revisa la dirección e inténtalo nuevamente.";
    }

    // throwSourceResponse is expected to throw on each row. The return inside the catch keeps a
    // passing row from reaching QFAIL, which is hit only if nothing was raised.
    void refusalMessagesByCode()
    {
        QFETCH(QByteArray, respuesta);
        try {
            VextoSourceService::throwSourceResponse(json::decodeOrNull(respuesta));
        } catch (const VextoContentException &e) {
            QTEST(e.message(), "mensaje");
            return;
        }
        QFAIL("nothing raised");
    }

    // With the last argument true the account is told first by POST, and the address is fetched
    // afterwards. Both requests must carry the session and the device id.
    void validationRegistersWithTheAccount()
    {
        iniciarSesion();
        m_servicio.servir(kManifiesto, json200(kManifiestoAddon));
        const QString dir = web(kManifiesto);
        // The two leading spaces must be gone from the stored url and from the registered one.
        const VextoUserSource s = resultado(VextoSourceService::validateSource({}, {}, QStringLiteral("  ") + dir, true));
        QCOMPARE(s.url, dir);
        QCOMPARE(m_servicio.pedidos(std::string("POST ") + ServicioFalso::kMiFuente), 1);
        // Compared as a whole object, so an extra field in the request body fails too.
        QCOMPARE(Json::parse(m_servicio.ultimoCuerpo(ServicioFalso::kMiFuente)), (Json{{"source_url", dir.toStdString()}}));
        for (const std::string &ruta : {std::string(ServicioFalso::kMiFuente), kManifiesto}) {
            QCOMPARE(m_servicio.cabecera(ruta, "Authorization"), std::string("Bearer ") + ServicioFalso::kToken);
            QVERIFY(m_servicio.cabecera(ruta, "X-Vexto-Device-ID").size() == 32);
        }
        QCOMPARE(m_servicio.cabecera(kManifiesto, "Accept"), VextoSourceService::kAcceptFuente.toStdString());

        // A refused registration stops before the address is fetched.
        m_servicio.forzarMiFuente(rechazo(403, "vexto_source_device_mismatch"));
        // The manifest is still being served and would validate, so the error can only come from
        // the registration.
        QCOMPARE(codigoDe(VextoSourceService::validateSource({}, {}, dir, true)),
                 QStringLiteral("vexto_source_device_mismatch"));
        // Still the one GET from the first validation; the refused second attempt added none.
        QCOMPARE(m_servicio.pedidos("GET " + kManifiesto), 1);
    }

    // The manifest is available, yet the missing session must be noticed before either the
    // registration or the fetch goes out.
    void validationWithoutSessionSendsNothing()
    {
        m_servicio.servir(kManifiesto, json200(kManifiestoAddon));
        const auto e = errorDe<VextoContentException>(VextoSourceService::validateSource({}, {}, web(kManifiesto), true));
        QVERIFY(e);
        QCOMPARE(e->code(), QStringLiteral("vexto_missing_token"));
        QCOMPARE(e->message(), QStringLiteral("Tu sesión no es válida. Inicia sesión nuevamente."));
        QCOMPARE(m_servicio.totalPedidos(), 0);
    }

    void validationTimesOut()
    {
        iniciarSesion();
        // The limit is lowered to 150 while the double holds its answer for 600, so time runs out
        // first. It must be set before the call it applies to.
        VextoSourceService::limites().validacion = 150;
        m_servicio.servir(kManifiesto, {200, kManifiestoAddon.dump(), "application/json", 600});
        QVERIFY(errorDe<VextoTimeoutException>(VextoSourceService::validateSource({}, {}, web(kManifiesto), false)));
    }

    // ---- keeping in step with the account ------------------------------------

    void syncWithTheAccount()
    {
        // One long sequence on purpose: each step starts from the source the previous one left in
        // memory and in the store, so the order of the blocks matters.
        iniciarSesion();
        m_servicio.servir(kManifiesto, json200(kManifiestoAddon));
        m_servicio.servir(kLista, json200({{"vexto_live_tv_sources", {"http://a/1.m3u"}}}));
        const QString manifiesto = web(kManifiesto);

        // Same address on record: id and name stay, the offer is learnt again.
        guardarFuentes(Json::array({fuente("id-1", manifiesto)}));
        // fuente() sets no name, so the record is read back, given the name "Mia" and stored
        // again.
        Json guardada = fuentesGuardadas();
        guardada[0]["name"] = "Mia";
        guardarFuentes(guardada);
        m_servicio.registrada(true, manifiesto);
        auto fuentes = resultado(VextoSourceService::listSources());
        QCOMPARE(fuentes.size(), 1);
        QCOMPARE(fuentes[0].id, QStringLiteral("id-1"));
        QCOMPARE(fuentes[0].name, QStringLiteral("Mia"));
        // The stored record had no manifest address. Finding it here shows that the address was
        // fetched again while id and name were left alone.
        QCOMPARE(fuentes[0].manifestUrl, manifiesto);

        // Once per account: a second load does not ask again, a refresh does.
        resultado(VextoSourceService::listSources());
        // Two loads, one question to the account. The count becomes 2 only after the refresh
        // below.
        QCOMPARE(m_servicio.pedidos(std::string("GET ") + ServicioFalso::kMiFuente), 1);

        // Another address on record (changed on another device): a new id and name.
        m_servicio.registrada(true, web(kLista));
        fuentes = resultado(VextoSourceService::refreshSources());
        QCOMPARE(m_servicio.pedidos(std::string("GET ") + ServicioFalso::kMiFuente), 2);
        // Not "Mia": a name chosen for the old address does not carry over to the new one.
        QCOMPARE(fuentes[0].name, QStringLiteral("VEXTO Personal"));
        QVERIFY(fuentes[0].id != QLatin1String("id-1"));
        QCOMPARE(fuentes[0].tvUrls, QStringList{"http://a/1.m3u"});
        QCOMPARE(fuentesGuardadas()[0]["url"], Json(web(kLista).toStdString()));

        // Backend unreachable: the local source stays.
        Settings::current().webOrigin = QStringLiteral("http://127.0.0.1:9");
        // An unreachable account says nothing about what is on record, so it must not be read as
        // "no source".
        QCOMPARE(resultado(VextoSourceService::refreshSources()).size(), 1);
        Settings::current().webOrigin = m_servicio.origenWeb();

        // An answer whose "configured" is not a boolean (a broken backend) keeps it too.
        m_servicio.forzarMiFuente(json200({{"ok", true}, {"configured", "no"}, {"source_url", 7}}));
        // "no" is text and not false. Treating it as false would delete the user's source because
        // of a malformed answer.
        QCOMPARE(resultado(VextoSourceService::refreshSources()).size(), 1);
        m_servicio.forzarMiFuente(json200({{"ok", true}}));
        // The same rule when the key is absent altogether.
        QCOMPARE(resultado(VextoSourceService::refreshSources()).size(), 1);
        // Lifts the forced answer; the double replies from its registered state again, which the
        // next step depends on.
        m_servicio.forzarMiFuente(std::nullopt);

        // Nothing on record: the local source goes, in the store too.
        m_servicio.registrada(false);
        QVERIFY(resultado(VextoSourceService::refreshSources()).isEmpty());
        // The store must hold an empty list, otherwise the deleted source would return at the next
        // load.
        QCOMPARE(fuentesGuardadas(), Json::array());
    }

    void saveReplaceAndDelete()
    {
        iniciarSesion();
        m_servicio.servir(kManifiesto, json200(kManifiestoAddon));
        int vaciados = 0;
        // Counts how often the service tells its listeners to drop what they hold. The number
        // returned is needed to remove the listener at the end.
        const int oyente = VextoSourceService::addCacheListener([&vaciados] { ++vaciados; });

        const VextoUserSource s = resultado(VextoSourceService::validateSource({}, {}, web(kManifiesto), true));
        esperar(VextoSourceService::saveSource(s));
        // At least one call is required; how many the save triggers is left open.
        QVERIFY(vaciados >= 1);
        // In the secret store under the account's key, nowhere in the plain store or the log.
        QCOMPARE(fuentesGuardadas(), Json::array({s.toJson()}));
        QVERIFY(!KeyValueStore::instance().getString(VextoSourceService::kPrefijoClave + QStringLiteral("1001")));
        // The captured lines cover everything since init(). The search is for a piece of the path,
        // so an address logged without its host is found too.
        for (const QString &linea : lineasLog())
            QVERIFY2(!linea.contains(QStringLiteral("/source/k1")), qPrintable(linea));

        // Survives forgetting everything in memory (a restart, an account change).
        VextoSourceService::disconnect();
        // Compares the full source, so every field must come back from the store and the account's
        // answer must not alter it.
        QCOMPARE(resultado(VextoSourceService::listSources()), QList<VextoUserSource>{s});

        // A refused deletion keeps the source.
        m_servicio.forzarMiFuente(rechazo(403, "vexto_source_owner_mismatch"));
        // The account is asked before anything local is removed, so its refusal leaves the source
        // in place.
        const auto e = errorDe<VextoContentException>(VextoSourceService::deleteSource(s.id));
        QVERIFY(e && e->message() == QStringLiteral("Esta fuente no pertenece a la cuenta conectada."));
        QCOMPARE(resultado(VextoSourceService::listSources()).size(), 1);

        m_servicio.forzarMiFuente(std::nullopt);
        esperar(VextoSourceService::deleteSource(s.id));
        QCOMPARE(m_servicio.pedidos(std::string("DELETE ") + ServicioFalso::kMiFuente), 2);  // refused, then accepted
        QVERIFY(resultado(VextoSourceService::listSources()).isEmpty());
        QCOMPARE(fuentesGuardadas(), Json::array());
        VextoSourceService::removeCacheListener(oyente);
    }

    // ---- streams ----------------------------------------------------------------

    void streamsOfATitle()
    {
        // Three answers from the same stream address in turn: a good one, a 200 of the wrong kind,
        // and a refusal.
        iniciarSesion();
        m_servicio.servir(kManifiesto, json200(kManifiestoAddon));
        m_servicio.registrada(true, web(kManifiesto));
        // Stored address and registered address agree, so keeping in step with the account does
        // not replace the source.
        guardarFuentes(Json::array({fuente("id-1", web(kManifiesto), web(kManifiesto))}));
        // The 5 is not a stream object, yet the list is expected back whole: entries are passed on
        // without being filtered here.
        const Json streams = Json::array({Json{{"url", "http://x/1.mp4"}}, 5});
        m_servicio.servir(kStreamPelicula, json200({{"streams", streams}}));

        QCOMPARE(resultado(VextoSourceService::getStreams(QStringLiteral("movie"), QStringLiteral("tt0000007"))), streams);
        QCOMPARE(m_servicio.cabecera(kStreamPelicula, "Accept"), std::string("application/json"));
        QCOMPARE(m_servicio.cabecera(kStreamPelicula, "Authorization"), std::string("Bearer ") + ServicioFalso::kToken);

        // A 200 that is not a stream answer gives nothing, without an error.
        m_servicio.servir(kStreamPelicula, {200, "<html></html>", "text/html", 0});
        QVERIFY(resultado(VextoSourceService::getStreams(QStringLiteral("movie"), QStringLiteral("tt0000007"))).empty());

        // The service's own address refusing: its message reaches the caller.
        m_servicio.servir(kStreamPelicula, rechazo(403, "vexto_source_not_activated"));
        // Contrast with the web page above: an explicit refusal from the service's own address is
        // raised, because its message tells the user what to do.
        auto e = errorDe<VextoContentException>(VextoSourceService::getStreams(QStringLiteral("movie"),
                                                                               QStringLiteral("tt0000007")));
        QVERIFY(e && e->message() == QStringLiteral("Añade primero tu fuente en Mis Fuentes."));
    }

    void streamsFromOtherAddressesAbsorbFailures()
    {
        // A source stored by an earlier version on an address that is not the service's own.
        Json otra = fuente("id-1", web("/addon/manifest.json"), web("/addon/manifest.json"));
        // The address is on the double's web host but outside the source path, so it is not one of
        // the service's own, and the flag is cleared to match.
        otra["protected_by_vexto"] = false;
        guardarFuentes(Json::array({otra}), QStringLiteral("sin_cuenta"));
        m_servicio.servir("/addon/stream/series/tt9:1:5.json", rechazo(500, "boom"));
        // The 500 turns into an empty list and not an error, unlike a refusal from an own address.
        QVERIFY(resultado(VextoSourceService::getStreams(QStringLiteral("series"), QStringLiteral("tt9:1:5"))).empty());
        // "<ausente>" is what the double reports for a header that did not arrive, so this shows
        // that the session was not sent.
        QCOMPARE(m_servicio.cabecera("/addon/stream/series/tt9:1:5.json", "Authorization"), std::string("<ausente>"));
    }

    void noUsableSource_data()
    {
        QTest::addColumn<Json>("guardadas");
        QTest::newRow("none") << Json::array();
        // Complete in every other respect, so the off switch alone makes it unusable.
        QTest::newRow("disabled") << Json::array({fuente("a", web(kManifiesto), web(kManifiesto), false)});
        // Has an address but no manifest address, and streams can be asked for only through a
        // manifest.
        QTest::newRow("live TV only") << Json::array({fuente("a", web(kLista))});
    }

    // All rows end in the same exception and without any request: having no source is settled from
    // the stored list.
    void noUsableSource()
    {
        QFETCH(Json, guardadas);
        guardarFuentes(guardadas, QStringLiteral("sin_cuenta"));
        const auto e = errorDe<VextoNoSourcesException>(VextoSourceService::getStreams(QStringLiteral("movie"),
                                                                                       QStringLiteral("tt1")));
        QVERIFY(e);
        QCOMPARE(e->toString(), QStringLiteral("No hay fuentes configuradas. Añade una fuente para reproducir contenido."));
        QCOMPARE(m_servicio.totalPedidos(), 0);
    }

    // The same situation as an ordinary lookup except for the missing session. It must raise an
    // error and not return an empty list, which would look like a title without streams.
    void streamsNeedTheSessionForOwnAddresses()
    {
        guardarFuentes(Json::array({fuente("a", web(kManifiesto), web(kManifiesto))}), QStringLiteral("sin_cuenta"));
        const auto e = errorDe<VextoContentException>(VextoSourceService::getStreams(QStringLiteral("movie"),
                                                                                     QStringLiteral("tt1")));
        QVERIFY(e && e->code() == QStringLiteral("vexto_missing_token"));
        QCOMPARE(m_servicio.totalPedidos(), 0);
    }

    // ---- live-TV playlists ----------------------------------------------------

    void playlists()
    {
        // Serves one playlist of each kind: plain text, base64 inside JSON, broken base64, text
        // with the marker in the middle, and blank text. A list then points at them, together with
        // a repeat and an address that is not served.
        iniciarSesion();
        const QString m3u = QStringLiteral("#EXTM3U\n#EXTINF:-1,Uno\nhttp://x/1.ts\n");
        // The ñ takes two bytes in UTF-8, so the comparison also covers decoding the text after
        // the base64 step.
        const QString segunda = QStringLiteral("#EXTM3U\n#EXTINF:-1,Dos ñ\nhttp://x/2.ts\n");
        const std::string base = "/wp-json/vexto/v1/source/k1/tv/";
        m_servicio.servir(base + "a.m3u", {200, m3u.toStdString(), "audio/x-mpegurl", 0});
        m_servicio.servir(base + "b.json", json200({{"encoding", "base64"}, {"playlist", base64Encode(segunda.toUtf8()).toStdString()}}));
        m_servicio.servir(base + "c.json", json200({{"encoding", "base64"}, {"playlist", "@@ no es base64 @@"}}));
        m_servicio.servir(base + "d.txt", {200, "comentario\n#extm3u en medio\n", "text/plain", 0});
        m_servicio.servir(base + "e.txt", {200, "   \n", "text/plain", 0});
        m_servicio.servir(kLista, json200({{"vexto_live_tv_sources",
                                            {web(base + "a.m3u").toStdString(), web(base + "b.json").toStdString(),
                                             web(base + "c.json").toStdString(), web(base + "d.txt").toStdString(),
                                             web(base + "e.txt").toStdString(), web("/otra/lista.m3u").toStdString(),
                                             web(base + "a.m3u").toStdString()}}}));
        m_servicio.registrada(true, web(kLista));

        const QStringList listas = resultado(VextoSourceService::downloadTvPlaylists());
        // Of seven entries three remain, in list order: a, b and d. The broken base64 and the
        // blank text are left out without an error, and d is kept although its marker is neither
        // upper-case nor at the start.
        QCOMPARE(listas, (QStringList{m3u, segunda, QStringLiteral("comentario\n#extm3u en medio\n")}));
        // The address is listed twice but fetched once.
        QCOMPARE(m_servicio.pedidos("GET " + base + "a.m3u"), 1);
        QCOMPARE(m_servicio.pedidos("GET /otra/lista.m3u"), 1);  // refused (404) quietly: not the service's own

        // The service's own playlist address refusing: raised.
        m_servicio.servir(base + "d.txt", rechazo(403, "vexto_source_device_mismatch"));
        // One refusal from an own address fails the whole download, even though a and b still
        // answer.
        const auto e = errorDe<VextoContentException>(VextoSourceService::downloadTvPlaylists());
        QVERIFY(e && e->code() == QStringLiteral("vexto_source_device_mismatch"));
    }

    // A service address that sends the client on to a CDN: the answer is
    // read there, and the session stays with the service.
    void redirectToAnotherHostLeavesTheSessionBehind()
    {
        test::LoopbackServer cdn;
        // The handler runs on the server's threads while the test reads the map on its own, so
        // both sides take this lock.
        std::mutex visto;
        std::map<std::string, httplib::Headers> pedidos;
        // Records the headers of each request by path, then answers with a playlist or, for any
        // other path, with one stream.
        cdn.http().Get("/(.*)", [&](const httplib::Request &req, httplib::Response &res) {
            {
                // The inner block releases the lock once the headers are copied, before the answer
                // is built.
                std::lock_guard g(visto);
                pedidos[req.path] = req.headers;
            }
            res.set_header("Connection", "close");
            if (req.path == "/lista.m3u")
                res.set_content("#EXTM3U\n#EXTINF:-1,Del CDN\nhttp://x/1.ts\n", "audio/x-mpegurl");
            else
                res.set_content(Json{{"streams", Json::array({Json{{"url", "http://x/cdn.mp4"}}})}}.dump(), "application/json");
        });
        QVERIFY(cdn.start("127.0.0.3"));

        iniciarSesion();
        const std::string lista = "/wp-json/vexto/v1/source/k1/tv/a.m3u";
        // The redirect has an empty body, so any playlist text can only have come from the second
        // server. The same object is reused below with status 307 for the stream address.
        Respuesta aCdn{302, "", "text/plain", 0};
        aCdn.ubicacion = cdn.url(QStringLiteral("/lista.m3u")).toString().toStdString();
        m_servicio.servir(lista, aCdn);
        m_servicio.servir(kLista, json200({{"vexto_live_tv_sources", {web(lista).toStdString()}}}));
        m_servicio.registrada(true, web(kLista));
        const QStringList listas = resultado(VextoSourceService::downloadTvPlaylists());
        QCOMPARE(listas.size(), 1);
        QVERIFY(listas[0].contains(QStringLiteral("Del CDN")));

        m_servicio.servir(kManifiesto, json200(kManifiestoAddon));
        m_servicio.registrada(true, web(kManifiesto));
        // The live-TV source from the first half has no manifest, so a source with one is stored
        // and the refresh makes the service load it before streams are asked for.
        guardarFuentes(Json::array({fuente("id-1", web(kManifiesto), web(kManifiesto))}));
        resultado(VextoSourceService::refreshSources());
        aCdn.status = 307;
        aCdn.ubicacion = cdn.url(QStringLiteral("/stream.json")).toString().toStdString();
        m_servicio.servir(kStreamPelicula, aCdn);
        const Json streams = resultado(VextoSourceService::getStreams(QStringLiteral("movie"), QStringLiteral("tt0000007")));
        // size() returns size_t, and the literal is given the same type for QCOMPARE.
        QCOMPARE(streams.size(), size_t(1));

        // The first hop did carry the session, so its absence at the second server below means it
        // was held back and not simply missing.
        QCOMPARE(m_servicio.cabecera(lista, "Authorization"), std::string("Bearer ") + ServicioFalso::kToken);
        QCOMPARE(m_servicio.cabecera(kStreamPelicula, "Authorization"), std::string("Bearer ") + ServicioFalso::kToken);
        std::lock_guard g(visto);
        for (const char *ruta : {"/lista.m3u", "/stream.json"}) {
            // Must come before the lookups: pedidos[ruta] would create an empty entry for a path
            // that was never asked for, and the two checks below would then pass without proof.
            QVERIFY2(pedidos.count(ruta), ruta);
            QVERIFY(!pedidos[ruta].count("Authorization"));
            QVERIFY(!pedidos[ruta].count("X-Vexto-Device-ID"));
        }
        cdn.stop();
    }

    void noPlaylistAddress()
    {
        // Without a session the stored sources are used as they are.
        guardarFuentes(Json::array({Json{{"id", "a"}, {"url", "http://x/"}, {"tv_urls", {"http://x/1.m3u"}}, {"enabled", false}}}),
                       QStringLiteral("sin_cuenta"));
        // The playlist address is valid, but the only source is disabled.
        QVERIFY(errorDe<VextoNoSourcesException>(VextoSourceService::downloadTvPlaylists()));
        // Without an "enabled" key the source counts as on, so here the addresses are the reason:
        // one is ftp and the other has no scheme or host.
        guardarFuentes(Json::array({Json{{"id", "a"}, {"url", "http://x/"}, {"tv_urls", {"ftp://x/1.m3u", "nada"}}}}),
                       QStringLiteral("sin_cuenta"));
        QVERIFY(errorDe<VextoNoSourcesException>(VextoSourceService::downloadTvPlaylists()));
        QCOMPARE(m_servicio.totalPedidos(), 0);
    }
};

// Provides a main with a QCoreApplication, which gives the asynchronous calls their event loop
// without needing a display.
QTEST_GUILESS_MAIN(SourceServiceTest)
#include "tst_source_service.moc"
