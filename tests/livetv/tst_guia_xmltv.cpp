// Reading XMLTV guides into the programme guide, as tables over the real
// guides in tests/fixtures/xmltv: times and their offsets, programmes without
// a stop or whose stop is not after their start, overlaps, the interface
// language, gzip, entities and encodings, broken and hostile guides; then
// matching playlist channels to guide channels, now/next, and the stored form.
#include "canales_tv.h"
#include "guia_programas.h"
#include "lector_xmltv.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QTest>

#include "bytes_prueba.h"

#include <zlib.h>

#include <atomic>

using namespace vexto;
using vexto::test::gzip;

namespace {

// Prefixes the folder so that the tables can name a guide by its file name alone; the bytes come
// back as stored, still compressed for a .gz guide.
QByteArray leerFixture(const QString &nombre) { return test::fixture(QStringLiteral("xmltv/") + nombre); }

// Turns an XMLTV time into UTC milliseconds with the reader's own parser, which gives seconds. The
// other tests lean on that parser for their expected moments, so a failure in horas() can make
// them fail too.
qint64 ms(const char *hora)
{
    const auto s = guia::leerHoraXmltv(hora);
    // A mistyped time in a test aborts the run at once, instead of giving a wrong moment and a
    // confusing comparison later.
    if (!s)
        qFatal("bad time in the test: %s", hora);
    return *s * 1000;
}

// Fixtures named "a|b" are joined into one file; "a+b" are read as two guides.
guia::LecturaGuia leerFixtures(const QString &nombres, const char *ahora, const QString &idioma)
{
    // The buffers own the bytes and fuentes only points at them. Each sits behind a unique_ptr
    // because a QBuffer cannot be moved, so growing the vector leaves the pointers in fuentes
    // valid. Both must live until leerXmltv returns.
    std::vector<std::unique_ptr<QBuffer>> buffers;
    std::vector<QIODevice *> fuentes;
    // '+' splits first and '|' inside each part, so "a|b+c" gives two sources, the first holding a
    // followed directly by b. The order in the name is the reading order, which decides ties such
    // as two channels with one name.
    for (const QString &fuente : nombres.split(QLatin1Char('+'))) {
        QByteArray bytes;
        for (const QString &parte : fuente.split(QLatin1Char('|')))
            bytes += leerFixture(parte);
        buffers.push_back(std::make_unique<QBuffer>());
        buffers.back()->setData(bytes);
        buffers.back()->open(QIODevice::ReadOnly);
        fuentes.push_back(buffers.back().get());
    }
    OpcionesXmltv op;
    op.idioma = idioma;
    // The clock is fixed because the reader keeps just a window around it: against the real date,
    // the programmes of these old guides would fall outside and be dropped.
    op.ahoraMs = ms(ahora);
    return guia::leerXmltv(fuentes, op);
}

// Reads one guide held in memory, taking gzip or plain bytes alike. The reader gets a view and not
// a copy, so bytes has to outlive the call, as a temporary argument does.
guia::LecturaGuia leer(const QByteArray &bytes, const char *ahora, const QString &idioma = QStringLiteral("en"))
{
    OpcionesXmltv op;
    op.idioma = idioma;
    op.ahoraMs = ms(ahora);
    return guia::leerXmltv(std::string_view(bytes.constData(), size_t(bytes.size())), op);
}

// Copies a UTF-8 view of the guide's text into a QString, so the result stays valid after the
// guide is gone.
QString q(std::string_view t) { return QString::fromUtf8(t.data(), qsizetype(t.size())); }


// Writes one programme element. The content in dentro is inserted as it is, without escaping,
// which lets the tables pass markup, raw bytes of another encoding or broken XML.
QByteArray programa(const char *canal, const char *inicio, const char *fin, const QByteArray &dentro)
{
    QByteArray p = QByteArray("<programme start=\"") + inicio + "\"";
    // A null fin leaves the attribute out altogether, which is how the tables write a programme
    // without a stop.
    if (fin)
        p += QByteArray(" stop=\"") + fin + "\"";
    return p + " channel=\"" + canal + "\">" + dentro + "</programme>\n";
}

// Wraps programmes in a guide that declares one channel, "c". Another prologo can declare an
// encoding or a DTD; the bytes are not converted, so the body must already be in the encoding that
// prologue names.
QByteArray documento(const QByteArray &cuerpo, const QByteArray &prologo = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>")
{
    return prologo + "\n<tv>\n<channel id=\"c\"><display-name>Canal</display-name></channel>\n" + cuerpo + "</tv>\n";
}

// "title@start-stop" of every programme of a channel, for compact comparisons.
QStringList programas(const GuiaProgramas &g, const char *id)
{
    QStringList out;
    // The empty name leaves the id as the one thing to match on, so a channel cannot be found here
    // through its display name.
    const int c = g.buscarCanal(id, {});
    // The marker tells a channel that was not found from one that was declared but has no
    // programmes, which gives an empty list.
    if (c < 0)
        return {QStringLiteral("<no channel>")};
    for (size_t i = 0; i < g.totalProgramas(size_t(c)); ++i) {
        const ProgramaTv p = g.programa(size_t(c), i);
        // The text carries day, hour and minute in UTC. Month, year and seconds are left out, so a
        // comparison cannot notice a difference in those.
        out << q(p.titulo) + QLatin1Char('@')
                   + QDateTime::fromMSecsSinceEpoch(p.inicioMs, Qt::UTC).toString(QStringLiteral("dd-HHmm"))
                   + QLatin1Char('-')
                   + QDateTime::fromMSecsSinceEpoch(p.finMs, Qt::UTC).toString(QStringLiteral("dd-HHmm"));
    }
    return out;
}

} // namespace

// Qt Test runs the private slots as test functions, and a slot named with the suffix _data fills
// the table for the slot without it, which then runs once per row. A renamed test needs its table
// renamed along with it.
class TstGuiaXmltv : public QObject
{
    Q_OBJECT

private slots:
    void horas_data();
    void horas();
    void fixtures_data();
    void fixtures();
    void medianocheDelGrabador();
    void finesYSolapes_data();
    void finesYSolapes();
    void idioma_data();
    void idioma();
    void ventana();
    void gzipPorLosBytes();
    void textos_data();
    void textos();
    void rotas_data();
    void rotas();
    void codificacionIlegible_data();
    void codificacionIlegible();
    void hostiles_data();
    void hostiles();
    void limitesDeTiempoYCancelacion();
    void trozosCualesquiera();
    void emparejar_data();
    void emparejar();
    void emparejarCatalogo();
    void ahoraYSiguienteEnLosBordes();
    void programasEntre();
    void formaGuardada();
    void direccionesDeCabecera_data();
    void direccionesDeCabecera();
    void episodios_data();
    void episodios();
};

// The first rows pair a time with the same instant in UTC. The rows with an empty second column
// must be refused and not rounded or guessed into a nearby time.
void TstGuiaXmltv::horas_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("utc"); // ISO, or empty when it is not a time

    QTest::newRow("offset +0000") << "20210313232000 +0000" << "2021-03-13T23:20:00";
    QTest::newRow("offset +0100") << "20210313232000 +0100" << "2021-03-13T22:20:00";
    // The offset is subtracted from the local time, so a negative one moves it forward: 23:20 plus
    // 5:30 is 28:50, that is 04:50 on the following day.
    QTest::newRow("offset -0530") << "20210313232000 -0530" << "2021-03-14T04:50:00";
    QTest::newRow("offset with colon") << "20210313232000 +01:00" << "2021-03-13T22:20:00";
    QTest::newRow("offset in hours") << "20210313232000 +03" << "2021-03-13T20:20:00";
    QTest::newRow("offset without space") << "20210313232000+0200" << "2021-03-13T21:20:00";
    QTest::newRow("no offset is UTC") << "20210313232000" << "2021-03-13T23:20:00";
    // A known zone name counts as its offset: BST is one hour ahead, so 23:20 becomes 22:20. The
    // next row shows that a name the reader does not know is taken as UTC and does not spoil the
    // time.
    QTest::newRow("zone name") << "20210713232000 BST" << "2021-07-13T22:20:00";
    QTest::newRow("unknown zone name is UTC") << "20210313232000 XYZ" << "2021-03-13T23:20:00";
    QTest::newRow("minutes only") << "202103132320 +0000" << "2021-03-13T23:20:00";
    QTest::newRow("day only") << "20210313" << "2021-03-13T00:00:00";
    QTest::newRow("leap day") << "20240229120000 +0000" << "2024-02-29T12:00:00";
    QTest::newRow("white space around") << "  20210313232000 +0000 " << "2021-03-13T23:20:00";
    // The calendar is checked, not just the digits: this day and the next row's must not roll over
    // into March.
    QTest::newRow("day 30 of February") << "20210230120000 +0000" << "";
    QTest::newRow("29 February of a common year") << "20230229120000 +0000" << "";
    QTest::newRow("hour 25") << "20210313250000 +0000" << "";
    QTest::newRow("month 13") << "20211313000000 +0000" << "";
    // Nine digits end in the middle of a field. The accepted lengths in this table are 8, 12 and
    // 14 digits, and a bare year is refused as well.
    QTest::newRow("odd digits") << "202103132 +0000" << "";
    QTest::newRow("year only") << "2021" << "";
    // A numeric offset that is out of range or cut short makes the whole time invalid, unlike an
    // unknown zone name, which falls back to UTC.
    QTest::newRow("offset too large") << "20210313232000 +2500" << "";
    QTest::newRow("offset cut") << "20210313232000 +1" << "";
    QTest::newRow("words") << "tomorrow" << "";
    QTest::newRow("empty") << "" << "";
}

void TstGuiaXmltv::horas()
{
    QFETCH(QString, texto);
    QFETCH(QString, utc);
    const auto s = guia::leerHoraXmltv(texto.toStdString());
    if (utc.isEmpty()) {
        // The value is there for the failure message, to show what a bad text was read as;
        // value_or avoids reading an empty optional when the check passes.
        QVERIFY2(!s, qPrintable(QString::number(s.value_or(0))));
        return;
    }
    QVERIFY(s);
    // Qt writes a UTC time in ISO form with a final Z, which the table leaves out and is added
    // here.
    QCOMPARE(QDateTime::fromSecsSinceEpoch(*s, Qt::UTC).toString(Qt::ISODate), utc + QLatin1Char('Z'));
}

// Each row asks what is on and what comes next on one channel at one moment. That moment is also
// the reader's clock, so the kept window moves with the row.
void TstGuiaXmltv::fixtures_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("idioma");
    QTest::addColumn<QString>("canal");
    QTest::addColumn<QString>("momento");
    QTest::addColumn<QString>("ahora");      // "title@start-stop" or empty
    QTest::addColumn<QString>("siguiente");  // title or empty

    const QString en = QStringLiteral("iptv-org_2021-03_guide_en.xml");
    QTest::newRow("BOM and indented layout") << en << "en" << "BBCNews.uk" << "20210309093000 +0000"
                                             << "BBC News at 9@09-0900-09-1000" << "BBC News";
    // Nothing is on at 22:35, but the following programme must still be offered: an empty "now"
    // does not mean that the guide has ended.
    QTest::newRow("a gap in the guide") << en << "en" << "BBCNews.uk" << "20210309223500 +0000" << ""
                                        << "BBC News";
    // 10:30 at +0100 is 09:30 UTC, the same moment as in the first row, so the answer must be the
    // same.
    QTest::newRow("offset in the lookup") << en << "en" << "BBCNews.uk" << "20210309103000 +0100"
                                          << "BBC News at 9@09-0900-09-1000" << "BBC News";
    // One second before midnight is still inside the programme that stops at 00:00. The row after
    // this one asks at 00:00 exactly and gets nothing, because a stop is exclusive.
    QTest::newRow("last programme with a stop") << en << "en" << "BBCNews.uk" << "20210309235959 +0000"
                                                << "The Papers@09-2330-10-0000" << "";
    QTest::newRow("after the guide") << en << "en" << "BBCNews.uk" << "20210310000000 +0000" << "" << "";

    const QString forces = QStringLiteral("iptv-org_2021-03_ontvtonight.com.xml");
    QTest::newRow("before a programme without stop") << forces << "en" << "ForcesTV.uk" << "20210313225900 +0000"
                                                    << "UFO@13-2200-13-2300" << "UFO";
    // No later start can close this programme, so it gets one hour: 23:00 to 00:00. At 23:30 it is
    // therefore still on.
    QTest::newRow("last programme without stop lasts an hour")
        << forces << "en" << "ForcesTV.uk" << "20210313233000 +0000" << "UFO@13-2300-14-0000" << "";

    const QString fr = QStringLiteral("iptv-org_2021-03_programme-tv.net.xml");
    QTest::newRow("accents") << fr << "fr" << "13emeRue.fr" << "20210313060000 +0000"
                             << "Meurtres à Saint-Malo@13-0525-13-0705" << "Falco";
    QTest::newRow("&apos; entity") << fr << "fr" << "13emeRue.fr" << "20210313120000 +0000"
                                   << "Les petits meurtres d'Agatha Christie@13-1145-13-1335"
                                   << "Chicago Police Department";

    const QString ru = QStringLiteral("iptv-org_2021-03_tv.yandex.ru.xml");
    QTest::newRow("Cyrillic guide") << ru << "ru" << "1HDMusicTelevision.ru" << "20210313021500 +0000"
                                    << "Exclusive@13-0200-13-0230" << "Only Hits";

    const QString uk = QStringLiteral("iptv-org_2021-03_tvguide.co.uk.xml");
    QTest::newRow("entity in a title") << uk << "en" << "BBCTwoWales.uk" << "20210313113000 +0000"
                                       << "Chris Packham's Animal Einsteins@13-1100-13-1200" << "The Chronicles of Nadiya";

    const QString multi = QStringLiteral("iptv-org_tests_multilang.guide.xml");
    QTest::newRow("a guide of two days") << multi << "fr" << "140" << "20221021050000 +0000"
                                         << "Programme1 (example.com)@21-0430-21-0710" << "";
    // Two whole documents, each with its own prologue, run one after the other in a single stream.
    // The second one's channel must be found, and its title is kept although the wanted language
    // is English and not French.
    QTest::newRow("guides joined into one file")
        << en + "|" + fr << "en" << "13emeRue.fr" << "20210313060000 +0000" << "Meurtres à Saint-Malo@13-0525-13-0705"
        << "Falco";
    // The multi-language guide and the gzip one both carry Channel3.us at
    // 04:31, in Italian and in English.
    const QString dos = multi + "+iptv-org_tests_gzip_guide.xml.gz";
    // The English title sits in the second source and still wins over the Italian one read before
    // it: for two programmes with the same start, a language match outranks the reading order.
    QTest::newRow("one programme in two languages: English")
        << dos << "en" << "Channel3.us" << "20221020050000 +0000" << "Program1 (example2.com)@20-0431-20-0710" << "Program1 (example.com)";
    QTest::newRow("one programme in two languages: Italian")
        << dos << "it" << "Channel3.us" << "20221020050000 +0000" << "Program1 (example.com)@20-0431-20-0710" << "Program1 (example.com)";
    // With neither language wanted, the reading order decides, and the title of the guide named
    // first in dos stays.
    QTest::newRow("one programme, neither language: the first read")
        << dos << "es" << "Channel3.us" << "20221020050000 +0000" << "Program1 (example.com)@20-0431-20-0710" << "Program1 (example.com)";
    // At 08:00 the programme of 04:31 to 07:10 is over, so nothing is on; the next one comes from
    // the other day carried by the first guide.
    QTest::newRow("next day of the first guide") << dos << "en" << "Channel3.us" << "20221020080000 +0000" << ""
                                                 << "Program1 (example.com)";
}

void TstGuiaXmltv::fixtures()
{
    QFETCH(QString, fixture);
    QFETCH(QString, idioma);
    QFETCH(QString, canal);
    QFETCH(QString, momento);
    QFETCH(QString, ahora);
    QFETCH(QString, siguiente);

    const QByteArray m = momento.toUtf8();
    const guia::LecturaGuia l = leerFixtures(fixture, m.constData(), idioma);
    // These guides are sound, so the reading must end as complete. Checking this first keeps a
    // truncated reading from passing on a row whose programme happened to come early.
    QCOMPARE(l.fin, FinLectura::Completa);
    QVERIFY(l.guia);
    const int c = l.guia->buscarCanal(canal.toStdString(), {});
    QVERIFY(c >= 0);
    const AhoraYSiguiente a = l.guia->ahoraYSiguiente(c, ms(m.constData()));
    // Stays empty when nothing is on, so an empty cell in the table asserts that there is no
    // current programme.
    QString ahoraVisto;
    if (a.ahora)
        ahoraVisto = q(a.ahora->titulo) + QLatin1Char('@')
                     + QDateTime::fromMSecsSinceEpoch(a.ahora->inicioMs, Qt::UTC).toString(QStringLiteral("dd-HHmm"))
                     + QLatin1Char('-')
                     + QDateTime::fromMSecsSinceEpoch(a.ahora->finMs, Qt::UTC).toString(QStringLiteral("dd-HHmm"));
    QCOMPARE(ahoraVisto, ahora);
    // A null QString compares equal to the table's empty one, so a missing next programme matches
    // an empty cell.
    QCOMPARE(a.siguiente ? q(a.siguiente->titulo) : QString(), siguiente);
}

void TstGuiaXmltv::medianocheDelGrabador()
{
    // tvguide.co.uk writes "Whiplash" 23:20 -> 01:00 on the same date, and
    // the three programmes after it (01:00, 02:00, 04:00 without stop) on
    // that date too: they are the next night's.
    const guia::LecturaGuia l = leer(leerFixture(QStringLiteral("iptv-org_2021-03_tvguide.co.uk.xml")),
                                     "20210313050000 +0000");
    QVERIFY(l.guia);
    // With the clock at 05:00 the window opens at 03:00, the start of the first programme, so the
    // day is compared from its beginning.
    const QStringList todos = programas(*l.guia, "BBCTwoWales.uk");
    QCOMPARE(todos.first(), QStringLiteral("This Is BBC Two@13-0300-13-0620"));
    // The stop of 01:00 comes before the start of 23:20 on the written date, so it moves to the
    // 14th, and the later entries follow it there. The last has no stop and no successor, so it
    // lasts one hour, from 04:00 to 05:00.
    QCOMPARE(todos.mid(todos.size() - 4),
             (QStringList{QStringLiteral("Whiplash (2014)@13-2320-14-0100"),
                          QStringLiteral("Jazz Divas Gold@14-0100-14-0200"),
                          QStringLiteral("Clouds of Sils Maria (2014)@14-0200-14-0400"),
                          QStringLiteral("This Is BBC Two@14-0400-14-0500")}));
    // Nothing is on before the first programme of the 13th.
    const int c = l.guia->buscarCanal("BBCTwoWales.uk", {});
    // 02:30 falls before the 03:00 start of the first programme, so there is no current one, while
    // the next one is already known.
    const AhoraYSiguiente a = l.guia->ahoraYSiguiente(c, ms("20210313023000 +0000"));
    QVERIFY(!a.ahora);
    QCOMPARE(q(a.siguiente->titulo), QStringLiteral("This Is BBC Two"));
}

// Each body is read with the same clock and lists the programmes of channel "c" after ends,
// overlaps and duplicates have been settled.
void TstGuiaXmltv::finesYSolapes_data()
{
    QTest::addColumn<QByteArray>("cuerpo");
    QTest::addColumn<QStringList>("esperado");

    QTest::newRow("no stop: ends at the next start")
        << programa("c", "20240101100000 +0000", nullptr, "<title>A</title>")
               + programa("c", "20240101103000 +0000", "20240101110000 +0000", "<title>B</title>")
        << QStringList{"A@01-1000-01-1030", "B@01-1030-01-1100"};
    // A stop equal to the start says nothing about the length, so it is treated like a missing
    // one: A runs to 10:45, when B begins.
    QTest::newRow("stop equal to start: ends at the next start")
        << programa("c", "20240101100000 +0000", "20240101100000 +0000", "<title>A</title>")
               + programa("c", "20240101104500 +0000", "20240101110000 +0000", "<title>B</title>")
        << QStringList{"A@01-1000-01-1045", "B@01-1045-01-1100"};
    // This is not the midnight case of medianocheDelGrabador: the stop is four days too early, so
    // it is ignored, and the programme runs from 10:00 to the next start at 12:00.
    QTest::newRow("stop days before start: ends at the next start")
        << programa("c", "20240105100000 +0000", "20240101090000 +0000", "<title>A</title>")
               + programa("c", "20240105120000 +0000", "20240105130000 +0000", "<title>B</title>")
        << QStringList{"A@05-1000-05-1200", "B@05-1200-05-1300"};
    // A claims to run until 11:30 but B starts at 11:00. The later start wins, so that no moment
    // belongs to two programmes.
    QTest::newRow("overlap: the next start cuts the programme")
        << programa("c", "20240101100000 +0000", "20240101113000 +0000", "<title>A</title>")
               + programa("c", "20240101110000 +0000", "20240101120000 +0000", "<title>B</title>")
        << QStringList{"A@01-1000-01-1100", "B@01-1100-01-1200"};
    // The guide sorts by start and does not trust the document order, which the now/next answer
    // depends on.
    QTest::newRow("out of order in the document")
        << programa("c", "20240101110000 +0000", "20240101120000 +0000", "<title>B</title>")
               + programa("c", "20240101100000 +0000", "20240101110000 +0000", "<title>A</title>")
        << QStringList{"A@01-1000-01-1100", "B@01-1100-01-1200"};
    // The duplicate is dropped whole when the first already has a stop: A keeps 11:00 and does not
    // take the earlier 10:30.
    QTest::newRow("same start twice: one programme, the first")
        << programa("c", "20240101100000 +0000", "20240101110000 +0000", "<title>A</title>")
               + programa("c", "20240101100000 +0000", "20240101103000 +0000", "<title>A bis</title>")
        << QStringList{"A@01-1000-01-1100"};
    // The two entries complement each other: the title comes from the first, the stop of 10:30
    // from the second. Without that, A would get the default hour and end at 11:00.
    QTest::newRow("same start: the first with a stop gives it")
        << programa("c", "20240101100000 +0000", nullptr, "<title>A</title>")
               + programa("c", "20240101100000 +0000", "20240101103000 +0000", "<title>A bis</title>")
        << QStringList{"A@01-1000-01-1030"};
    // 11:00 at +0100 is 10:00 UTC. Duplicates are recognised by the instant and not by the text of
    // the attribute.
    QTest::newRow("same instant with other offsets")
        << programa("c", "20240101100000 +0000", "20240101110000 +0000", "<title>A</title>")
               + programa("c", "20240101110000 +0100", "20240101120000 +0100", "<title>A bis</title>")
        << QStringList{"A@01-1000-01-1100"};
    // Z starts after the window closes on the 8th at 10:00, so it is not listed, yet its start
    // still ends A at 11:30. A gets neither the default hour nor a cut at the window's edge.
    QTest::newRow("last without stop, the next beyond the window")
        << programa("c", "20240107230000 +0000", nullptr, "<title>A</title>")
               + programa("c", "20240108113000 +0000", "20240108120000 +0000", "<title>Z</title>")
        << QStringList{"A@07-2300-08-1130"};
    // A start that cannot be read leaves the programme without a place in the guide, so it alone
    // is skipped and the reading still counts as complete.
    QTest::newRow("bad start: skipped")
        << programa("c", "mañana", "20240101110000 +0000", "<title>X</title>")
               + programa("c", "20240101100000 +0000", "20240101110000 +0000", "<title>A</title>")
        << QStringList{"A@01-1000-01-1100"};
    // The programme belongs to "otro", which no channel element declares. It must not end up in
    // "c", which exists and is empty, hence an empty list and not the marker for a missing
    // channel.
    QTest::newRow("undeclared channel id")
        << programa("otro", "20240101100000 +0000", "20240101110000 +0000", "<title>X</title>")
        << QStringList{};
}

void TstGuiaXmltv::finesYSolapes()
{
    QFETCH(QByteArray, cuerpo);
    QFETCH(QStringList, esperado);
    // The window: 2024-01-01 08:00 to 2024-01-08 10:00.
    const guia::LecturaGuia l = leer(documento(cuerpo), "20240101100000 +0000");
    QCOMPARE(l.fin, FinLectura::Completa);
    QCOMPARE(programas(*l.guia, "c"), esperado);
}

// The language is chosen separately for title, description and category. The description exists in
// French alone, so it is the same in each row, whatever language is asked for.
void TstGuiaXmltv::idioma_data()
{
    QTest::addColumn<QString>("idioma");
    QTest::addColumn<QString>("titulo");
    QTest::addColumn<QString>("descripcion");
    QTest::addColumn<QString>("categoria");

    // The document writes lang="ES" in capitals, so this row also needs the comparison to ignore
    // case.
    QTest::newRow("es") << "es" << "El tiempo" << "Le temps qu'il fait" << "Noticias";
    QTest::newRow("en") << "en" << "Weather" << "Le temps qu'il fait" << "News";
    // The title has a French text but the category does not, so the category falls back to the
    // first one in the document, the English one.
    QTest::newRow("fr") << "fr" << "Météo" << "Le temps qu'il fait" << "News";
    QTest::newRow("region subtag matches") << "en-GB" << "Weather" << "Le temps qu'il fait" << "News";
    QTest::newRow("none: the first") << "de" << "Weather" << "Le temps qu'il fait" << "News";
}

void TstGuiaXmltv::idioma()
{
    QFETCH(QString, idioma);
    QFETCH(QString, titulo);
    QFETCH(QString, descripcion);
    QFETCH(QString, categoria);
    // English comes first among titles and categories, which makes it the fallback when the wanted
    // language is missing.
    const QByteArray p = programa("c", "20240101100000 +0000", "20240101110000 +0000",
                                  "<title lang=\"en\">Weather</title><title lang=\"ES\">El tiempo</title>"
                                  "<title lang=\"fr\">Météo</title><desc lang=\"fr\">Le temps qu'il fait</desc>"
                                  "<category lang=\"en\">News</category><category lang=\"es\">Noticias</category>");
    const guia::LecturaGuia l = leer(documento(p), "20240101103000 +0000", idioma);
    const AhoraYSiguiente a = l.guia->ahoraYSiguiente(l.guia->buscarCanal("c", {}), ms("20240101103000 +0000"));
    QVERIFY(a.ahora);
    QCOMPARE(q(a.ahora->titulo), titulo);
    QCOMPARE(q(a.ahora->descripcion), descripcion);
    QCOMPARE(q(a.ahora->categoria), categoria);
}

void TstGuiaXmltv::ventana()
{
    // Kept: from two hours before now to seven days after.
    const QByteArray cuerpo = programa("c", "20240101060000 +0000", "20240101075900 +0000", "<title>Pasado</title>")
                              + programa("c", "20240101075900 +0000", "20240101080100 +0000", "<title>Borde</title>")
                              + programa("c", "20240108095900 +0000", "20240108110000 +0000", "<title>Ultimo</title>")
                              + programa("c", "20240108100000 +0000", "20240108110000 +0000", "<title>Lejos</title>");
    // With the clock at 10:00 on the 1st, the window goes from 08:00 that day to 10:00 on the 8th.
    // The bodies are placed a minute to either side of those edges.
    const guia::LecturaGuia l = leer(documento(cuerpo), "20240101100000 +0000");
    // "Borde" overlaps the opening edge by a minute and keeps its real start of 07:59. "Lejos"
    // begins exactly at the closing edge and is left out, but its start still cuts "Ultimo" from
    // 11:00 to 10:00.
    QCOMPARE(programas(*l.guia, "c"), (QStringList{"Borde@01-0759-01-0801", "Ultimo@08-0959-08-1000"}));
    QCOMPARE(l.guia->desdeMs(), ms("20240101080000 +0000"));
    QCOMPARE(l.guia->hastaMs(), ms("20240108100000 +0000"));

    // A programme without stop before one that ended before the window ended
    // before it too.
    const QByteArray antes = programa("c", "20240101050000 +0000", nullptr, "<title>Sin fin</title>")
                             + programa("c", "20240101060000 +0000", "20240101070000 +0000", "<title>Pasado</title>")
                             + programa("c", "20240101090000 +0000", "20240101100000 +0000", "<title>Ahora</title>");
    // "Sin fin" ends at 06:00, where "Pasado" starts. If the past programmes were dropped before
    // the ends were worked out, it would stretch to 09:00 and wrongly enter a window that opens at
    // 08:00.
    QCOMPARE(programas(*leer(documento(antes), "20240101100000 +0000").guia, "c"),
             QStringList{"Ahora@01-0900-01-1000"});
}

void TstGuiaXmltv::gzipPorLosBytes()
{
    const QByteArray gz = leerFixture(QStringLiteral("iptv-org_tests_gzip_guide.xml.gz"));
    // Makes sure that the fixture really is compressed; an inflated copy would let the test pass
    // without touching gzip.
    QCOMPARE(quint8(gz[0]), quint8(0x1f));
    // Just bytes are passed, without any file name, so the reader has to recognise gzip from the
    // content.
    guia::LecturaGuia l = leer(gz, "20221020050000 +0000");
    QCOMPARE(l.fin, FinLectura::Completa);
    QCOMPARE(l.guia->totalCanales(), size_t(3));
    const int c4 = l.guia->buscarCanal("Channel4.us@HD", {});
    QCOMPARE(q(l.guia->iconoCanal(size_t(c4))), QStringLiteral("https://i.imgur.com/BPzH88J.png"));
    QCOMPARE(q(l.guia->ahoraYSiguiente(c4, ms("20221020050000 +0000")).ahora->titulo),
             QStringLiteral("Program1 (example2.com)"));
    QCOMPARE(q(l.guia->iconoCanal(size_t(l.guia->buscarCanal("Channel3.us", {})))),
             QStringLiteral("https://upload.wikimedia.org/wikipedia/commons/6/64/6%27eren_2015.png"));

    // Several guides one after another, gzip and plain, read as one; a
    // gzip file of two members (joined with cat) too.
    const QByteArray en = leerFixture(QStringLiteral("iptv-org_2021-03_guide_en.xml"));
    const QByteArray fr = leerFixture(QStringLiteral("iptv-org_2021-03_programme-tv.net.xml"));
    QBuffer a, b;
    // Two members follow each other as in files joined with cat. The zero bytes at the end are
    // padding that must not be taken for a damaged member.
    a.setData(gzip(en) + gzip(fr) + QByteArray(16, '\0')); // padding after the last member
    b.setData(gz);
    a.open(QIODevice::ReadOnly);
    b.open(QIODevice::ReadOnly);
    OpcionesXmltv op;
    // The clock is in 2021 while the second source was read above at a moment of 2022. The checks
    // below look for channels, which stay in the guide even when their programmes fall outside the
    // window.
    op.ahoraMs = ms("20210310000000 +0000");
    l = guia::leerXmltv(std::vector<QIODevice *>{&a, &b}, op);
    QCOMPARE(l.fin, FinLectura::Completa);
    QVERIFY(l.guia->buscarCanal("BBCNews.uk", {}) >= 0);
    QVERIFY(l.guia->buscarCanal("13emeRue.fr", {}) >= 0);
    QVERIFY(l.guia->buscarCanal("Channel4.us@HD", {}) >= 0);

    // The name does not matter, nor does a plain guide starting with 0x1f alone.
    QCOMPARE(leer(QByteArray("\x1f") + documento(""), "20240101100000 +0000").fin, FinLectura::Rota);
}

// Each document is well formed and has one programme in "c", so a row tests nothing but how its
// text is decoded and tidied.
void TstGuiaXmltv::textos_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("titulo");
    QTest::addColumn<QString>("descripcion");

    // Opens the programme without closing it: each row adds its own elements and the closing tag.
    const QByteArray p1 = "<programme start=\"20240101100000 +0000\" stop=\"20240101110000 +0000\" channel=\"c\">";
    QTest::newRow("predefined and numeric entities")
        << documento(p1 + "<title>Tom &amp; Jerry &#233;&#x00F1; &lt;3&gt;</title><desc>&quot;x&quot;</desc></programme>")
        << "Tom & Jerry éñ <3>" << "\"x\"";
    // Markup inside CDATA is plain text and stays visible. In the description, the CDATA part and
    // the text around it arrive in separate pieces that must be joined in order.
    QTest::newRow("CDATA")
        << documento(p1 + "<title><![CDATA[A <b>&</b> B]]></title><desc>uno <![CDATA[dos]]> tres</desc></programme>")
        << "A <b>&</b> B" << "uno dos tres";
    QTest::newRow("entity of the internal subset")
        << documento(p1 + "<title>&canal; hoy</title></programme>",
                     "<?xml version=\"1.0\"?><!DOCTYPE tv [<!ENTITY canal \"Cuatro\">]>")
        << "Cuatro hoy" << "";
    // Naming an external DTD is common in guides. The file does not have to exist, and the reading
    // still ends as complete.
    QTest::newRow("external DTD named, not read")
        << documento(p1 + "<title>Uno</title></programme>",
                     "<?xml version=\"1.0\"?><!DOCTYPE tv SYSTEM \"xmltv.dtd\">")
        << "Uno" << "";
    QTest::newRow("ISO-8859-1 declared")
        << documento(p1 + "<title>T\xe9l\xe9 \xe0 la carte</title></programme>",
                     "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>")
        << "Télé à la carte" << "";
    // This row and the next spell the same word with different bytes, so the right result depends
    // on following the declared encoding and not on a fixed guess.
    QTest::newRow("windows-1251 declared")
        << documento(p1 + "<title>\xcd\xee\xe2\xee\xf1\xf2\xe8</title></programme>",
                     "<?xml version=\"1.0\" encoding=\"windows-1251\"?>")
        << "Новости" << "";
    QTest::newRow("KOI8-R declared")
        << documento(p1 + "<title>\xee\xcf\xd7\xcf\xd3\xd4\xc9</title></programme>",
                     "<?xml version=\"1.0\" encoding=\"KOI8-R\"?>")
        << "Новости" << "";
    // No Windows code page has it: libxml2's own table.
    QTest::newRow("ISO-8859-16 declared")
        << documento(p1 + "<title>\xaatiri de sear\xe3</title></programme>",
                     "<?xml version=\"1.0\" encoding=\"ISO-8859-16\"?>")
        << "Știri de seară" << "";
    QByteArray utf16;
    {
        const QString t = QString::fromUtf8(documento(p1 + "<title>Ñandú</title></programme>",
                                                      "<?xml version=\"1.0\" encoding=\"UTF-16\"?>"));
        // The BOM says little-endian and the text is copied as the 16-bit units QString holds, two
        // bytes for each, which agrees with the BOM on a little-endian machine. The length is
        // given in bytes, hence the doubling.
        utf16 = QByteArray("\xff\xfe", 2)
                + QByteArray(reinterpret_cast<const char *>(t.utf16()), qsizetype(t.size() * 2));
    }
    QTest::newRow("UTF-16 with BOM") << utf16 << "Ñandú" << "";
    // Trimming works on the two ends; the line break between the two lines of the description is
    // kept.
    QTest::newRow("white space trimmed")
        << documento(p1 + "<title>\n   Noticias \t</title><desc>\n  línea 1\nlínea 2\n</desc></programme>")
        << "Noticias" << "línea 1\nlínea 2";
    // The comment and the processing instruction split the title into three pieces, which must be
    // joined without spaces in between.
    QTest::newRow("comments and processing instructions ignored")
        << documento(p1 + "<title>A<!-- nota -->B<?pi x?>C</title></programme>") << "ABC" << "";
    // The é takes two bytes, the 4096th and the 4097th. A cut between them would leave half a
    // character, so the text ends before it, with 4095 letters.
    QTest::newRow("a long description is cut on a character")
        << documento(p1 + "<title>T</title><desc>" + QByteArray(4095, 'a') + "éz</desc></programme>")
        << "T" << QString(QString(4095, QLatin1Char('a')));
}

void TstGuiaXmltv::textos()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, titulo);
    QFETCH(QString, descripcion);
    const guia::LecturaGuia l = leer(xml, "20240101103000 +0000");
    QCOMPARE(l.fin, FinLectura::Completa);
    // An encoding without a converter would be named here; an empty name confirms that the
    // declared one was really used.
    QVERIFY(l.codificacionIlegible.empty());
    const AhoraYSiguiente a = l.guia->ahoraYSiguiente(l.guia->buscarCanal("c", {}), ms("20240101103000 +0000"));
    QVERIFY(a.ahora);
    QCOMPARE(q(a.ahora->titulo), titulo);
    QCOMPARE(q(a.ahora->descripcion), descripcion);
}

// A guide with an error still gives what was read before it, so the expected lists hold the
// programmes that must survive.
void TstGuiaXmltv::rotas_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("ahora");
    QTest::addColumn<QStringList>("esperado"); // programmes of channel "c", or of BBCTwoWales.uk

    const QByteArray uk = leerFixture(QStringLiteral("iptv-org_2021-03_tvguide.co.uk.xml"));
    const QByteArray p = programa("c", "20240101100000 +0000", "20240101110000 +0000", "<title>A</title>");
    const QByteArray p2 = programa("c", "20240101110000 +0000", "20240101120000 +0000", "<title>B</title>");

    // Cut in the middle of the sixth programme: the first five remain.
    int corte = 0;
    // Looks for the next opening tag from one byte past the last one found, so after six rounds
    // corte is at the start of the sixth programme.
    for (int i = 0; i < 6; ++i)
        corte = int(uk.indexOf("<programme", corte + 1));
    // Forty bytes past that point is inside the programme, so it never gets finished and must not
    // appear, not even in part.
    QTest::newRow("real guide cut short") << uk.left(corte + 40) << "20210313080000 +0000"
                                          << QStringList{"This Is BBC Two@13-0300-13-0620",
                                                         "Marrying Mum and Dad@13-0620-13-0650",
                                                         "The Dengineers@13-0650-13-0720",
                                                         "Blue Peter@13-0720-13-0750",
                                                         "Deadly 60@13-0750-13-0820"};
    // The list stays empty because rotas() checks this row in its own way: how much of the guide
    // half the bytes give depends on the compression.
    QTest::newRow("gzip cut short") << gzip(uk).left(gzip(uk).size() / 2) << "20210313080000 +0000"
                                    << QStringList{};
    // X is kept although its title is never closed, and its start cuts A at 10:30. The reading
    // stops there, so B is missing and X, with no stop and no successor, gets its hour, until
    // 11:30.
    QTest::newRow("unclosed element in the middle")
        << documento(p + "<programme start=\"20240101103000 +0000\" channel=\"c\"><title>X</programme>" + p2)
        << "20240101100000 +0000" << QStringList{"A@01-1000-01-1030", "X@01-1030-01-1130"};
    // The unknown entity disappears from the title and the text around it is kept, yet the result
    // still counts as broken. The programme has no stop, so it lasts from 11:00 to 12:00.
    QTest::newRow("undefined entity") << documento(p + programa("c", "20240101110000 +0000", nullptr,
                                                                  "<title>B&nbsp;C</title>"))
                                      << "20240101100000 +0000" << QStringList{"A@01-1000-01-1100", "BC@01-1100-01-1200"};
    // Once the root is closed, a second <tv> without a prologue of its own adds nothing; the
    // finished guide before it stays.
    QTest::newRow("garbage after the root") << documento(p) + "garbage <tv><programme>"
                                            << "20240101100000 +0000" << QStringList{"A@01-1000-01-1100"};
    // The error in the first document does not use up the stream: the reader takes up again at the
    // next document and reads it in full.
    QTest::newRow("broken document, then a good one")
        << QByteArray("<?xml version=\"1.0\"?><tv><channel id=\"c\"><programme <<<")
               + documento(p)
        << "20240101100000 +0000" << QStringList{"A@01-1000-01-1100"};
    // The length is given because the noise starts with a zero byte, where a constructor that
    // measures the string would stop and leave nothing to read.
    QTest::newRow("binary noise") << QByteArray("\x00\x01\x02\xff\xfe<tv>\x00", 9) << "20240101100000 +0000"
                                  << QStringList{"<no channel>"};
}

void TstGuiaXmltv::rotas()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, ahora);
    QFETCH(QStringList, esperado);
    const QByteArray a = ahora.toUtf8();
    const guia::LecturaGuia l = leer(xml, a.constData());
    QVERIFY(l.guia);
    // A broken reading is told by fin, not by a null guide: the caller gets both the warning and
    // the programmes that could be read.
    QCOMPARE(l.fin, FinLectura::Rota);
    // The table mixes real and invented guides, so the channel to list is picked by looking
    // whether the real one is present.
    const bool uk = l.guia->buscarCanal("BBCTwoWales.uk", {}) >= 0;
    QStringList vistos = programas(*l.guia, uk ? "BBCTwoWales.uk" : "c");
    if (QTest::currentDataTag() == QByteArrayLiteral("gzip cut short")) {
        // Whatever the inflated half held, in order.
        QVERIFY(!vistos.isEmpty());
        // The first programme has to survive whatever the size of the compressed half, so it is
        // the one fixed expectation.
        QCOMPARE(vistos.first(), QStringLiteral("This Is BBC Two@13-0300-13-0620"));
        return;
    }
    // Comparing joined text makes a failure show both whole lists instead of the first entry that
    // differs.
    QCOMPARE(vistos.join(" | "), esperado.join(" | "));
}

void TstGuiaXmltv::codificacionIlegible_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QStringList>("esperado"); // programmes of channel "c"

    const QByteArray a = documento(programa("c", "20240101100000 +0000", "20240101110000 +0000", "<title>A</title>"));
    // Apart from its encoding, this document is complete and has a programme at 11:00 for the same
    // channel "c". If any of it were read, a second programme would show up in the lists below.
    const QByteArray ilegible = documento(programa("c", "20240101110000 +0000", "20240101120000 +0000",
                                                   "<title>\xcd\xee\xe2</title>"),
                                          "<?xml version=\"1.0\" encoding=\"x-vexto-ninguna\"?>");
    // Not even the channel declaration survives, although its letters are plain ASCII: the
    // document is skipped as a whole.
    QTest::newRow("alone") << ilegible << QStringList{"<no channel>"};
    QTest::newRow("then a readable guide") << ilegible + a << QStringList{"A@01-1000-01-1100"};
    QTest::newRow("after a readable guide") << a + ilegible << QStringList{"A@01-1000-01-1100"};
}

// A declared encoding with no converter, here or on Windows: that document is
// skipped whole, no text is read as another encoding, and its name is kept
// for the log.
void TstGuiaXmltv::codificacionIlegible()
{
    QFETCH(QByteArray, xml);
    QFETCH(QStringList, esperado);
    const guia::LecturaGuia l = leer(xml, "20240101100000 +0000");
    QVERIFY(l.guia);
    // One skipped document is enough to mark the whole reading as broken, also when a readable
    // guide stands before or after it.
    QCOMPARE(l.fin, FinLectura::Rota);
    QCOMPARE(q(l.codificacionIlegible), QStringLiteral("x-vexto-ninguna"));
    QCOMPARE(programas(*l.guia, "c").join(" | "), esperado.join(" | "));
}

void TstGuiaXmltv::hostiles_data()
{
    QTest::addColumn<QByteArray>("xml");

    QByteArray risas = "<?xml version=\"1.0\"?><!DOCTYPE tv [<!ENTITY a \"jajajajajajajajajaja\">";
    char previo = 'a';
    // Each entity from b to k refers ten times to the one before, and that makes ten levels.
    // Expanding k would give ten thousand million copies of a, from a document of a few lines.
    for (char e = 'b'; e <= 'k'; ++e, ++previo)
        risas += QByteArray("<!ENTITY ") + e + " \"" + QByteArray("&") + previo + ";" + QByteArray("&") + previo
                 + ";&" + previo + ";&" + previo + ";&" + previo + ";&" + previo + ";&" + previo + ";&" + previo
                 + ";&" + previo + ";&" + previo + ";\">";
    risas += "]><tv><channel id=\"c\"/>"
             + programa("c", "20240101100000 +0000", "20240101110000 +0000", "<title>&k;</title>") + "</tv>";
    QTest::newRow("billion laughs") << risas;
    // The entity names a fixture that really exists on the disk. Its titles contain "BBC", so
    // hostiles() can tell whether the file was pulled into the title.
    QTest::newRow("external entity")
        << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE tv [<!ENTITY x SYSTEM \"file://" VEXTO_FIXTURES_DIR
                      "/xmltv/iptv-org_2021-03_guide_en.xml\">]><tv><channel id=\"c\"/>")
               + programa("c", "20240101100000 +0000", "20240101110000 +0000", "<title>a&x;b</title>") + "</tv>";
    // A hundred thousand elements are opened and never closed, so a reader that recurses or keeps
    // state for each level would grow with the input.
    QTest::newRow("deep nesting") << documento(programa("c", "20240101100000 +0000", "20240101110000 +0000",
                                                        "<title>A</title>" + QByteArray("<x>").repeated(100000)));
    // 20 << 20 is 20 MiB in one text node. The next row puts the same amount into an attribute the
    // guide has no use for, which a parser has to hold before it can hand it over.
    QTest::newRow("huge title") << documento(programa("c", "20240101100000 +0000", "20240101110000 +0000",
                                                      "<title>" + QByteArray(20 << 20, 'z') + "</title>"));
    QTest::newRow("huge attribute") << documento("<programme start=\"20240101100000 +0000\" channel=\"c\" x=\""
                                                 + QByteArray(20 << 20, 'z') + "\"><title>A</title></programme>");
}

void TstGuiaXmltv::hostiles()
{
    QFETCH(QByteArray, xml);
    // How the reading ends is left open on purpose: a row may be refused or read in part. What
    // counts is that it returns and that what it keeps stays small.
    const guia::LecturaGuia l = leer(xml, "20240101100000 +0000");
    QVERIFY(l.guia);
    // Whatever was kept is small, and nothing came from outside the text.
    QVERIFY(l.guia->bytesTexto() < 64 * 1024);
    const int c = l.guia->buscarCanal("c", {});
    // The channel or its programme may be missing after a refusal, so the title is checked just
    // when there is one.
    if (c >= 0 && l.guia->totalProgramas(size_t(c)) > 0) {
        const ProgramaTv p = l.guia->programa(size_t(c), 0);
        // The size is in bytes of UTF-8, not in characters.
        QVERIFY(p.titulo.size() <= 512);
        QVERIFY(p.titulo.find("BBC") == std::string_view::npos);
    }
}

void TstGuiaXmltv::limitesDeTiempoYCancelacion()
{
    // An endless guide: channel after channel, fed until the reader refuses.
    const QByteArray cabeza = "<?xml version=\"1.0\"?><tv>";
    // The 200 programmes share one channel id and one start, so feeding the block over and over
    // adds input without adding programmes. This keeps the endless guide small in memory and
    // explains the single programme counted at the end.
    QByteArray bloque;
    for (int i = 0; i < 200; ++i)
        bloque += programa("c", "20240101100000 +0000", "20240101110000 +0000", "<title>A</title>");
    // Feeds the opening once and then the block until alimentar returns false, which is how the
    // reader refuses more. It returns the number of blocks accepted; maximo keeps the test from
    // hanging if the refusal never comes.
    const auto alimentarSinFin = [&](LectorXmltv &lector, int maximo) {
        lector.empezarFuente();
        lector.alimentar(cabeza.constData(), size_t(cabeza.size()));
        int vueltas = 0;
        while (vueltas < maximo && lector.alimentar(bloque.constData(), size_t(bloque.size())))
            ++vueltas;
        return vueltas;
    };

    {
        OpcionesXmltv op;
        op.ahoraMs = ms("20240101100000 +0000");
        op.limiteBytes = 4 << 20;
        LectorXmltv lector(op);
        const int vueltas = alimentarSinFin(lector, 100000);
        // Fewer rounds than the maximum means that the reader stopped by itself and not because
        // the loop ran out.
        QVERIFY(vueltas < 100000);
        QCOMPARE(lector.fin(), FinLectura::Cortada);
        QVERIFY(lector.bytesXml() <= op.limiteBytes + 256 * 1024); // one piece past it at most
        // Reaching a limit does not lose the guide: terminar still hands over what was read up to
        // then.
        QVERIFY(lector.terminar());
    }
    {
        // Time as the reader sees it: a second more at every look.
        qint64 reloj = 0;
        OpcionesXmltv op;
        op.ahoraMs = ms("20240101100000 +0000");
        op.limiteMs = 10'000;
        // Each call moves the invented clock on by 1000 ms, so the limit of 10,000 is reached
        // after about ten looks, without real waiting. The lambda holds a reference, so reloj is
        // declared before the reader and outlives it.
        op.relojMs = [&reloj] { return reloj += 1000; };
        LectorXmltv lector(op);
        const int vueltas = alimentarSinFin(lector, 100000);
        // A look at every piece: stopped after about ten of them.
        QVERIFY(qint64(vueltas) * bloque.size() < 16 * 256 * 1024);
        QCOMPARE(lector.fin(), FinLectura::Cortada);
    }
    {
        std::atomic<bool> cancelar = false;
        OpcionesXmltv op;
        op.ahoraMs = ms("20240101100000 +0000");
        // The reader receives the address of the flag and looks at it while it works, so the flag
        // has to outlive the reader. Being atomic, it can be set from another thread.
        op.cancelar = &cancelar;
        LectorXmltv lector(op);
        lector.empezarFuente();
        lector.alimentar(cabeza.constData(), size_t(cabeza.size()));
        // Fed bytes are not counted at once, so the loop goes on until some have been read as XML.
        // Cancelling before that would test an empty guide.
        while (lector.bytesXml() == 0)
            QVERIFY(lector.alimentar(bloque.constData(), size_t(bloque.size())));
        cancelar = true;
        // The next feed after the flag is set must already be refused, and the end is told apart
        // from a limit: Cancelada and not Cortada.
        QVERIFY(!lector.alimentar(bloque.constData(), size_t(bloque.size())));
        QCOMPARE(lector.fin(), FinLectura::Cancelada);
        const GuiaProgramasPtr g = lector.terminar();
        QVERIFY(g);
        QCOMPARE(g->totalProgramas(), size_t(1)); // what was read before: one start
    }
}

void TstGuiaXmltv::trozosCualesquiera()
{
    // The same guide fed in pieces of any size (a "<?xml" or the gzip magic
    // cut in two) reads the same.
    const QByteArray unidas = leerFixture(QStringLiteral("iptv-org_2021-03_guide_en.xml"))
                              + leerFixture(QStringLiteral("iptv-org_2021-03_programme-tv.net.xml"));
    const QByteArray miembros = gzip(leerFixture(QStringLiteral("iptv-org_2021-03_guide_en.xml")))
                                + gzip(leerFixture(QStringLiteral("iptv-org_2021-03_programme-tv.net.xml")));
    // The same two guides in three forms: plain, compressed as one member, and as two members in a
    // row. The boundary between documents falls in a different place of the stream in each.
    for (const QByteArray &bytes : {unidas, gzip(unidas), miembros}) {
        // The guide read in one go is the reference for its own form; the pieces are compared with
        // it and not with a fixed list.
        const GuiaProgramasPtr entero = leer(bytes, "20210310000000 +0000").guia;
        QCOMPARE(entero->totalCanales(), size_t(2));
        // Guards against two nearly empty guides being equal, which would make the comparison
        // below worthless.
        QVERIFY(entero->totalProgramas() > 20);
        // One byte at a time splits each marker, tag and multi-byte character at each possible
        // point; the larger sizes let the cuts fall elsewhere.
        for (size_t trozo : {size_t(1), size_t(2), size_t(3), size_t(7), size_t(64), size_t(4096)}) {
            OpcionesXmltv op;
            op.ahoraMs = ms("20210310000000 +0000");
            LectorXmltv lector(op);
            lector.empezarFuente();
            // The last piece may be shorter, so its size is limited to what is left. The answer of
            // alimentar is not looked at, since a refusal would show in fin below.
            for (qsizetype i = 0; i < bytes.size(); i += qsizetype(trozo))
                lector.alimentar(bytes.constData() + i, std::min(trozo, size_t(bytes.size() - i)));
            const GuiaProgramasPtr g = lector.terminar();
            QCOMPARE(lector.fin(), FinLectura::Completa);
            QVERIFY2(g->igualA(*entero), qPrintable(QString::number(trozo)));
        }
    }
}

// Rows with an id test the order of matching: exact id, then the part before the '@', then the
// name. An empty last column means that no channel may be chosen.
void TstGuiaXmltv::emparejar_data()
{
    QTest::addColumn<QString>("tvgId");
    QTest::addColumn<QString>("nombre");
    QTest::addColumn<QString>("canal"); // guide channel id, or empty

    QTest::newRow("same id") << "BBCNews.uk" << "" << "BBCNews.uk";
    QTest::newRow("id in other case") << "bbcnews.UK" << "" << "BBCNews.uk";
    QTest::newRow("id with spaces around") << " BBCNews.uk " << "" << "BBCNews.uk";
    // The part from '@' on is a variant of the channel. When no id is identical, the ids are
    // compared without it, so this and the next two rows match whichever side has the suffix.
    QTest::newRow("playlist id without the guide's suffix") << "Channel4.us" << "" << "Channel4.us@HD";
    QTest::newRow("playlist id with another suffix") << "Channel4.us@SD" << "" << "Channel4.us@HD";
    QTest::newRow("playlist suffix, guide without") << "BBCNews.uk@HD" << "" << "BBCNews.uk";
    // The guide declares the @HD variant before the @SD one. Matching by the part before '@' alone
    // would return the first, so the exact id has to be tried beforehand.
    QTest::newRow("exact id beats an earlier base") << "Canal5.es@SD" << "" << "Canal5.es@SD";
    // The id and the name point to different channels here; the name is consulted just when the id
    // finds nothing, as in the next row.
    QTest::newRow("id wins over the name") << "ForcesTV.uk" << "BBC News" << "ForcesTV.uk";
    QTest::newRow("unknown id, then the name") << "Nada.xx" << "BBC News" << "BBCNews.uk";
    // The quality and the bracketed note are removed and case is ignored before comparing, because
    // playlists decorate names in ways guides do not.
    QTest::newRow("name cleaned and folded") << "" << "BBC NEWS (720p) [Geo-blocked]" << "BBCNews.uk";
    QTest::newRow("name with accents") << "" << "13ème Rue" << "13emeRue.fr";
    QTest::newRow("another display name of the channel") << "" << "Forces" << "ForcesTV.uk";
    QTest::newRow("two channels of one name: the first") << "" << "Channel 1" << "140";
    QTest::newRow("no match") << "Otro.xx" << "Otro canal" << "";
    QTest::newRow("nothing") << "" << "" << "";
    // Without its suffix the id is empty, and an empty id must not match anything.
    QTest::newRow("a suffix alone is no id") << "@HD" << "" << "";
}

void TstGuiaXmltv::emparejar()
{
    QFETCH(QString, tvgId);
    QFETCH(QString, nombre);
    QFETCH(QString, canal);
    // These channels have no programmes at all, which must not keep them from being matched. One
    // has two display names, and each of them has to lead to it.
    const QByteArray extra = "<?xml version=\"1.0\"?><tv>"
                             "<channel id=\"ForcesTV.uk\"><display-name>Forces TV</display-name>"
                             "<display-name>Forces</display-name></channel>"
                             "<channel id=\"Canal5.es@HD\"/><channel id=\"Canal5.es@SD\"/></tv>";
    OpcionesXmltv op;
    op.ahoraMs = ms("20221020050000 +0000");
    QBuffer a, b, c;
    // The source order matters: the row with two channels of one name expects the one of the
    // multi-language guide because it is read first.
    a.setData(leerFixture(QStringLiteral("iptv-org_tests_multilang.guide.xml")));
    b.setData(leerFixture(QStringLiteral("iptv-org_2021-03_guide_en.xml")) + extra
              + leerFixture(QStringLiteral("iptv-org_2021-03_programme-tv.net.xml")));
    c.setData(leerFixture(QStringLiteral("iptv-org_tests_gzip_guide.xml.gz")));
    a.open(QIODevice::ReadOnly);
    b.open(QIODevice::ReadOnly);
    c.open(QIODevice::ReadOnly);
    const guia::LecturaGuia l = guia::leerXmltv(std::vector<QIODevice *>{&a, &b, &c}, op);
    QCOMPARE(l.fin, FinLectura::Completa);
    const int i = l.guia->buscarCanal(tvgId.toStdString(), nombre.toStdString());
    // A negative index means no match and becomes a null string, equal to the empty cell in the
    // table. Otherwise the index is turned back into the id as the guide writes it, not as the
    // playlist does.
    QCOMPARE(i < 0 ? QString() : q(l.guia->idCanal(size_t(i))), canal);
}

void TstGuiaXmltv::emparejarCatalogo()
{
    // The three entries cover the three outcomes: an id that matches without its suffix, a name
    // that matches once its quality is removed, and an id and a name unknown to the guide.
    const QString lista = QStringLiteral(
        "#EXTM3U\n"
        "#EXTINF:-1 tvg-id=\"Channel3.us@SD\",Tres\nhttps://a.example/3.m3u8\n"
        "#EXTINF:-1,Channel 4 (1080p)\nhttps://a.example/4.m3u8\n"
        "#EXTINF:-1 tvg-id=\"nada\",Sin guía\nhttps://a.example/x.m3u8\n");
    const CatalogoCanalesTvPtr catalogo = canales::construirCatalogo({lista});
    const GuiaProgramasPtr g = leer(leerFixture(QStringLiteral("iptv-org_tests_gzip_guide.xml.gz")),
                                    "20221020050000 +0000").guia;
    // The result runs parallel to the catalogue: position i holds the index of the guide channel
    // for playlist channel i, or a negative number. An unmatched channel keeps its place, so the
    // size is three and not two.
    const std::vector<std::int32_t> m = guia::emparejarCatalogo(*g, *catalogo);
    QCOMPARE(m.size(), size_t(3));
    QStringList ids;
    for (size_t i = 0; i < m.size(); ++i)
        ids << (m[i] < 0 ? QString() : q(g->idCanal(size_t(m[i]))));
    QCOMPARE(ids, (QStringList{"Channel3.us", "Channel4.us@HD", ""}));
}

// A and B touch at 11:00, and between B and C there is a gap from 11:30 to 12:00, so one guide
// covers both kinds of edge.
void TstGuiaXmltv::ahoraYSiguienteEnLosBordes()
{
    const QByteArray cuerpo = programa("c", "20240101100000 +0000", "20240101110000 +0000", "<title>A</title>")
                              + programa("c", "20240101110000 +0000", "20240101113000 +0000", "<title>B</title>")
                              + programa("c", "20240101120000 +0000", "20240101130000 +0000", "<title>C</title>");
    const GuiaProgramasPtr g = leer(documento(cuerpo), "20240101100000 +0000").guia;
    const int c = g->buscarCanal("c", {});
    // An empty title stands for no programme, the same convention as in the fixture table.
    struct Caso
    {
        const char *momento;
        const char *ahora;
        const char *siguiente;
    };
    // A start belongs to its programme and a stop does not: at 11:00 B is on and A is over, and at
    // 11:30 nothing is on although C is next. At 12:00 C is on and nothing follows.
    const Caso casos[] = {
        {"20240101095959 +0000", "", "A"},  {"20240101100000 +0000", "A", "B"}, {"20240101105959 +0000", "A", "B"},
        {"20240101110000 +0000", "B", "C"}, {"20240101113000 +0000", "", "C"},  {"20240101120000 +0000", "C", ""},
        {"20240101130000 +0000", "", ""},
    };
    for (const Caso &k : casos) {
        const AhoraYSiguiente a = g->ahoraYSiguiente(c, ms(k.momento));
        QCOMPARE(a.ahora ? q(a.ahora->titulo) : QString(), QString::fromLatin1(k.ahora));
        QCOMPARE(a.siguiente ? q(a.siguiente->titulo) : QString(), QString::fromLatin1(k.siguiente));
    }
    // An index that names no channel gives an empty answer. The next line uses the number of
    // channels, one past the last valid index, where a missing range check would read beyond the
    // end.
    QVERIFY(!g->ahoraYSiguiente(GuiaProgramas::kSinCanal, ms("20240101100000 +0000")).ahora);
    QVERIFY(!g->ahoraYSiguiente(int(g->totalCanales()), ms("20240101100000 +0000")).siguiente);
}

void TstGuiaXmltv::programasEntre()
{
    const GuiaProgramasPtr g =
        leer(leerFixture(QStringLiteral("iptv-org_2021-03_guide_en.xml")), "20210309120000 +0000").guia;
    const int c = g->buscarCanal("BBCNews.uk", {});
    // 13:00 to 14:30: "at One" (13:00-13:30), "BBC News" (13:30-14:00) and
    // the one from 14:00.
    const auto [primero, ultimo] = g->programasEntre(c, ms("20210309130000 +0000"), ms("20210309143000 +0000"));
    QCOMPARE(ultimo - primero, size_t(3));
    QCOMPARE(q(g->programa(size_t(c), primero).titulo), QStringLiteral("BBC News at One; Weather"));
    // An interval of no length contains nothing, even though a programme is on at that moment; the
    // answer is the empty pair and not a position inside the list.
    QCOMPARE(g->programasEntre(c, ms("20210309130000 +0000"), ms("20210309130000 +0000")),
             (std::pair<size_t, size_t>{0, 0}));
}

void TstGuiaXmltv::formaGuardada()
{
    QBuffer a;
    a.setData(leerFixture(QStringLiteral("iptv-org_2021-03_tvguide.co.uk.xml"))
              + leerFixture(QStringLiteral("iptv-org_tests_multilang.guide.xml")));
    a.open(QIODevice::ReadOnly);
    QBuffer b;
    b.setData(leerFixture(QStringLiteral("iptv-org_tests_gzip_guide.xml.gz")));
    b.open(QIODevice::ReadOnly);
    OpcionesXmltv op;
    op.ahoraMs = ms("20210313120000 +0000");
    // The 600 days from March 2021 reach into November 2022, past the October programmes of the
    // other guides. LL is needed because the product, 51,840,000,000, does not fit in a 32-bit
    // int.
    op.despuesMs = 600LL * 24 * 3600'000; // both years
    const GuiaProgramasPtr g = guia::leerXmltv(std::vector<QIODevice *>{&a, &b}, op).guia;
    QVERIFY(g->totalProgramas() > 20);

    QBuffer escrito;
    escrito.open(QIODevice::WriteOnly);
    // The header carries a key and a creation time that the guide does not interpret: a key with a
    // line break and an arbitrary number have to come back unchanged.
    QVERIFY(g->escribir(escrito, {QStringLiteral("es\nhttps://epg.example/guia.xml"), 1234}));
    const QByteArray bytes = escrito.data();

    QBuffer lectura;
    lectura.setData(bytes);
    lectura.open(QIODevice::ReadOnly);
    GuiaProgramas::Cabecera cab;
    const GuiaProgramasPtr otra = GuiaProgramas::leer(lectura, &cab);
    QVERIFY(otra);
    QVERIFY(otra->igualA(*g));
    QCOMPARE(cab.clave, QStringLiteral("es\nhttps://epg.example/guia.xml"));
    QCOMPARE(cab.creadaMs, qint64(1234));
    // Matching works on the guide read back as well, including the lower case and the missing
    // suffix, so what the lookup needs is either stored or rebuilt on reading.
    QCOMPARE(otra->buscarCanal("channel4.us", {}), g->buscarCanal("Channel4.us@HD", {}));

    // Damaged in any byte, cut anywhere, or of another version: not a guide.
    for (qsizetype i : {qsizetype(0), qsizetype(8), qsizetype(20), bytes.size() / 3, bytes.size() / 2,
                        bytes.size() - 5, bytes.size() - 1}) {
        QByteArray mal = bytes;
        // Flipping one bit always changes the byte, whatever its value, which writing a fixed
        // value would not ensure. The positions cover the beginning, the middle and the last
        // bytes.
        mal[i] = char(mal[i] ^ 0x40);
        QBuffer m(&mal);
        m.open(QIODevice::ReadOnly);
        QVERIFY2(!GuiaProgramas::leer(m), qPrintable(QString::number(i)));
    }
    // The lengths go from an empty file to one that lacks a single byte, so a file whose writing
    // was interrupted is refused at whatever point it stopped.
    for (qsizetype n : {qsizetype(0), qsizetype(10), bytes.size() / 2, bytes.size() - 1}) {
        QByteArray corto = bytes.left(n);
        QBuffer m(&corto);
        m.open(QIODevice::ReadOnly);
        QVERIFY(!GuiaProgramas::leer(m));
    }
    // Extra data after the end is refused too: the stored form must account for the whole file and
    // not just for a valid beginning.
    QByteArray largo = bytes + "x";
    QBuffer m(&largo);
    m.open(QIODevice::ReadOnly);
    QVERIFY(!GuiaProgramas::leer(m));
}

// Each row gives the first line of a playlist and the guide addresses expected from it, in the
// order in which they appear.
void TstGuiaXmltv::direccionesDeCabecera_data()
{
    QTest::addColumn<QString>("linea");
    QTest::addColumn<QStringList>("direcciones");

    QTest::newRow("real playlist header")
        << "#EXTM3U x-tvg-url=\"https://www.tdtchannels.com/epg/TV.xml\""
        << QStringList{"https://www.tdtchannels.com/epg/TV.xml"};
    QTest::newRow("url-tvg spelling") << "#EXTM3U url-tvg=\"http://epg.example/a.xml.gz\""
                                      << QStringList{"http://epg.example/a.xml.gz"};
    // Both attributes feed one list. The spaces after a comma are trimmed, and the address present
    // in both is kept once, at its first position.
    QTest::newRow("both spellings, commas, repeats")
        << "#EXTM3U url-tvg=\"https://a.example/1.xml, https://a.example/2.xml\" "
           "x-tvg-url=\"https://a.example/2.xml,https://b.example/3.xml.gz\""
        << QStringList{"https://a.example/1.xml", "https://a.example/2.xml", "https://b.example/3.xml.gz"};
    QTest::newRow("case of the name") << "#EXTM3U X-TVG-URL=\"https://a.example/g.xml\""
                                      << QStringList{"https://a.example/g.xml"};
    // A value without quotes ends at the next space, so tvg-shift is not taken into the address.
    QTest::newRow("single quotes and bare values")
        << "#EXTM3U x-tvg-url='https://a.example/1.xml' url-tvg=https://a.example/2.xml tvg-shift=0"
        << QStringList{"https://a.example/1.xml", "https://a.example/2.xml"};
    // The scheme is compared without regard to case, but the address is returned as written. An
    // https address with nothing after the slashes is refused along with the other schemes.
    QTest::newRow("http(s) only")
        << "#EXTM3U x-tvg-url=\"file:///etc/passwd,ftp://a.example/g.xml,https://,javascript:x,HTTPS://A.example/g.xml\""
        << QStringList{"HTTPS://A.example/g.xml"};
    // The attribute name must match as a whole: a longer name that ends or begins with a known one
    // does not count.
    QTest::newRow("lookalike attribute names") << "#EXTM3U my-x-tvg-url=\"https://a.example/no.xml\" url-tvgx=\"https://a.example/no2.xml\""
                                               << QStringList{};
    QTest::newRow("none") << "#EXTM3U" << QStringList{};
    QTest::newRow("empty value and stray commas") << "#EXTM3U x-tvg-url=\" , ,\"" << QStringList{};
}

void TstGuiaXmltv::direccionesDeCabecera()
{
    QFETCH(QString, linea);
    QFETCH(QStringList, direcciones);
    QCOMPARE(guia::direccionesDeCabecera(linea.toStdString()), direcciones);
}

void TstGuiaXmltv::episodios_data()
{
    QTest::addColumn<QByteArray>("dentro");
    QTest::addColumn<QString>("episodio");

    // The numbering starts at zero, so season 1 and episode 9 are shown as 2 and 10. The total
    // after the slash and the third part, which numbers the parts of an episode, are left out.
    QTest::newRow("xmltv_ns, zero-based") << QByteArray("<episode-num system=\"xmltv_ns\">1.9/12.0/1</episode-num>")
                                          << "S2 E10";
    // An empty season field is simply omitted and not shown as zero; episode 4 becomes 5 as above.
    QTest::newRow("xmltv_ns without season") << QByteArray("<episode-num system=\"xmltv_ns\">.4.</episode-num>")
                                             << "E5";
    // The onscreen text comes second and still wins. Taking the first element found would give S1
    // E1 here.
    QTest::newRow("onscreen wins, wherever it is")
        << QByteArray("<episode-num system=\"xmltv_ns\">0.0.</episode-num><episode-num system=\"onscreen\">"
                      "Ep. 1</episode-num>")
        << "Ep. 1";
    QTest::newRow("other systems as written") << QByteArray("<episode-num system=\"dd_progid\">EP123</episode-num>")
                                              << "EP123";
    // A numbered system that cannot be read gives nothing, unlike an unknown system, whose text is
    // shown as written in the row above.
    QTest::newRow("xmltv_ns that is not numbers") << QByteArray("<episode-num system=\"xmltv_ns\">a.b.</episode-num>")
                                                  << "";
}

void TstGuiaXmltv::episodios()
{
    QFETCH(QByteArray, dentro);
    QFETCH(QString, episodio);
    // The icon and the subtitle come after the tested element, so the checks below also show that
    // an odd episode number does not disturb what follows it.
    const QByteArray p = programa("c", "20240101100000 +0000", "20240101110000 +0000",
                                  "<title>A</title>" + dentro
                                      + "<icon src=\"https://img.example/a.png\"/><sub-title>Sub</sub-title>");
    const GuiaProgramasPtr g = leer(documento(p), "20240101100000 +0000").guia;
    const ProgramaTv pr = g->programa(size_t(g->buscarCanal("c", {})), 0);
    QCOMPARE(q(pr.episodio), episodio);
    QCOMPARE(q(pr.icono), QStringLiteral("https://img.example/a.png"));
    QCOMPARE(q(pr.subtitulo), QStringLiteral("Sub"));
}

QTEST_GUILESS_MAIN(TstGuiaXmltv)
#include "tst_guia_xmltv.moc"
