// The service double's subtitles addon and its SRT files, and the stream that
// plays its first seconds and then stalls.
#include "comparar_json.h"
#include "demo_server.h"

#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <cctype>
#include <fstream>
#include <regex>
#include <set>

using namespace vexto::demo;
using Json = nlohmann::ordered_json;

namespace {

// What the program's language check would make of a subtitle text: the
// language its marker words give away ("en", "pt", "fr"), "es" when the
// Spanish ones hold their ground, "?" when there are too few of any. Only
// the ASCII marker words are counted, which is enough for these texts.
QString writtenIn(const std::string &text)
{
    // The order is Spanish, English, Portuguese, French; the indices below and the list of codes
    // at the end depend on it.
    static const std::array<std::set<std::string>, 4> markers{
        std::set<std::string>{"el", "la", "los", "las", "del", "una", "pero", "porque", "estoy", "eres", "somos",
                              "ahora"},
        std::set<std::string>{"the", "and", "you", "that", "this", "with", "are", "what", "have", "your", "from",
                              "was", "were", "will", "just"},
        std::set<std::string>{"uma", "com", "meu", "seu", "isso", "mas", "agora", "aqui", "obrigado", "estou",
                              "senhor"},
        std::set<std::string>{"les", "des", "une", "vous", "avec", "dans", "mais", "nous", "votre", "bonjour",
                              "monsieur", "maintenant"}};
    std::array<int, 4> counts{};
    std::string word;
    // Runs one step past the end, where a blank stands in for the character, so that a word ending
    // the text is counted too.
    for (size_t i = 0; i <= text.size(); ++i) {
        // Unsigned because isalnum() must not be given a negative value. Bytes from 0x80 up end a
        // word, so an accented letter cuts its word in pieces.
        const unsigned char c = i < text.size() ? text[i] : ' ';
        if (c < 0x80 && (std::isalnum(c) || c == '_')) {
            word += char(std::tolower(c));
            continue;
        }
        // A word counts for each language that lists it. Between two separators the word is empty,
        // which is in none of the sets.
        for (size_t l = 0; l < markers.size(); ++l)
            counts[l] += markers[l].count(word) ? 1 : 0;
        word.clear();
    }
    // Finds the strongest language other than Spanish; on a tie the earlier one stays.
    size_t best = 1;
    for (size_t l = 2; l < 4; ++l)
        if (counts[l] > counts[best])
            best = l;
    // Another language needs 8 marker words and a clear lead over Spanish. With 10 Spanish ones
    // the bar is 1.6 * 10 + 2 = 18, so 18 is still Spanish and 19 is not; with none the 8 decide.
    if (counts[best] >= 8 && counts[best] > 1.6 * counts[0] + 2)
        return QStringList{"es", "en", "pt", "fr"}[int(best)];
    return counts[0] >= 8 ? "es" : "?";
}

// The times stay at -1 when no timing line was found, which count == 0 tells as well.
struct Cues {
    int count = 0;
    int firstStartMs = -1;
    int lastEndMs = -1;
};

Cues cuesOf(const std::string &srt)
{
    // Groups 1 to 4 are the start and 5 to 8 the end, hence the 1 and 5 passed to ms().
    // 00:01:02,500 becomes (0 * 60 + 1) * 60 + 2 = 62 seconds, that is 62500 ms.
    static const std::regex timing(R"((\d\d):(\d\d):(\d\d),(\d{3}) --> (\d\d):(\d\d):(\d\d),(\d{3}))");
    auto ms = [](const std::smatch &m, int at) {
        return ((std::stoi(m[at]) * 60 + std::stoi(m[at + 1])) * 60 + std::stoi(m[at + 2])) * 1000
               + std::stoi(m[at + 3]);
    };
    Cues c;
    for (auto it = std::sregex_iterator(srt.begin(), srt.end(), timing); it != std::sregex_iterator(); ++it) {
        if (c.count++ == 0)
            c.firstStartMs = ms(*it, 1);
        // Overwritten by each match, so it ends as the end of the last cue in the file, not the
        // latest time of all.
        c.lastEndMs = ms(*it, 5);
    }
    return c;
}

// An answer read until the body ends or nothing comes for a second.
struct Partial {
    // Stays 0 if the read ended before any headers came.
    int status = 0;
    httplib::Headers headers;
    std::string body;
    bool complete = false;  // false: the read timed out
};

} // namespace

// The server is given a small movie file with known bytes, so a partial answer can be compared
// exactly. Subtitles are asked of their own listener through get(), the stalling stream of the
// stream origin through getUntilQuiet(). Tests share the server, and just requestCounts() resets
// the subtitle counts, because it alone compares them.
class DemoSubtitlesTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_mediaDir;
    std::unique_ptr<DemoServer> m_server;
    std::string m_movie;         // the stand-in movie.mp4's bytes
    // Counted from the start of the file: 24 bytes of ftyp, 2008 of moov and the 8 of mdat's own
    // header make 2040.
    size_t m_mediaDataAt = 0;    // where its mdat payload begins

    httplib::Client client(Listener l)
    {
        httplib::Client c(m_server->origin(l));
        c.set_read_timeout(10);
        return c;
    }

    // The path is relative to the subtitles listener. An empty range sends no Range header, which
    // asks for the whole file.
    httplib::Result get(const std::string &path, const std::string &range = {})
    {
        httplib::Headers h;
        if (!range.empty())
            h.emplace("Range", range);
        return client(Listener::Subtitles).Get(path, h);
    }

    // Null means the change was refused or not answered; an empty object just reads the state.
    Json subtitlesControl(const Json &change)
    {
        auto res = client(Listener::Subtitles).Post("/__demo/subtitles", change.dump(), "application/json");
        return res && res->status == 200 ? Json::parse(res->body) : Json();
    }

    // Keeps what arrived even when the request fails, which a plain Get would lose with the failed
    // Result. The client is destroyed on return, and that closes the connection the server is
    // still holding.
    Partial getUntilQuiet(const std::string &path, const std::string &range)
    {
        httplib::Client c(m_server->streamOrigin());
        // This is what ends a stalled answer: after a second without data the read fails and
        // complete becomes false.
        c.set_read_timeout(1);
        httplib::Headers h;
        if (!range.empty())
            h.emplace("Range", range);
        Partial p;
        auto res = c.Get(
            path, h,
            [&p](const httplib::Response &r) {
                // Saved as soon as the headers come, because a request that times out later gives
                // no response to take them from.
                p.status = r.status;
                p.headers = r.headers;
                return true;
            },
            [&p](const char *data, size_t n) {
                p.body.append(data, n);
                return true;
            });
        p.complete = bool(res);
        return p;
    }

    // The shape of an MP4 with its moov first, as the real clip is made.
    void writeMovie()
    {
        // A box is a 4-byte size with the highest byte first, a 4-byte type and the payload. The
        // size includes those 8 bytes, so a payload of 16 gives 24.
        auto box = [](const char *type, size_t payload, auto fill) {
            const size_t size = payload + 8;
            std::string b{char(size >> 24), char(size >> 16 & 0xff), char(size >> 8 & 0xff), char(size & 0xff)};
            b += type;
            for (size_t i = 0; i < payload; ++i)
                b += fill(i);
            return b;
        };
        // Indexed character by character because the text has zero bytes in it, at which a
        // conversion to std::string would stop.
        m_movie = box("ftyp", 16, [](size_t i) { return "isom\0\0\x02\0isomiso2"[i]; });
        m_movie += box("moov", 2000, [](size_t i) { return char(i % 97); });
        // Has to be taken before mdat is appended, while the length of m_movie is still the offset
        // of that box.
        m_mediaDataAt = m_movie.size() + 8;
        // The i / 251 term shifts the pattern by one every 251 bytes. Without it the data would
        // repeat at that distance, and a range served from the wrong place could look right.
        m_movie += box("mdat", 600000, [](size_t i) { return char((i * 7 + i / 251) % 251); });
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before the server starts.
        std::ofstream(m_mediaDir.filePath("movie.mp4").toStdString(), std::ios::binary) << m_movie;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_mediaDir.isValid());
        writeMovie();
        Options o;
        o.freePorts = true;
        // The server makes no media of its own and serves the file written above.
        o.makeMedia = false;
        o.mediaDir = m_mediaDir.path().toStdString();
        m_server = std::make_unique<DemoServer>(o);
        QVERIFY2(m_server->start(), m_server->errorString().c_str());
    }

    void cleanupTestCase() { m_server.reset(); }

    void lists_data()
    {
        QTest::addColumn<QString>("resource");
        // Each entry the program keeps, in order: declared code ":" the language its text is written in.
        QTest::addColumn<QString>("kept");

        // "spa:en" is a text declared Spanish but written in English. The last entry has an empty
        // code and a text too short of marker words to tell.
        const QString usual = "spa:es spa:en eng:en por:pt fre:fr :?";
        QTest::newRow("movie") << "movie/tt9900102.json" << usual;
        QTest::newRow("episode") << "series/tt9900202:1:5.json" << usual;
        QTest::newRow("episode, escaped colons") << "series/tt9900201%3A2%3A8.json" << usual;
        QTest::newRow("nine declared Spanish")
            << "movie/tt9900101.json"
            << "spa:es spa:en spa:es spa:pt spa:fr spa:es spa:en spa:en spa:en eng:en por:pt fre:fr :?";
        // From here on the answer is 200 with an empty list, for ids that are unknown, of the
        // wrong type or without a valid episode.
        QTest::newRow("unknown movie") << "movie/tt0000001.json" << "";
        QTest::newRow("series id asked as a movie") << "movie/tt9900201.json" << "";
        QTest::newRow("movie id asked as a series") << "series/tt9900101:1:1.json" << "";
        QTest::newRow("series without an episode") << "series/tt9900202.json" << "";
        QTest::newRow("episode past the season") << "series/tt9900201:1:7.json" << "";
    }

    void lists()
    {
        QFETCH(QString, resource);
        QFETCH(QString, kept);

        auto res = get("/subtitles/" + resource.toStdString());
        QVERIFY(res);
        QCOMPARE(res->status, 200);
        const Json answer = Json::parse(res->body, nullptr, false);
        QVERIFY2(answer.is_object() && answer["subtitles"].is_array(), res->body.c_str());
        const Json &list = answer["subtitles"];
        if (kept.isEmpty()) {
            QVERIFY(list.empty());
            return;
        }

        // Walked the way the program walks it.
        std::set<std::string> urls;
        std::set<std::string> skipped;
        QStringList seen;
        for (const Json &s : list) {
            // The three skips go from the coarsest to the finest: value() would throw on a
            // non-object, and an empty address must not enter the set, where a second one would
            // pass for a repeat.
            if (!s.is_object()) {
                skipped.insert("not an object");
                continue;
            }
            const std::string url = s.value("url", "");
            if (url.empty()) {
                skipped.insert("no url");
                continue;
            }
            if (!urls.insert(url).second) {
                skipped.insert("repeated url");
                continue;
            }
            QVERIFY2(url.rfind(m_server->subtitlesBase() + "/files/", 0) == 0, url.c_str());
            // get() wants a path, so the base is cut off again after the check that it is there.
            auto file = get(url.substr(m_server->subtitlesBase().size()));
            QVERIFY2(file && file->status == 200, url.c_str());
            QCOMPARE(file->get_header_value("Content-Type"), std::string("application/x-subrip"));
            const Cues cues = cuesOf(file->body);
            // Asks for texts that are useful from the start of playback: at least 8 cues, the
            // first within a second and the last ending at 28 seconds or later.
            QVERIFY2(cues.count >= 8 && cues.firstStartMs <= 1000 && cues.lastEndMs >= 28000, url.c_str());
            seen << QString::fromStdString(s.value("lang", "?")) + ":" + writtenIn(file->body);
        }
        QCOMPARE(seen.join(' '), kept);
        // The entries a client has to skip must all be in the list as well; a list without one of
        // these kinds fails.
        COMPARE_JSON(skipped, (std::set<std::string>{"not an object", "no url", "repeated url"}));
    }

    void srtRanges_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("range");  // {size}: the file's size
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("length");     // -1: to the end

        const QString es = "/files/tt9900102/es.srt";
        QTest::newRow("whole file") << es << "" << 200 << 0 << -1;
        // Asks for 60001 bytes, as both ends are included. The file is shorter than the range or
        // just as long, so all of it comes, but as a 206.
        QTest::newRow("the language check's probe") << es << "bytes=0-60000" << 206 << 0 << -1;
        QTest::newRow("middle") << es << "bytes=10-19" << 206 << 10 << 10;
        QTest::newRow("episode, open end") << "/files/tt9900202-1-5/fr.srt" << "bytes=100-" << 206 << 100 << -1;
        // Positions count from 0, so the size itself is the first one that does not exist.
        QTest::newRow("past the end") << es << "bytes={size}-" << 416 << 0 << 0;
        QTest::newRow("unknown variant") << "/files/tt9900102/de.srt" << "" << 404 << 0 << 0;
        QTest::newRow("unknown title") << "/files/tt0000001/es.srt" << "" << 404 << 0 << 0;
        QTest::newRow("no such episode") << "/files/tt9900201-1-7/es.srt" << "" << 404 << 0 << 0;
    }

    void srtRanges()
    {
        QFETCH(QString, path);
        QFETCH(QString, range);
        QFETCH(int, status);
        QFETCH(int, from);
        QFETCH(int, length);

        // Fetched first to learn the size that {size} and the expected slice need. For the 404
        // rows this is the error's body, and the test returns before using it as a file.
        auto whole = get(path.toStdString());
        QVERIFY(whole);
        const std::string file = whole->body;
        const int size = int(file.size());
        auto res = get(path.toStdString(), QString(range).replace("{size}", QString::number(size)).toStdString());
        QVERIFY(res);
        QCOMPARE(res->status, status);
        if (status != 200 && status != 206)
            return;
        if (length < 0)
            length = size - from;
        QVERIFY(res->body.size() <= 60001);
        QVERIFY(res->body == file.substr(size_t(from), size_t(length)));
        QCOMPARE(res->get_header_value("Content-Length"), std::to_string(length));
        // The end in the header is included: from 10 with length 10 gives "bytes 10-19/" and the
        // size.
        if (status == 206)
            QCOMPARE(QString::fromStdString(res->get_header_value("Content-Range")),
                     QString("bytes %1-%2/%3").arg(from).arg(from + length - 1).arg(size));
    }

    void requestCounts()
    {
        QVERIFY(!subtitlesControl({{"reset", true}}).is_null());
        get("/subtitles/movie/tt9900102.json");
        get("/subtitles/movie/tt0000001.json");
        get("/files/tt9900102/en.srt");
        get("/files/tt9900102/en.srt", "bytes=0-60000");
        // Lists share one count, unknown titles included, while files are counted by path, with
        // and without a range alike.
        const Json state = subtitlesControl(Json::object());
        COMPARE_JSON(state["requests"], (Json{{"list", 2}, {"files", {{"/files/tt9900102/en.srt", 2}}}}));
        // A number is not taken for a boolean: 1 is refused instead of read as true.
        auto bad = client(Listener::Subtitles).Post("/__demo/subtitles", R"({"reset":1})", "application/json");
        QVERIFY(bad);
        QCOMPARE(bad->status, 400);
    }

    void stallAfter_data()
    {
        QTest::addColumn<QString>("range");  // {size}: the file's size, {tail}: 100 bytes before the end
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("from");
        QTest::addColumn<QString>("arrives");  // before the stall: "media" (the headers and some media data), "some", "nothing"

        QTest::newRow("from the start") << "" << 200 << 0 << "media";
        QTest::newRow("the player's first request") << "bytes=0-" << 206 << 0 << "media";
        QTest::newRow("resumed inside the first seconds") << "bytes=5000-" << 206 << 5000 << "some";
        // Begins 100 bytes before the end, past the part that is sent before the stall. The -1 is
        // replaced in stallAfter(), once the size is at hand.
        QTest::newRow("past the stall") << "bytes={tail}-" << 206 << -1 << "nothing";
        QTest::newRow("past the end") << "bytes={size}-" << 416 << 0 << "";
    }

    void stallAfter()
    {
        QFETCH(QString, range);
        QFETCH(int, status);
        QFETCH(int, from);
        QFETCH(QString, arrives);

        const size_t size = m_movie.size();
        if (from < 0)
            from = int(size) - 100;
        const Partial p = getUntilQuiet("/media/stallafter.mp4",
                                        QString(range)
                                            .replace("{size}", QString::number(size))
                                            .replace("{tail}", QString::number(size - 100))
                                            .toStdString());
        QCOMPARE(p.status, status);
        // A range that cannot be met has nothing to hold back, so this answer must end normally.
        if (status == 416) {
            QVERIFY(p.complete);
            return;
        }
        QVERIFY(!p.complete);  // it stalled
        // Returns "" for a header that did not come, so the comparisons below fail with both
        // values shown.
        auto header = [&p](const char *name) {
            auto it = p.headers.find(name);
            return it == p.headers.end() ? std::string() : it->second;
        };
        QCOMPARE(header("Content-Type"), std::string("video/mp4"));
        // The header promises everything up to the end of the file although the body stops early;
        // that is what makes a client wait instead of taking the stream as finished.
        QCOMPARE(header("Content-Length"), std::to_string(size - size_t(from)));
        if (status == 206)
            QCOMPARE(QString::fromStdString(header("Content-Range")),
                     QString("bytes %1-%2/%3").arg(from).arg(size - 1).arg(size));
        // What did arrive must be the file's own bytes from the requested position, and must fall
        // short of the promised length.
        QVERIFY(p.body == m_movie.substr(size_t(from), p.body.size()));
        QVERIFY(p.body.size() < size - size_t(from));
        // More than 2040 + 10000 bytes, so a player has the headers and enough media data to start
        // before the stall.
        if (arrives == "media")
            QVERIFY(p.body.size() > m_mediaDataAt + 10000);
        QCOMPARE(p.body.empty(), arrives == "nothing");
        // The held answer lets go of its worker once the client has hung up.
        QTRY_COMPARE(m_server->holding(), 0);
    }
};

QTEST_GUILESS_MAIN(DemoSubtitlesTest)
#include "tst_demo_subtitles.moc"
