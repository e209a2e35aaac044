// The service double's source side seen from plain HTTP: the account's
// source addresses and their refusals, my-source, the addon's answers, the
// playlists, and the TMDB movie details the other tests build on.
#include "comparar_json.h"
#include "catalogue.h"
#include "demo_server.h"
#include "service_backend.h"
#include "service_sources.h"

#include <QByteArray>
#include <QTest>

#include <set>

using namespace vexto::demo;
using Json = nlohmann::ordered_json;

namespace {

// "http://host:port/path?q" -> {"http://host:port", "/path?q"}
std::pair<std::string, std::string> splitUrl(const std::string &url)
{
    const size_t path = url.find('/', url.find("://") + 3);
    return {url.substr(0, path), path == std::string::npos ? "/" : url.substr(path)};
}

// QCOMPARE cannot print JSON values; this shows both when they differ.
Json parsed(const httplib::Result &res) { return res ? Json::parse(res->body, nullptr, false) : Json(); }

} // namespace

// One server and one login serve the whole run, while init() clears the source and TMDB state
// before each test function and data row. A test therefore registers what it needs itself and may
// leave it behind.
class DemoSourcesTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<DemoServer> m_server;
    // Issued to dev-1 in initTestCase(). It is fetched once, so the resets in init() must leave it
    // valid.
    std::string m_token;

    // origin holds scheme, host and port only; the path goes with the request.
    httplib::Client client(const std::string &origin)
    {
        httplib::Client c(origin);
        // Ends a request when the server stays silent for ten seconds. The Result is then empty,
        // which makes a QVERIFY(res) fail instead of hanging the run.
        c.set_read_timeout(10);
        return c;
    }

    // An empty device leaves the header out altogether. Passing "dev-2" sends the same token, so
    // the server sees another device of the same account.
    httplib::Headers auth(const std::string &device = "dev-1") const
    {
        httplib::Headers h{{"Authorization", "Bearer " + m_token}};
        if (!device.empty())
            h.emplace("X-Vexto-Device-ID", device);
        return h;
    }

    // Takes absolute addresses as the server hands them out, so the listener that gets the request
    // follows from the address and not from the test.
    httplib::Result get(const std::string &url, const httplib::Headers &headers)
    {
        const auto [origin, path] = splitUrl(url);
        return client(origin).Get(path.c_str(), headers);
    }

    // A method other than POST or DELETE is sent as GET. Only POST sends the body.
    httplib::Result mySource(const std::string &method, const httplib::Headers &headers, const Json &body = {})
    {
        auto c = client(m_server->webOrigin());
        const char *path = "/wp-json/vexto/v1/my-source";
        if (method == "POST")
            return c.Post(path, headers, body.dump(), "application/json");
        if (method == "DELETE")
            return c.Delete(path, headers);
        return c.Get(path, headers);
    }

    // Returns the state the server answers with after the change. No reply or a status other than
    // 200 gives a null value, so callers test is_null() where the change must have worked. An
    // empty object is posted to read the state.
    Json control(const std::string &origin, const char *path, const Json &change)
    {
        auto res = client(origin).Post(path, change.dump(), "application/json");
        return res && res->status == 200 ? Json::parse(res->body) : Json();
    }

    // The source state is controlled through the web listener; the TMDB state has its own control
    // path on the TMDB listener.
    Json sourcesControl(const Json &change) { return control(m_server->webOrigin(), "/__demo/sources", change); }

    // Swaps the last 13 characters, the length of "manifest.json", for rest:
    // ".../KEY/manifest.json" with "tv/other.m3u" gives ".../KEY/tv/other.m3u". The ending is not
    // checked, so manifest has to be a manifest address.
    std::string streamUrl(const std::string &manifest, const std::string &rest)
    {
        return manifest.substr(0, manifest.size() - std::string("manifest.json").size()) + rest;
    }

private Q_SLOTS:
    // A failure here makes Qt Test skip all the test functions, which could do nothing without the
    // server and the token.
    void initTestCase()
    {
        Options o;
        // No test writes down a port of the server: addresses come from origin(), the other base
        // getters or sourceAddresses().
        o.freePorts = true;
        // Media addresses are only compared as text here and never fetched.
        o.makeMedia = false;
        m_server = std::make_unique<DemoServer>(o);
        QVERIFY2(m_server->start(), m_server->errorString().c_str());
        // The same device id that auth() sends by default.
        const Json login{{"email", kDemoEmail}, {"password", kDemoPassword}, {"device_id", "dev-1"}};
        auto res = client(m_server->webOrigin()).Post("/wp-json/vexto/v1/login", login.dump(), "application/json");
        QVERIFY(res && res->status == 200);
        m_token = Json::parse(res->body)["token"].get<std::string>();
    }

    void cleanupTestCase() { m_server.reset(); }

    // The request counters must start from zero as well as the registrations: requestCounts() and
    // tmdbRequestCounts() compare exact numbers, which earlier rows would otherwise raise. A reset
    // that fails stops the row before it runs on old state.
    void init()
    {
        QVERIFY(!sourcesControl({{"reset", true}}).is_null());
        QVERIFY(!control(m_server->origin(Listener::Tmdb), "/__demo/tmdb", {{"reset", true}}).is_null());
    }

    // Each row is one GET together with the registration it meets. A refusal row differs from an
    // accepted request in a single point, so the expected code names the check that must have
    // fired.
    void refusals_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("token");     // "" none, else sent as it is; "good" the session's
        QTest::addColumn<QString>("device");    // X-Vexto-Device-ID, "" none
        QTest::addColumn<QString>("activated"); // device of the registration; null: none
        QTest::addColumn<bool>("bindDevice");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");

        const SourceAddresses own = sourceAddresses(*m_server);
        // Well-formed addresses whose key belongs to another account. They give 403, while a key
        // that belongs to nobody gives 404 further down.
        const SourceAddresses other = sourceAddresses(*m_server, kOtherSourceKey);
        // The columns are declared as QString and a row's values must have exactly the column's
        // type, but the addresses are std::string.
        auto q = [](const std::string &s) { return QString::fromStdString(s); };
        const QString dev = "dev-1";
        // Null, not "": refusals() tells them apart with isNull(), and "" would register the
        // source with an empty device id.
        const QString none;
        QTest::newRow("no token") << q(own.addon) << "" << dev << dev << false << 401 << "vexto_missing_token";
        QTest::newRow("unknown token") << q(own.mainPlaylist) << "vxt_nope" << dev << dev << false << 401
                                       << "vexto_invalid_token";
        QTest::newRow("no device id") << q(own.streamAddon) << "good" << "" << dev << false << 400
                                      << "vexto_device_id_missing";
        QTest::newRow("another account's source") << q(other.addon) << "good" << dev << dev << false << 403
                                                  << "vexto_source_owner_mismatch";
        QTest::newRow("another account's source, stream host") << q(other.streamAddon) << "good" << dev << dev
                                                               << false << 403 << "vexto_source_owner_mismatch";
        QTest::newRow("nothing registered") << q(own.liveList) << "good" << dev << none << false << 403
                                            << "vexto_source_not_activated";
        // This row and the next send the same request against the same dev-2 registration. Only
        // bindDevice changes, and with it 403 becomes 200.
        QTest::newRow("registered from another device, bound")
            << q(own.addon) << "good" << dev << "dev-2" << true << 403 << "vexto_source_device_mismatch";
        QTest::newRow("registered from another device, not bound") << q(own.addon) << "good" << dev << "dev-2"
                                                                   << false << 200 << "";
        // refusals() registers the addon address, yet the stream host's address is asked here: one
        // registration covers both hosts.
        QTest::newRow("registered from this device, bound") << q(own.streamAddon) << "good" << dev << dev << true
                                                            << 200 << "";
        QTest::newRow("unknown key") << q(m_server->restBase() + "source/d9999-zzzz/manifest.json") << "good"
                                     << dev << dev << false << 404 << "vexto_source_error";
        QTest::newRow("unknown file") << q(streamUrl(own.addon, "tv/other.m3u")) << "good" << dev << dev << false
                                      << 404 << "vexto_source_error";
        // The stream host accepts this key for its manifest in the row "registered from this
        // device, bound", so the 404 is about the file.
        QTest::newRow("playlists only on the web host") << q(streamUrl(own.streamAddon, "tv/main.m3u")) << "good"
                                                        << dev << dev << false << 404 << "vexto_source_error";
        // my-source needs no registration, but it checks the token and the device header with the
        // same codes as the source addresses.
        QTest::newRow("my-source without token") << q(m_server->restBase() + "my-source") << "" << dev << none
                                                 << false << 401 << "vexto_missing_token";
        QTest::newRow("my-source without device") << q(m_server->restBase() + "my-source") << "good" << ""
                                                  << none << false << 400 << "vexto_device_id_missing";
    }

    // Sets the server's state first, then sends the row's request with only the headers the row
    // asks for.
    void refusals()
    {
        QFETCH(QString, url);
        QFETCH(QString, token);
        QFETCH(QString, device);
        QFETCH(QString, activated);
        QFETCH(bool, bindDevice);
        QFETCH(int, status);
        QFETCH(QString, code);

        // bindDevice is sent even when false, and the registration is merged into the same object,
        // so a single POST puts the whole state in place.
        Json change{{"bindDevice", bindDevice}};
        // The addon address is registered whichever url the row goes on to request.
        if (!activated.isNull())
            change.update({{"register", sourceAddresses(*m_server).addon}, {"device", activated.toStdString()}});
        // If the change were refused unnoticed, a missing registration could pass for the refusal
        // under test.
        QVERIFY(!sourcesControl(change).is_null());

        httplib::Headers h;
        // "good" becomes the session's token, "vxt_nope" goes out as "Bearer vxt_nope", and ""
        // sends no Authorization header at all.
        if (!token.isEmpty())
            h.emplace("Authorization", "Bearer " + (token == "good" ? m_token : token.toStdString()));
        if (!device.isEmpty())
            h.emplace("X-Vexto-Device-ID", device.toStdString());
        auto res = get(url.toStdString(), h);
        QVERIFY(res);
        QCOMPARE(res->status, status);
        // The default true for "ok" makes a refusal without that member fail. Accepted rows are
        // checked by status alone.
        if (status != 200) {
            const Json j = parsed(res);
            QCOMPARE(j.value("ok", true), false);
            QCOMPARE(QString::fromStdString(j.value("code", "")), code);
        }
    }

    // Three outcomes: 200 for an address of the account's own source, 403 for one of another
    // account, 400 for text that is no registrable source address.
    void mySourceRegistration_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");

        const SourceAddresses own = sourceAddresses(*m_server);
        auto q = [](const std::string &s) { return QString::fromStdString(s); };
        QTest::newRow("addon") << q(own.addon) << 200 << "";
        QTest::newRow("stream host addon") << q(own.streamAddon) << 200 << "";
        QTest::newRow("playlist with a query, scheme in capitals")
            << q("HTTP" + own.mainPlaylist.substr(4) + "?t=1") << 200 << "";
        // The spaces do not prevent the match, but they are not kept: the address read back is the
        // trimmed one.
        QTest::newRow("Base64 playlist, spaces around") << q("  " + own.extraPlaylist + " ") << 200 << "";
        QTest::newRow("another account's") << q(sourceAddresses(*m_server, kOtherSourceKey).liveList) << 403
                                           << "vexto_source_owner_mismatch";
        // The key is the account's own, but a stream resource cannot be registered as a source.
        QTest::newRow("the stream resource") << q(streamUrl(own.addon, "stream/movie/tt9900101.json")) << 400
                                             << "vexto_source_invalid";
        // The key is again the account's own, so the 400 comes from joining this path to the web
        // origin.
        QTest::newRow("addon path on the wrong host")
            << q(m_server->webOrigin() + kSourceAddonPath + kDemoSourceKey + "/manifest.json") << 400
            << "vexto_source_invalid";
        QTest::newRow("another host") << q("http://example.com/wp-json/vexto/v1/source/d1001-7f3k/manifest.json")
                                      << 400 << "vexto_source_invalid";
        QTest::newRow("not an address") << "notaurl" << 400 << "vexto_source_invalid";
        QTest::newRow("empty") << "" << 400 << "vexto_source_invalid";
    }

    // Follows one address through its life: POST from dev-1, GET from dev-2, use, DELETE from
    // dev-2. The registration belongs to the account, so each of its devices sees it and can
    // remove it.
    void mySourceRegistration()
    {
        QFETCH(QString, address);
        QFETCH(int, status);
        QFETCH(QString, code);

        auto posted = mySource("POST", auth("dev-1"), {{"source_url", address.toStdString()}});
        QVERIFY(posted);
        QCOMPARE(posted->status, status);
        // An accepted reply carries no code; the default "" then equals the row's empty code.
        QCOMPARE(QString::fromStdString(parsed(posted).value("code", "")), code);

        // The account's registration, seen from another device of it.
        const Json seen = parsed(mySource("GET", auth("dev-2")));
        // Having nothing registered is no error: the reply is still ok, with configured false.
        QCOMPARE(seen.value("ok", false), true);
        QCOMPARE(seen.value("configured", false), status == 200);
        // The default "?" makes a missing member fail, so a refused address must leave source_url
        // present and empty. A null QString compares equal to an empty one.
        QCOMPARE(QString::fromStdString(seen.value("source_url", "?")),
                 status == 200 ? address.trimmed() : QString());
        if (status != 200)
            return;
        // The state keeps the device that registered, dev-1, and not dev-2, which has just read
        // it.
        const Json state = sourcesControl(Json::object());
        QCOMPARE(state["sources"][0].value("device_id", ""), std::string("dev-1"));

        // A registered source answers; after DELETE it is refused again.
        QCOMPARE(get(sourceAddresses(*m_server).addon, auth())->status, 200);
        // The default true means that a reply without "configured" fails, here and in the GET
        // below.
        const Json deleted = parsed(mySource("DELETE", auth("dev-2")));
        QCOMPARE(deleted.value("configured", true), false);
        QCOMPARE(parsed(mySource("GET", auth())).value("configured", true), false);
        // The same request gave 200 before the DELETE.
        QCOMPARE(get(sourceAddresses(*m_server).addon, auth())->status, 403);
    }

    // One registration opens three different manifests: the web addon with streams, playlists and
    // guides, the stream host's with streams alone, and the live list with playlists and guides
    // alone.
    void manifests()
    {
        // init() has removed every registration; without a new one the source addresses answer
        // 403.
        sourcesControl({{"register", sourceAddresses(*m_server).addon}});
        const SourceAddresses a = sourceAddresses(*m_server);

        auto web = get(a.addon, auth());
        QCOMPARE(web->status, 200);
        const Json m = parsed(web);
        COMPARE_JSON(m["resources"], Json::array({"stream"}));
        COMPARE_JSON(m["types"], Json::array({"movie", "series"}));
        // The main playlist stands here twice, among an ftp address, a blank and a word that is no
        // address. The server passes the list on as it is, so whoever reads a manifest must expect
        // such entries.
        COMPARE_JSON(m["vexto_live_tv_sources"],
                 Json::array({a.mainPlaylist, a.extraPlaylist, a.mainPlaylist, "ftp://x/y.m3u", "  ", "notaurl",
                              a.worldPlaylist}));
        // The guides too come unfiltered, with a repeat, an ftp address and a blank.
        COMPARE_JSON(m["vexto_epg_sources"], Json::array({a.accountGuide, "ftp://x/guia.xml", " ", a.accountGuide}));

        const Json onStream = parsed(get(a.streamAddon, auth()));
        COMPARE_JSON(onStream["resources"], Json::array({"stream"}));
        // The members are left out, not sent as empty lists.
        QVERIFY(!onStream.contains("vexto_live_tv_sources"));
        QVERIFY(!onStream.contains("vexto_epg_sources"));

        const Json live = parsed(get(a.liveList, auth()));
        QVERIFY(!live.contains("resources"));
        COMPARE_JSON(live["vexto_live_tv_sources"], Json::array({a.mainPlaylist, a.extraPlaylist, a.lowerPlaylist}));
        COMPARE_JSON(live["vexto_epg_sources"], Json::array({a.accountGuide}));
    }

    // The last four rows ask for something the catalogue does not offer under that path, and
    // expect an empty list with status 200 rather than an error.
    void streams_data()
    {
        QTest::addColumn<bool>("onStreamHost");
        QTest::addColumn<QString>("resource");
        QTest::addColumn<QString>("fileName");  // in the best stream's text; "" when no streams
        QTest::addColumn<QString>("media");

        QTest::newRow("movie") << false << "stream/movie/tt9900101.json" << "The.Glass.Lighthouse.2021.720p"
                               << "feature.mp4";
        QTest::newRow("movie, stream host, title with a colon")
            << true << "stream/movie/tt9900112.json" << "Rhea.A.Journey.South.2019" << "feature.mp4";
        // The id is series:season:episode, so tt9900202:1:5 is S01E05.
        QTest::newRow("episode") << false << "stream/series/tt9900202:1:5.json" << "Polar.Station.S01E05.720p"
                                 << "episode.mp4";
        // %3A is an escaped colon: the server must read tt9900201:2:8, that is S02E08.
        QTest::newRow("episode, escaped colons, stream host")
            << true << "stream/series/tt9900201%3A2%3A8.json" << "Keepers.of.the.Valley.S02E08" << "episode.mp4";
        QTest::newRow("unknown movie") << false << "stream/movie/tt0000001.json" << "" << "";
        // The series itself exists, as the row with season 2, episode 8 shows; only the episode is
        // unknown.
        QTest::newRow("episode past the season") << true << "stream/series/tt9900201:1:7.json" << "" << "";
        // A known id under the wrong type finds nothing, here and in the next row.
        QTest::newRow("series id asked as a movie") << false << "stream/movie/tt9900201.json" << "" << "";
        QTest::newRow("movie id asked as a series") << false << "stream/series/tt9900101:1:1.json" << "" << "";
    }

    // Sorts the entries of the answer into kinds and requires the full mix of good, broken and
    // repeated ones, then checks that the first entry is the best.
    void streams()
    {
        QFETCH(bool, onStreamHost);
        QFETCH(QString, resource);
        QFETCH(QString, fileName);
        QFETCH(QString, media);

        sourcesControl({{"register", sourceAddresses(*m_server).addon}});
        const SourceAddresses a = sourceAddresses(*m_server);
        const std::string url = streamUrl(onStreamHost ? a.streamAddon : a.addon, resource.toStdString());
        auto res = get(url, auth());
        QVERIFY(res);
        QCOMPARE(res->status, 200);
        const Json streams = parsed(res)["streams"];
        QVERIFY(streams.is_array());
        if (fileName.isEmpty()) {
            QVERIFY(streams.empty());
            return;
        }
        COMPARE_JSON(parsed(get(url, auth()))["streams"], streams);  // the same answer every time

        // Only the start is fixed; what follows "?q=" may differ from stream to stream.
        const std::string playable = m_server->mediaBase() + media.toStdString() + "?q=";
        const std::string mediaBase = m_server->mediaBase();
        // Holds the http addresses met so far, so that a second occurrence is recognised.
        std::set<std::string> urls;
        std::set<std::string> kinds;  // what the mix offers
        for (const Json &s : streams) {
            // value() throws on anything but an object, so such entries must be left before it is
            // called.
            if (!s.is_object()) {
                kinds.insert("not an object");
                continue;
            }
            const std::string u = s.value("url", "");
            const std::string text = s.value("name", "") + " " + s.value("title", "") + " " + s.value("description", "");
            // The order of the tests matters. insert() both remembers the address and reports a
            // repeat, so missing and non-http ones are sorted out first, and the second copy of a
            // playable address counts as a repeat only. rfind(x, 0) == 0 means "starts with x".
            if (u.empty())
                kinds.insert("no url");
            else if (u.rfind("http://", 0) != 0)
                kinds.insert("bad url");
            else if (!urls.insert(u).second)
                kinds.insert("repeated url");
            else if (u.rfind(playable, 0) == 0)
                kinds.insert("playable");
            else if (u.rfind(mediaBase + "dead.mp4?", 0) == 0)
                kinds.insert("dead");
            else if (u.rfind(mediaBase + "stall.mp4?", 0) == 0)
                kinds.insert("stall");
            else
                QFAIL(("unexpected url " + u).c_str());
            // These tests stand outside the chain, so one entry can add several kinds, such as
            // "playable", "360p" and "size".
            if (text.find("[TB download]") != std::string::npos)
                kinds.insert("download");
            if (text.find("360p") != std::string::npos)
                kinds.insert("360p");
            const Json hints = s.value("behaviorHints", Json::object());
            if (hints.contains("proxyHeaders"))
                kinds.insert("proxy headers");
            // Both members must be in the same entry to count.
            if (hints.contains("videoSize") && hints.contains("filename"))
                kinds.insert("size");
        }
        // Each kind has to occur at least once; how often does not matter.
        const std::set<std::string> expected{"not an object", "no url", "bad url", "repeated url", "playable",
                                             "dead", "stall", "download", "360p", "proxy headers", "size"};
        COMPARE_JSON(kinds, expected);
        // The first entry must be an object whose title holds the file name; a broken entry may
        // not lead the list.
        QVERIFY2(streams[0].value("title", "").find(fileName.toStdString()) != std::string::npos,
                 streams[0].dump().c_str());
    }

    // Each of the four playlists has a form of its own: plain text, Base64 inside JSON, a header
    // in small letters, and a byte-order mark with CRLF.
    void playlists()
    {
        sourcesControl({{"register", sourceAddresses(*m_server).addon}});
        const SourceAddresses a = sourceAddresses(*m_server);
        const std::string live = m_server->mediaBase() + "live/chan1/index.m3u8";

        auto main = get(a.mainPlaylist, auth());
        QCOMPARE(main->status, 200);
        // Only the start is compared, so a charset may follow the type. size_t(0) gives both sides
        // of QCOMPARE the same type.
        QCOMPARE(main->get_header_value("Content-Type").rfind("audio/x-mpegurl", 0), size_t(0));
        // The header line must be the very first bytes, with the guide's address in x-tvg-url.
        QVERIFY(main->body.rfind("#EXTM3U x-tvg-url=\"" + m_server->webOrigin() + "/demo/epg.xml\"\n", 0) == 0);
        // These may stand anywhere in the text. "ch=faro" occurs with a live address and with the
        // dead one.
        const std::vector<std::string> parts{"#EXTVLCOPT:http-user-agent=", "#EXTVLCOPT:http-referrer=",
                                             "tvg-logo=\"", "group-title=\"", live + "?ch=faro",
                                             m_server->mediaBase() + "dead.mp4?ch=faro"};
        for (const std::string &part : parts)
            QVERIFY2(main->body.find(part) != std::string::npos, part.c_str());

        // The reply is JSON with "encoding" and "playlist", not the playlist itself.
        const Json extra = parsed(get(a.extraPlaylist, auth()));
        QCOMPARE(extra.value("encoding", ""), std::string("base64"));
        // With this option a stray character gives an empty array, which fails below; by default
        // it would be skipped and go unnoticed.
        const QByteArray decoded = QByteArray::fromBase64(
            QByteArray::fromStdString(extra.value("playlist", "")), QByteArray::AbortOnBase64DecodingErrors);
        const std::string guiaCocina = m_server->webOrigin() + "/demo/epg-cocina.xml.gz";
        QVERIFY(decoded.startsWith(QByteArray::fromStdString("#EXTM3U url-tvg=\"" + guiaCocina + "\"\n#EXTINF:")));
        QVERIFY(decoded.contains(QByteArray::fromStdString(live)));

        auto lower = get(a.lowerPlaylist, auth());
        QCOMPARE(lower->status, 200);
        // A reader that looks for "#EXTM3U" in capitals only would miss this header.
        QVERIFY(lower->body.rfind("#extm3u url-tvg=\"" + guiaCocina + "\"\n", 0) == 0);

        // Written the way some servers do: byte-order mark, CRLF, #EXTHTTP.
        auto world = get(a.worldPlaylist, auth());
        QCOMPARE(world->status, 200);
        const std::string web = m_server->webOrigin();
        // One attribute carries two guide addresses, separated by a comma and a space. The hex
        // escape ends before '#', which is no hex digit, so the literal needs no split there.
        QVERIFY(world->body.rfind("\xEF\xBB\xBF#EXTM3U x-tvg-url=\"" + web + "/demo/epg-nombres.xml, " + web
                                      + "/demo/epg.xml\"\r\n#EXTINF:",
                                  0)
                == 0);
        QVERIFY(world->body.find("\r\n#EXTHTTP:{\"User-Agent\":") != std::string::npos);
        QVERIFY(world->body.find("stallafter.mp4") != std::string::npos);
    }

    // Expects exact totals, counted from the reset in init(). Each request sent here must
    // therefore appear in the comparison below.
    void requestCounts()
    {
        const SourceAddresses a = sourceAddresses(*m_server);
        mySource("POST", auth(), {{"source_url", a.addon}});
        get(a.addon, auth());
        get(a.streamAddon, {});  // refused ones count too
        get(streamUrl(a.addon, "stream/movie/tt9900101.json"), auth());
        get(a.mainPlaylist, auth());
        get(a.extraPlaylist, auth());
        mySource("GET", auth());
        const Json state = sourcesControl(Json::object());
        // The two manifests are the addon's and the refused one on the stream host; the two
        // playlists are main and extra. The control calls are not counted, and a kind that was not
        // requested, such as DELETE, has no entry.
        COMPARE_JSON(state["requests"], (Json{{"manifest", 2}, {"my-source GET", 1}, {"my-source POST", 1},
                                          {"playlist", 2}, {"stream", 1}}));
        COMPARE_JSON(state["bindDevice"], false);
        QCOMPARE(state["sources"].size(), size_t(1));
        // A bad change is refused whole.
        auto bad = client(m_server->webOrigin()).Post("/__demo/sources", R"({"clear":true,"bindDevice":"yes"})",
                                                      "application/json");
        // "yes" is no boolean. Had "clear" been carried out before that was noticed, the source
        // registered above would be gone from the next line's count.
        QCOMPARE(bad->status, 400);
        QCOMPARE(sourcesControl(Json::object())["sources"].size(), size_t(1));
    }

    // Each row looks at one member, so the first two send the same request and check different
    // parts of the answer.
    void tmdbMovie_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("check");  // member to look at, "=" expected text form

        QTest::newRow("details") << "/3/movie/101?api_key=k&language=es-ES" << 200 << "title=El Faro de Cristal";
        QTest::newRow("IMDb id") << "/3/movie/101?api_key=k&language=es-ES" << 200 << "imdb_id=tt9900101";
        // The member must be present with the value null; a missing one would read as "(absent)".
        QTest::newRow("no IMDb id is null") << "/3/movie/110?api_key=k&language=es-ES" << 200 << "imdb_id=null";
        QTest::newRow("English asks the original title") << "/3/movie/101?api_key=k&language=en-US" << 200
                                                         << "title=The Glass Lighthouse";
        QTest::newRow("credits and similar appended")
            << "/3/movie/104?api_key=k&language=es-ES&append_to_response=credits,similar" << 200
            << "appended=credits,similar";
        // An empty expectation: neither credits nor similar may be in the answer.
        QTest::newRow("nothing appended unasked") << "/3/movie/104?api_key=k" << 200 << "appended=";
        QTest::newRow("no api_key") << "/3/movie/101?language=es-ES" << 401 << "status_code=7";
        // An empty key is refused like a missing one.
        QTest::newRow("empty api_key") << "/3/movie/101?api_key=" << 401 << "status_code=7";
        QTest::newRow("unknown id") << "/3/movie/999?api_key=k" << 404 << "status_code=34";
    }

    void tmdbMovie()
    {
        QFETCH(QString, query);
        QFETCH(int, status);
        QFETCH(QString, check);

        auto res = client(m_server->origin(Listener::Tmdb)).Get(query.toStdString().c_str());
        QVERIFY(res);
        QCOMPARE(res->status, status);
        const Json j = parsed(res);
        // Splits at the first "=" only: "title=El Faro de Cristal" gives "title" and "El Faro de
        // Cristal", and further "=" signs would stay in the expected text.
        const QString member = check.section('=', 0, 0);
        const QString expected = check.section('=', 1);
        // "appended" is no member of the reply but stands for which of the two blocks it holds,
        // joined in the order of the loop.
        if (member == "appended") {
            QStringList appended;
            for (const char *k : {"credits", "similar"})
                if (j.contains(k))
                    appended << k;
            QCOMPARE(appended.join(','), expected);
            // The comparison above has already shown that similar is there too. That matters
            // because operator[] on a const object may not be used with a missing key.
            if (j.contains("credits")) {
                QVERIFY(!j["credits"]["cast"].empty());
                QVERIFY(j["credits"]["cast"][0]["name"].is_string());
                for (const Json &r : j["similar"]["results"]) {
                    // Similar movies must come from the catalogue, so that their ids can be asked
                    // for in turn, and must not include the movie itself.
                    QVERIFY(findMovie(r["id"].get<int>()));
                    QVERIFY(r["id"] != j["id"]);
                }
                // The loop above would pass on an empty list.
                QVERIFY(!j["similar"]["results"].empty());
            }
            return;
        }
        // The marker keeps a missing member apart from one that is null.
        const Json v = j.contains(member.toStdString()) ? j[member.toStdString()] : Json("(absent)");
        // Strings are compared without their JSON quotes, other values as dump() writes them:
        // status_code 7 becomes "7".
        QCOMPARE(QString::fromStdString(v.is_string() ? v.get<std::string>() : v.dump()), expected);
        if (status != 200)
            QCOMPARE(j.value("success", true), false);
    }

    // Counts go by path without the query, so the two languages of movie 101 share one entry. The
    // request for 999 has no api_key and is refused, yet it counts.
    void tmdbRequestCounts()
    {
        auto c = client(m_server->origin(Listener::Tmdb));
        c.Get("/3/movie/101?api_key=k");
        c.Get("/3/movie/101?api_key=k&language=en-US");
        c.Get("/3/movie/999");
        const Json state = control(m_server->origin(Listener::Tmdb), "/__demo/tmdb", Json::object());
        COMPARE_JSON(state["requests"], (Json{{"/3/movie/101", 2}, {"/3/movie/999", 1}}));
    }
};

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(DemoSourcesTest)
#include "tst_demo_sources.moc"
