/*
 * Checks how a list of addon streams becomes an ordered list of playable ones, where a lower score
 * is better. Unusable and repeated addresses are dropped, the rest is scored on its texts and size
 * and sorted with ties in arrival order. Whole classes (needs a download, camera copy, low
 * resolution) are then left out as long as something else remains. Scores are sums of separate
 * parts, so many rows change one part of a cached 720p movie of 2 GB, which scores 25. The
 * functions are called directly and the tests share no changing state.
 */
#include "ranking.h"

#include <QTest>

#include <cmath>

using namespace vexto;

namespace {

Json parse(const char *text)
{
    return Json::parse(text);
}

// A good, ready movie stream named text at url (no size: +450).
Json stream(const QString &url, const QString &name)
{
    return Json{{"url", url.toStdString()}, {"name", name.toStdString()}};
}

QStringList urls(const QList<FuenteVideo> &fuentes)
{
    QStringList out;
    for (const FuenteVideo &f : fuentes)
        out << f.url;
    return out;
}

QString header(const FuenteVideo &f, const QString &name)
{
    // Names are compared exactly, case included, and a missing header gives the same empty text as
    // an empty one.
    for (const auto &[k, v] : f.headers)
        if (k == name)
            return v;
    return {};
}

const QString kUserAgent =
    QStringLiteral("Mozilla/5.0 (Linux; Android 14) AppleWebKit/537.36 Chrome/124 Mobile Safari/537.36");

} // namespace

class TstRanking : public QObject
{
    Q_OBJECT

private slots:
    void normaliza_data();
    void normaliza();
    void puntua_data();
    void puntua();
    void banderas_data();
    void banderas();
    void descartaUrls_data();
    void descartaUrls();
    void urlRepetidaConservaLaPrimera();
    void ordenEstableYTope();
    void seleccionPorClases_data();
    void seleccionPorClases();
    void mezclaHeaders();
    void entradaBasura();
};

void TstRanking::normaliza_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("acentos y mayusculas") << u"  ÉL Señor de los Anillos: Él"_qs << u"el senor de los anillos el"_qs;
    QTest::newRow("signos en serie") << u"Dune.Part--Two (2024) [4K]"_qs << u"dune part two 2024 4k"_qs;
    // The letters ç and å are not folded; like the underscore they act as separators, so the text
    // breaks into gar, on and se.
    QTest::newRow("no plegables son separador") << u"garçon_åse"_qs << u"gar on se"_qs;
    QTest::newRow("emoji y vacio") << u"⚡ 🎬 "_qs << QString();
    QTest::newRow("todas las vocales") << u"àäâãèëêìïîòöôõùüû"_qs << u"aaaaeeeiiioooouuu"_qs;
}

void TstRanking::normaliza()
{
    QFETCH(QString, texto);
    QFETCH(QString, esperado);
    QCOMPARE(normalizarTextoFuente(texto), esperado);
}

// Each expected score is a sum. Being cached, matching the title and 720p add 0, so a 2 GB movie
// scores 2000000000 / 80000000 = 25. Not being cached adds 450 and needing a download adds 2400.
void TstRanking::puntua_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<bool>("esEpisodio");
    QTest::addColumn<int>("temporada");
    QTest::addColumn<int>("episodio");
    QTest::addColumn<qint64>("score");

    const QStringList dune{u"Dune"_qs};
    // Movie size 2 GB adds 25, episode size 1 GB adds 33.
    auto peli = [&](const char *row, const char *json, qint64 score, QStringList titles = {u"Dune"_qs}) {
        QTest::newRow(row) << QByteArray(json) << titles << false << 0 << 0 << score;
    };
    auto ep = [&](const char *row, const char *json, qint64 score) {
        QTest::newRow(row) << QByteArray(json) << QStringList{u"Show"_qs} << true << 1 << 5 << score;
    };

    peli("cached", R"({"name":"Dune 720p cached","behaviorHints":{"videoSize":2000000000}})", 25);
    peli("not cached", R"({"name":"Dune 720p","behaviorHints":{"videoSize":2000000000}})", 475);
    peli("tb plus", R"({"name":"[TB+] Dune 720p","behaviorHints":{"videoSize":2000000000}})", 25);
    peli("tb lightning", R"({"name":"TB⚡️ Dune 720p","behaviorHints":{"videoSize":2000000000}})", 25);
    // The download mark overrides the cached one, so the row gets the full 2400 on top of the 25
    // for its size.
    peli("download wins over cached",
         R"({"name":"Dune 720p cached","description":"[TB download]","behaviorHints":{"videoSize":2000000000}})", 2425);
    peli("hourglass", R"({"title":"Dune 720p TB⏳","behaviorHints":{"videoSize":2000000000}})", 2425);
    peli("download to debrid in file name",
         R"({"name":"Dune 720p","behaviorHints":{"filename":"download to debrid","videoSize":2000000000}})", 2425);

    peli("title absent", R"({"name":"Other 720p cached","behaviorHints":{"videoSize":2000000000}})", 1625);
    // Short words such as "the" and "of" are not counted, which leaves lord and rings. One of the
    // two is found, and that costs 750: 750 + 25 = 775.
    peli("title half", R"({"name":"Lord 720p cached","behaviorHints":{"videoSize":2000000000}})", 775,
         {u"The Lord of the Rings"_qs});
    // With several titles the best match counts, here the second one once accents and case are
    // folded. The first alone has no word in the text and would cost 1600.
    peli("best title wins, accents folded",
         R"({"name":"El Señor de los Anillos 720p cached","behaviorHints":{"videoSize":2000000000}})", 25,
         {u"The Lord of the Rings"_qs, u"El SEÑOR de los anillos"_qs});
    // Three of five words cost 180, the 205 less 25 for the size. Four of five in the next row
    // cost nothing and three of four cost 180 again, so the free range begins above 75 % and no
    // later than 80 %.
    peli("title 60 %", R"({"name":"alpha bravo charlie 720p cached","behaviorHints":{"videoSize":2000000000}})",
         205, {u"Alpha Bravo Charlie Delta Echo"_qs});
    peli("title 80 %", R"({"name":"alpha bravo charlie delta 720p cached","behaviorHints":{"videoSize":2000000000}})",
         25, {u"Alpha Bravo Charlie Delta Echo"_qs});
    peli("title 75 %", R"({"name":"alpha bravo charlie 720p cached","behaviorHints":{"videoSize":2000000000}})",
         205, {u"Alpha Bravo Charlie Delta"_qs});
    peli("title word inside another word does not count",
         R"({"name":"Dunes 720p cached","behaviorHints":{"videoSize":2000000000}})", 1625);
    // Titles made only of articles or very short words leave nothing to look for, and then no
    // penalty applies, the same as with no titles at all.
    peli("titles without words add nothing",
         R"({"name":"whatever 720p cached","behaviorHints":{"videoSize":2000000000}})", 25,
         {u"It"_qs, u"The Una"_qs, QString(), u""_qs});
    peli("no titles at all", R"({"name":"whatever 720p cached","behaviorHints":{"videoSize":2000000000}})", 25,
         {});

    // An episode of 1 GB adds 33 and 1080p adds 70, so a matching one scores 103.
    ep("s01e05", R"({"name":"Show.S01E05.1080p cached","behaviorHints":{"videoSize":1000000000}})", 103);
    ep("1x05", R"({"name":"Show 1x05 1080p cached","behaviorHints":{"videoSize":1000000000}})", 103);
    ep("s01 e05 spaced", R"({"name":"Show S01 E05 1080p cached","behaviorHints":{"videoSize":1000000000}})", 103);
    // The single digits of S1E5 are not recognised as season 1, episode 5, so it costs the same
    // 700 as a different episode: 103 + 700 = 803.
    ep("S1E5 fails", R"({"name":"Show S1E5 1080p cached","behaviorHints":{"videoSize":1000000000}})", 803);
    ep("other episode", R"({"name":"Show S01E06 1080p cached","behaviorHints":{"videoSize":1000000000}})", 803);
    ep("episode in file name",
       R"({"name":"Show 1080p cached","behaviorHints":{"filename":"show.s01e05.mkv","videoSize":1000000000}})", 103);
    // A size that is too small adds a flat 1800 in place of its normal share: 70 + 1800 = 1870.
    ep("small episode", R"({"name":"Show S01E05 1080p cached","behaviorHints":{"videoSize":100000000}})", 1870);
    ep("large episode", R"({"name":"Show S01E05 1080p cached","behaviorHints":{"videoSize":3000000000}})", 853);
    QTest::newRow("two-digit season") << QByteArray(R"({"name":"Show 12x03 720p cached"})") << QStringList{u"Show"_qs}
                                      << true << 12 << 3 << qint64(450);

    // A trailer adds 2600. In the next row the word starts the text with no space before it, so it
    // is not counted and the score stays at 25.
    peli("trailer", R"({"name":"Dune 720p cached trailer","behaviorHints":{"videoSize":2000000000}})", 2625);
    peli("trailer needs a leading space", R"({"name":"trailer Dune 720p cached","behaviorHints":{"videoSize":2000000000}})", 25);
    peli("sample", R"({"name":"Dune.Sample.720p cached","behaviorHints":{"videoSize":2000000000}})", 2625);
    peli("behind the scenes", R"({"description":"Dune behind the scenes 720p cached","behaviorHints":{"videoSize":2000000000}})", 2625);
    // A subtitle or archive extension adds 3200 when it ends the text or stands before a space. In
    // Dune.srt.mkv another dot follows it, so it does not count.
    peli("subtitle file",
         R"({"name":"Dune 720p cached","behaviorHints":{"filename":"Dune.720p.srt","videoSize":2000000000}})", 3225);
    peli("zip before a space", R"({"name":"Dune 720p cached","title":"Dune.zip pack","behaviorHints":{"videoSize":2000000000}})", 3225);
    peli("srt inside a name", R"({"name":"Dune 720p cached","behaviorHints":{"filename":"Dune.srt.mkv","videoSize":2000000000}})", 25);
    peli("hdcam", R"({"name":"Dune HDCAM 720p cached","behaviorHints":{"videoSize":2000000000}})", 2225);
    peli("camera is not cam", R"({"name":"Dune camera 720p cached","behaviorHints":{"videoSize":2000000000}})", 25);
    // TS is enough to flag a camera copy in the banderas rows, but unlike HDCAM, which adds 2200,
    // it leaves the score alone.
    peli("ts only flags", R"({"name":"Dune TS 720p cached","behaviorHints":{"videoSize":2000000000}})", 25);

    peli("2160p", R"({"name":"Dune 2160p cached","behaviorHints":{"videoSize":2000000000}})", 1125);
    // When two resolutions are named, a fixed order decides and not their position: 4K goes before
    // 720p, and 720p before 1080p even where 1080p stands first in the text.
    peli("4k beats 720p", R"({"name":"Dune 4K 720p cached","behaviorHints":{"videoSize":2000000000}})", 1125);
    peli("720p beats 1080p", R"({"name":"Dune 1080p 720p cached","behaviorHints":{"videoSize":2000000000}})", 25);
    peli("1080p", R"({"name":"Dune 1080p cached","behaviorHints":{"videoSize":2000000000}})", 95);
    // Less the 25 for the size, 576p adds 85, 240p adds 650, no resolution adds 140 and AV1 adds
    // 170.
    peli("576p", R"({"name":"Dune 576p cached","behaviorHints":{"videoSize":2000000000}})", 110);
    peli("240p", R"({"name":"Dune 240p cached","behaviorHints":{"videoSize":2000000000}})", 675);
    peli("no resolution", R"({"name":"Dune cached","behaviorHints":{"videoSize":2000000000}})", 165);
    peli("av1", R"({"name":"Dune 720p AV1 cached","behaviorHints":{"videoSize":2000000000}})", 195);

    // A size that is missing, zero, negative or given as text adds a flat 450, so these four rows
    // end equal.
    peli("size absent", R"({"name":"Dune 720p cached"})", 450);
    peli("size zero", R"({"name":"Dune 720p cached","behaviorHints":{"videoSize":0}})", 450);
    peli("size negative", R"({"name":"Dune 720p cached","behaviorHints":{"videoSize":-5}})", 450);
    peli("size as text", R"({"name":"Dune 720p cached","behaviorHints":{"videoSize":"2000000000"}})", 450);
    peli("size small", R"({"name":"Dune 720p cached","behaviorHints":{"videoSize":449999999}})", 1800);
    // The size share is a whole number: 2500000000 / 80000000 is 31.25 and adds 31.
    peli("size fractional", R"({"name":"Dune 720p cached","behaviorHints":{"videoSize":2500000000.9}})", 31);
    // Exactly 6 GB still adds only its share of 75. In the next row 10 GB adds 125 for its size, a
    // fixed 650 for passing the limit and 4000000000 / 80000000 = 50 for the excess, 825 in all.
    peli("size at the limit", R"({"name":"Dune 720p cached","behaviorHints":{"videoSize":6000000000}})", 75);
    peli("size over the limit", R"({"name":"Dune 720p cached","behaviorHints":{"videoSize":10000000000}})", 825);
    // The expected total is 225000000575, which does not fit in 32 bits, so the parts have to be
    // added up as qint64.
    peli("size huge", R"({"name":"Dune 720p cached","behaviorHints":{"videoSize":9.0e18}})",
         9'000'000'000'000'000'000LL / 80'000'000 + (9'000'000'000'000'000'000LL - 6'000'000'000LL) / 80'000'000 + 650);

    peli("other value types as text",
         R"({"name":"Dune","title":1080,"description":null,"behaviorHints":{"filename":["cached"],"videoSize":2000000000}})",
         // "dune 1080  [cached]": ready, no resolution named (1080 is not 1080p)
         165);
    peli("hints not an object", R"({"name":"Dune 720p cached","behaviorHints":"sample"})", 450);
}

void TstRanking::puntua()
{
    QFETCH(QByteArray, stream);
    QFETCH(QStringList, titles);
    QFETCH(bool, esEpisodio);
    QFETCH(int, temporada);
    QFETCH(int, episodio);
    QFETCH(qint64, score);
    // The episode goes before the season in this call, the reverse of the column order. Both are
    // plain ints, so swapping them would still compile.
    QCOMPARE(puntuarFuenteStreaming(parse(stream.constData()), episodio, esEpisodio, temporada, titles), score);
}

void TstRanking::banderas_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<bool>("esCam");
    QTest::addColumn<bool>("esBajaResolucion");
    QTest::addColumn<bool>("requiereDescarga");

    auto row = [](const char *name, const char *json, bool cam, bool baja, bool descarga) {
        QTest::newRow(name) << QByteArray(json) << cam << baja << descarga;
    };
    row("clean", R"({"url":"http://a/1","name":"Dune 1080p"})", false, false, false);
    row("ts", R"({"url":"http://a/1","name":"Dune TS 1080p"})", true, false, false);
    row("hdts after a dot", R"({"url":"http://a/1","name":"Dune.HDTS.1080p"})", true, false, false);
    row("dvdscr in file", R"({"url":"http://a/1","behaviorHints":{"filename":"Dune.DVDSCR.avi"}})", true, false, false);
    // The marks only count as whole words, so ts in tsunami and tc in tcp are ignored. The next
    // two rows show that accented letters and underscores belong to a word as well.
    row("ts inside a word", R"({"url":"http://a/1","name":"Dune tsunami tcp"})", false, false, false);
    row("accented letter is part of the word", R"({"url":"http://a/1","name":"Documental Añtc éts"})", false, false, false);
    row("underscore joins words", R"({"url":"http://a/1","name":"Dune_TS_1080p"})", false, false, false);
    row("360p", R"({"url":"http://a/1","description":"Dune 360p"})", false, true, false);
    row("1360p is not 360p", R"({"url":"http://a/1","name":"Dune 1360p"})", false, false, false);
    row("240p in file", R"({"url":"http://a/1","behaviorHints":{"filename":"Dune.240p.mkv"}})", false, true, false);
    row("tb download", R"({"url":"http://a/1","title":"Dune\n[TB download]"})", false, false, true);
    // The same mark in the file name does not set the flag, while camera and resolution marks
    // found there do.
    row("download only in file name",
        R"({"url":"http://a/1","behaviorHints":{"filename":"tb download.mkv"}})", false, false, false);
}

void TstRanking::banderas()
{
    QFETCH(QByteArray, stream);
    QFETCH(bool, esCam);
    QFETCH(bool, esBajaResolucion);
    QFETCH(bool, requiereDescarga);
    const auto fuentes = extraerFuentesStreaming(Json::array({parse(stream.constData())}), {});
    QCOMPARE(fuentes.size(), 1);
    QCOMPARE(fuentes[0].esCam, esCam);
    QCOMPARE(fuentes[0].esBajaResolucion, esBajaResolucion);
    QCOMPARE(fuentes[0].requiereDescarga, requiereDescarga);
}

void TstRanking::descartaUrls_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QString>("url"); // empty: dropped

    QTest::newRow("missing") << QByteArray(R"({"name":"Dune"})") << QString();
    QTest::newRow("blank") << QByteArray(R"({"url":"   "})") << QString();
    QTest::newRow("null") << QByteArray(R"({"url":null})") << QString();
    QTest::newRow("number") << QByteArray(R"({"url":42})") << QString();
    QTest::newRow("magnet") << QByteArray(R"({"url":"magnet:?xt=urn:btih:abc"})") << QString();
    QTest::newRow("ftp") << QByteArray(R"({"url":"ftp://host/file.mkv"})") << QString();
    QTest::newRow("no scheme") << QByteArray(R"({"url":"host/file.mkv"})") << QString();
    QTest::newRow("bad port") << QByteArray(R"({"url":"http://host:port/x"})") << QString();
    // Only the outer blanks are removed; the space inside the path stays as it is, not encoded.
    QTest::newRow("trimmed") << QByteArray(R"({"url":"  https://host/a b.mkv\n"})") << u"https://host/a b.mkv"_qs;
    QTest::newRow("upper-case scheme") << QByteArray(R"({"url":"HTTP://host/x"})") << u"HTTP://host/x"_qs;
}

void TstRanking::descartaUrls()
{
    QFETCH(QByteArray, stream);
    QFETCH(QString, url);
    const auto fuentes = extraerFuentesStreaming(Json::array({parse(stream.constData())}), {});
    QCOMPARE(urls(fuentes), url.isEmpty() ? QStringList() : QStringList{url});
}

void TstRanking::urlRepetidaConservaLaPrimera()
{
    Json streams = Json::array();
    streams.push_back(Json{{"url", "http://h/a"}, {"name", "Dune 480p sample"}, {"headers", {{"X-First", "1"}}}});
    // Once trimmed this repeats the first address, so it is dropped although it would rank better.
    // With its score of 450 it would come before h/b at 970; the expected order b, a shows that
    // the kept entry has the first one's score.
    streams.push_back(Json{{"url", " http://h/a "}, {"name", "Dune 720p cached"}});
    streams.push_back(Json{{"url", "http://h/b"}, {"name", "Dune 1080p"}});
    const auto fuentes = extraerFuentesStreaming(streams, {u"Dune"_qs});
    QCOMPARE(urls(fuentes), (QStringList{u"http://h/b"_qs, u"http://h/a"_qs}));
    QCOMPARE(header(fuentes[1], u"X-First"_qs), u"1"_qs);
}

void TstRanking::ordenEstableYTope()
{
    // 20 streams with 4 distinct scores, the best ones last in the input.
    const char *calidades[] = {"480p", "1080p", "4k", "720p"};
    Json streams = Json::array();
    for (int i = 0; i < 20; ++i)
        streams.push_back(stream(u"http://h/%1"_qs.arg(i), u"Dune %1 cached"_qs.arg(QLatin1String(calidades[i % 4]))));
    const auto puntuadas = extraerFuentesPuntuadas(streams, {u"Dune"_qs});
    // 720p: 3, 7, 11, 15, 19; then 1080p: 1, 5, 9 (arrival order within a score).
    QStringList esperado;
    // Only eight are kept: all five of the 720p streams and the first three of the five at 1080p;
    // 13 and 17 fall past the limit.
    for (int i : {3, 7, 11, 15, 19, 1, 5, 9})
        esperado << u"http://h/%1"_qs.arg(i);
    QStringList obtenido;
    for (const auto &p : puntuadas)
        obtenido << p.fuente.url;
    QCOMPARE(obtenido, esperado);
    QCOMPARE(puntuadas.front().score, qint64(450));
    QCOMPARE(puntuadas.back().score, qint64(520));

    QVERIFY(extraerFuentesStreaming(Json::array(), {u"Dune"_qs}).isEmpty());
}

void TstRanking::seleccionPorClases_data()
{
    QTest::addColumn<QByteArray>("streams");
    QTest::addColumn<QStringList>("esperado");

    // Every stream of a class: none is dropped, they come sorted.
    QTest::newRow("all need download")
        << QByteArray(R"([{"url":"http://h/1","name":"Dune 480p tb download"},
                         {"url":"http://h/2","name":"Dune 720p tb download"}])")
        << QStringList{u"http://h/2"_qs, u"http://h/1"_qs};
    QTest::newRow("all cam") << QByteArray(R"([{"url":"http://h/1","name":"Dune CAM 480p"},
                                              {"url":"http://h/2","name":"Dune TS 720p"}])")
                             << QStringList{u"http://h/2"_qs, u"http://h/1"_qs};
    // Both are low resolution, so neither is dropped. Other lacks the title word, and that costs
    // 1600, more than the 450 the first one pays for not being cached.
    QTest::newRow("all low resolution") << QByteArray(R"([{"url":"http://h/1","name":"Dune 144p"},
                                                         {"url":"http://h/2","name":"Other 360p cached"}])")
                                        << QStringList{u"http://h/1"_qs, u"http://h/2"_qs};
    // A worse-scored ready stream still beats better ones that need a download.
    QTest::newRow("download dropped") << QByteArray(R"([{"url":"http://h/1","name":"Dune 720p [TB download]"},
                                                       {"url":"http://h/2","name":"Other sample 144p"}])")
                                      << QStringList{u"http://h/2"_qs};
    // Classes are removed in turn: the only ready stream is a camera copy,
    // so it is the only one left even though clean ones need a download.
    QTest::newRow("classes in turn")
        << QByteArray(R"([{"url":"http://h/1","name":"Dune 720p tb download"},
                         {"url":"http://h/2","name":"Dune TS 360p cached"},
                         {"url":"http://h/3","name":"Dune 1080p tb download"}])")
        << QStringList{u"http://h/2"_qs};
    // Stream 3 belongs to both classes and would go with either. Stream 4 names no resolution,
    // which is not the same as a low one, so it stays.
    QTest::newRow("cam and low resolution")
        << QByteArray(R"([{"url":"http://h/1","name":"Dune CAM 720p cached"},
                         {"url":"http://h/2","name":"Dune 360p"},
                         {"url":"http://h/3","name":"Dune telesync 240p"},
                         {"url":"http://h/4","name":"Dune"}])")
        << QStringList{u"http://h/4"_qs};
}

void TstRanking::seleccionPorClases()
{
    QFETCH(QByteArray, streams);
    QFETCH(QStringList, esperado);
    QCOMPARE(urls(extraerFuentesStreaming(parse(streams.constData()), {u"Dune"_qs})), esperado);
}

void TstRanking::mezclaHeaders()
{
    // Each header tries one rule: values are trimmed, numbers become text, and empty values, null
    // values and blank names are skipped. User-Agent replaces the default, the request headers are
    // applied last so x-token ends as b, and the response headers are ignored.
    const Json s = parse(R"({"url":"http://h/1",
        "headers":{"User-Agent":" AddonAgent/1 ","Referer":"","X-Num":5,"X-Null":null,"  ":"x","x-token":"a"},
        "behaviorHints":{"proxyHeaders":{"request":{"x-token":"b","Origin":"https://o"},"response":{"X-Bad":"1"}}}})");
    const auto fuentes = extraerFuentesStreaming(Json::array({s}), {});
    QCOMPARE(fuentes.size(), 1);
    const HeadersFuente esperado{{u"Accept"_qs, u"*/*"_qs},          {u"User-Agent"_qs, u"AddonAgent/1"_qs},
                                 {u"X-Num"_qs, u"5"_qs},             {u"x-token"_qs, u"b"_qs},
                                 {u"Origin"_qs, u"https://o"_qs}};
    QCOMPARE(fuentes[0].headers, esperado);

    // Without addon headers, or with headers of the wrong type, the defaults stay.
    const auto simples = extraerFuentesStreaming(
        parse(R"([{"url":"http://h/2","headers":"User-Agent: x","behaviorHints":{"proxyHeaders":{"request":[1]}}}])"),
        {});
    QCOMPARE(simples.size(), 1);
    QCOMPARE(simples[0].headers, headersPorDefectoFuente());
    QCOMPARE(header(simples[0], u"User-Agent"_qs), kUserAgent);

    // Header names differ by case: "user-agent" is a header of its own.
    HeadersFuente h = headersPorDefectoFuente();
    // The count of three is the two defaults plus the lower-case name, which leaves the default
    // agent untouched.
    incorporarHeaders(h, parse(R"({"user-agent":"x"})"));
    QCOMPARE(h.size(), 3);
    QCOMPARE(header({{}, h}, u"User-Agent"_qs), kUserAgent);
}

void TstRanking::entradaBasura()
{
    // The first eight entries are not objects or have no text as their address, so they are
    // dropped. The last two have a good address and odd values in the optional fields, which must
    // not cost them their place.
    const Json lista = parse(R"([null, 5, "http://h/str", [], {}, true,
        {"url":{"a":1}},
        {"url":["http://h/arr"]},
        {"url":"http://h/ok","name":[1,{"a":"b"}],"title":{"x":null},"description":2.5,
         "headers":[["k","v"]],
         "behaviorHints":{"filename":5,"videoSize":"big","proxyHeaders":"x"}},
        {"url":"https://h/ok2","behaviorHints":{"proxyHeaders":{"request":null}},"headers":null}
    ])");
    Json basura = lista;
    // JSON text cannot express NaN, so it is added from C++. Converting NaN to an integer is
    // undefined in C++, so it must not reach the size arithmetic as it is.
    basura.push_back(Json{{"url", "http://h/nan"}, {"behaviorHints", {{"videoSize", std::nan("")}}}});
    const auto fuentes = extraerFuentesStreaming(basura, {u"Dune"_qs, QString()});
    // The three are not cached, miss the title and name neither a resolution nor a usable size, so
    // they tie and stay in arrival order.
    QCOMPARE(urls(fuentes), (QStringList{u"http://h/ok"_qs, u"https://h/ok2"_qs, u"http://h/nan"_qs}));
    for (const auto &f : fuentes)
        QCOMPARE(f.headers, headersPorDefectoFuente());

    // A lone stream object is not taken as a list of one, even with a valid address.
    for (const Json &noLista : {Json(), Json(3), Json("x"), parse(R"({"url":"http://h/1"})")})
        QVERIFY(extraerFuentesStreaming(noLista, {}).isEmpty());
    // A bare number has nothing to read, so the penalties add up: 450 not cached, 1600 no title,
    // 700 wrong episode, 140 no resolution and 450 no size, 3340 together.
    QCOMPARE(puntuarFuenteStreaming(Json(7), 1, true, 1, {u"Dune"_qs}), qint64(450 + 1600 + 700 + 140 + 450));
}

QTEST_GUILESS_MAIN(TstRanking)
#include "tst_ranking.moc"
