/*
 * Checks language detection for subtitle and audio tracks: code normalisation, display names,
 * marker counting, the decision to replace a declared Spanish code, and labels that tell equal
 * rows apart. The pure functions run against tables of rows. The download check runs against a
 * loopback HTTP server whose handlers, registered before it starts, serve English text, so "en" as
 * a result means the body was read and judged, while "spa" means the declared code was kept. The
 * handlers also record the request count and the Range header, which the slots read back to see
 * what was asked of the network.
 */
#include "track_languages.h"

#include "http.h"

#include "loopback_server.h"
#include "tareas.h"

#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QtTest>

#include <atomic>
#include <mutex>

using namespace vexto;
using vexto::test::LoopbackServer;

namespace {

// n times the word, each followed by a space.
QByteArray veces(const char *word, int n)
{
    // The trailing space keeps repeats and joined calls apart as whole words: veces("the", 2)
    // gives "the the ", which counts as two. The byte limit rows also rely on one "the " taking
    // exactly 4 bytes.
    QByteArray out;
    for (int i = 0; i < n; ++i)
        out += QByteArray(word) + ' ';
    return out;
}

// Subtitle cues around the given dialogue, so the checks see real file shape.
QByteArray srt(const QByteArray &dialogo)
{
    // The two cues use both millisecond separators, comma and dot, and the second cue's text holds
    // no word, so the marker count comes from the dialogue alone.
    return "1\n00:00:01,000 --> 00:00:04,500\n" + dialogo + "\n\n2\n01:02:03.250 --> 01:02:05.000\n...\n";
}

// Neutral filler (no marker of any language) of exactly n bytes, ending in a
// line break so that the next word starts whole.
QByteArray relleno(int n)
{
    QByteArray out;
    while (out.size() < n)
        out += "zzz qqq\n";
    out.truncate(n);
    // For n = 10 the loop builds 16 bytes, the cut leaves "zzz qqq\nzz", and the last z becomes a
    // line break. Without it a following "the" would read "zthe" and not count. The guard matters
    // for n = 0, where index -1 would be out of range.
    if (n > 0)
        out[n - 1] = '\n';
    return out;
}

} // namespace

// Qt Test runs the private slots in declaration order, with initTestCase before them and
// cleanupTestCase after. A slot ending in _data is not a test itself: it fills the table for the
// slot of the same name, which then runs once per row, so both names must change together.
class TstTrackLanguages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void normalizar_data();
    void normalizar();
    void declaradoEspanol_data();
    void declaradoEspanol();
    void nombre_data();
    void nombre();
    void contarMarcadores_data();
    void contarMarcadores();
    void idiomaDeTexto_data();
    void idiomaDeTexto();
    void detallesDistintivos_data();
    void detallesDistintivos();

    void verificacionPideSoloElPrincipio();
    void verificacionSegunEstado_data();
    void verificacionSegunEstado();
    void verificacionCuentaSolo60000Bytes_data();
    void verificacionCuentaSolo60000Bytes();
    void verificacionSinPeticion_data();
    void verificacionSinPeticion();
    void verificacionFallosDeRed_data();
    void verificacionFallosDeRed();

private:
    // The handlers capture this and use the members below, which are destroyed before the server
    // because members go in reverse order. Stopping it in cleanupTestCase means no handler runs by
    // then.
    LoopbackServer m_server;
    // Guards m_range, which a handler writes on a server thread and a slot reads on the test
    // thread.
    std::mutex m_lock;
    std::string m_range;
    std::atomic<int> m_peticiones{0};
    // Needs no lock because it is filled before the server starts and is just read afterwards.
    QByteArray m_ingles;
};

void TstTrackLanguages::initTestCase()
{
    // 40 English markers against 10 Spanish ones.
    m_ingles = srt(veces("the", 20) + veces("you", 20) + veces("el", 10));

    auto &s = m_server.http();
    s.Get("/parcial.srt", [this](const httplib::Request &req, httplib::Response &res) {
        ++m_peticiones;
        {
            std::lock_guard g(m_lock);
            m_range = req.get_header_value("Range");
        }
        res.status = 206;
        // The end position is inclusive, hence the minus one: the 260 bytes of m_ingles are
        // announced as "bytes 0-259/260".
        res.set_header("Content-Range", "bytes 0-" + std::to_string(m_ingles.size() - 1) + "/"
                                            + std::to_string(m_ingles.size()));
        res.set_content(m_ingles.toStdString(), "application/x-subrip");
    });
    // The same English body goes out with whatever status the path names, so a differing result
    // can come from the status alone.
    s.Get(R"(/estado/(\d+))", [this](const httplib::Request &req, httplib::Response &res) {
        ++m_peticiones;
        res.status = std::stoi(req.matches[1]);
        res.set_content(m_ingles.toStdString(), "text/plain");
    });
    // Ignores Range and streams the whole file in small chunks: the check must
    // stop on its own. The English markers start at the byte given in the path.
    s.Get(R"(/largo/(\d+))", [this](const httplib::Request &req, httplib::Response &res) {
        ++m_peticiones;
        const int inicio = std::stoi(req.matches[1]);
        // The provider runs after this handler has returned, so the lambda shares ownership of the
        // body; a local string would be gone by then. For a path of 59920 the body is 59920 filler
        // bytes, 200 bytes of markers and 40000 more of filler.
        const auto cuerpo = std::make_shared<std::string>(
            (relleno(inicio) + veces("the", 50) + relleno(40000)).toStdString());
        res.set_chunked_content_provider("text/plain", [cuerpo](size_t offset, httplib::DataSink &sink) {
            if (offset >= cuerpo->size()) {
                sink.done();
                return true;
            }
            const size_t n = std::min<size_t>(4096, cuerpo->size() - offset);
            // A failed write, as when the client has hung up, returns false and ends the stream
            // early.
            return sink.write(cuerpo->data() + offset, n);
        });
    });
    // Routes have to be in place before this point. If the start fails, Qt Test skips the test
    // slots, since none of the network ones could give a meaningful result.
    QVERIFY(m_server.start());
}

// Idle keep-alive connections would hold the server's stop for seconds.
void TstTrackLanguages::cleanupTestCase()
{
    Http::manager().clearConnectionCache();
    m_server.stop();
}

void TstTrackLanguages::normalizar_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("expected");
    // A null QString compares equal to an empty one, so this row accepts either as the result.
    QTest::newRow("null") << QString() << "";
    QTest::newRow("blank") << " \t " << "";
    QTest::newRow("two letters") << "es" << "es";
    QTest::newRow("spa") << "spa" << "es";
    QTest::newRow("esp") << "esp" << "es";
    QTest::newRow("pt_BR") << "pt_BR" << "pt";
    QTest::newRow("es-419") << "es-419" << "es";
    QTest::newRow("und") << "und" << "und";
    QTest::newRow("padded upper eng") << "  ENG " << "en";
    QTest::newRow("fre") << "fre" << "fr";
    QTest::newRow("ger") << "ger" << "de";
    // The region is cut off before the three-letter lookup: "ita_IT" becomes "ita" and then "it".
    // Looking up the whole code would find nothing.
    QTest::newRow("ita with region") << "ita_IT" << "it";
    QTest::newRow("unknown three letters") << "pob" << "pob";
    QTest::newRow("three letters not in the short table") << "rus" << "rus";
}

void TstTrackLanguages::normalizar()
{
    QFETCH(QString, code);
    QFETCH(QString, expected);
    QCOMPARE(normalizarCodigoIdioma(code), expected);
}

void TstTrackLanguages::declaradoEspanol_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("expected");
    QTest::newRow("es") << "es" << true;
    QTest::newRow("es_ES") << "es_ES" << true;
    QTest::newRow("ES-es") << "ES-es" << true;
    QTest::newRow("esp") << "esp" << true;
    QTest::newRow("SPA") << "SPA" << true;
    QTest::newRow("spa-419") << "spa-419" << true;
    // The base ends at a hyphen or underscore, so "es419" is one unknown code, whereas "spa-419"
    // has the base "spa".
    QTest::newRow("es419 has no separator") << "es419" << false;
    QTest::newRow("espa") << "espa" << false;
    QTest::newRow("en") << "en" << false;
    QTest::newRow("pt") << "pt" << false;
    QTest::newRow("empty") << "" << false;
}

void TstTrackLanguages::declaradoEspanol()
{
    QFETCH(QString, code);
    QFETCH(bool, expected);
    QCOMPARE(codigoDeclaradoEspanol(code), expected);
}

void TstTrackLanguages::nombre_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("expected");
    QTest::newRow("ES_419") << "ES_419" << "Español latino";
    QTest::newRow("es-la") << "es-la" << "Español latino";
    // The whole code is tried before its base: "es-419" and "es-la" have a name of their own,
    // while "es-MX" falls back to that of "es".
    QTest::newRow("es-MX goes by its base") << "es-MX" << "Español";
    QTest::newRow("spa") << "spa" << "Español";
    QTest::newRow("padded Eng") << " Eng " << "Inglés";
    QTest::newRow("pt-br") << "pt-br" << "Portugués";
    QTest::newRow("pob") << "pob" << "POB";
    QTest::newRow("zz") << "zz" << "ZZ";
    // A code with no known name is shown itself, in upper case and with the underscore turned into
    // a hyphen.
    QTest::newRow("unknown with region") << "zz_yy" << "ZZ-YY";
    QTest::newRow("empty") << "" << "Desconocido";
    QTest::newRow("null") << QString() << "Desconocido";
    QTest::newRow("blank") << "   " << "Desconocido";
    QTest::newRow("und") << "und" << "Desconocido";
    // These three-letter codes need a name too, although normalisation may leave such a code at
    // three letters, as it does with "rus".
    QTest::newRow("ara") << "ara" << "Árabe";
    QTest::newRow("chi") << "chi" << "Chino";
    QTest::newRow("dut") << "dut" << "Neerlandés";
    QTest::newRow("rum") << "rum" << "Rumano";
    QTest::newRow("fin") << "fin" << "Finés";
}

void TstTrackLanguages::nombre()
{
    QFETCH(QString, code);
    QFETCH(QString, expected);
    QCOMPARE(nombreIdioma(code), expected);
}

void TstTrackLanguages::contarMarcadores_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<int>("expected");
    QTest::newRow("whole words only") << "the theme, other; (the) bathe the" << QStringList{"the"} << 3;
    QTest::newRow("digits and underscore join words") << "the_x x_the 1the the1 the" << QStringList{"the"} << 1;
    QTest::newRow("any case") << "THE The tHe" << QStringList{"the"} << 3;
    QTest::newRow("sum over words") << "the cat and you and me" << QStringList{"the", "and", "you"} << 4;
    QTest::newRow("repeated word") << "la la la" << QStringList{"la"} << 3;
    // Counts "Señor,", "señor." and "¿señor?". The longer words fail, and so does "SEÑOR_",
    // because an underscore continues a word.
    QTest::newRow("señor") << "Señor, el señor. señores SEÑOR_ señorita ¿señor?" << QStringList{"señor"} << 3;
    // Only ASCII letters are word characters: ñ next to "el" is a boundary,
    // and a non-ASCII first or last letter has a boundary only against an
    // ASCII word character, never against a space or punctuation.
    QTest::newRow("non-ASCII neighbour") << "ñel elñ" << QStringList{"el"} << 2;
    QTest::newRow("non-ASCII edge, case-insensitive") << "arrÊTES" << QStringList{"êtes"} << 1;
    QTest::newRow("non-ASCII edge next to a space")
        << "Vous êtes ici. aquí, você." << QStringList{"êtes", "aquí", "você"} << 0;
    QTest::newRow("non-ASCII edge next to a letter") << "aquíx vocês" << QStringList{"aquí", "você"} << 2;
    // The Kelvin sign folds to "k" when case is ignored, so a case-insensitive letter class could
    // take it for an ASCII letter and hide the "the" after it.
    QTest::newRow("Kelvin sign is not a word character") << "\u212Athe" << QStringList{"the"} << 1;
    QTest::newRow("word is literal, not a pattern") << "axb a.b" << QStringList{"a.b"} << 1;
    QTest::newRow("empty text") << "" << QStringList{"the"} << 0;
}

void TstTrackLanguages::contarMarcadores()
{
    QFETCH(QString, text);
    QFETCH(QStringList, words);
    QFETCH(int, expected);
    QCOMPARE(contarMarcadoresIdioma(text, words), expected);
}

void TstTrackLanguages::idiomaDeTexto_data()
{
    QTest::addColumn<QString>("declared");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");

    // 40 English markers beat the threshold of 1.6 * 10 + 2 = 18, so the declared "spa" gives way
    // to "en".
    QTest::newRow("40 English against 10 Spanish") << "spa" << srt(veces("the", 20) + veces("you", 20) + veces("el", 10))
                                                   << "en";
    QTest::newRow("15 English against 10 Spanish") << "spa" << srt(veces("the", 15) + veces("el", 10)) << "spa";
    // The comparison is strict: with 10 Spanish markers the threshold is exactly 18, so 18 keeps
    // "spa" and 19 changes it.
    QTest::newRow("18 is not above 1.6*10+2") << "spa" << srt(veces("and", 18) + veces("la", 10)) << "spa";
    QTest::newRow("19 is") << "spa" << srt(veces("and", 19) + veces("la", 10)) << "en";
    // With no Spanish markers the threshold is just 2, which 7 exceeds, yet "spa" stays. A
    // separate minimum of 8 markers applies as well, which the next row just reaches.
    QTest::newRow("7 English, no Spanish") << "spa" << srt(veces("The", 7)) << "spa";
    QTest::newRow("8 English, no Spanish") << "spa" << srt(veces("The", 8)) << "en";
    QTest::newRow("Portuguese") << "es" << srt(veces("isso", 5) + veces("NÃO", 5)) << "pt";
    QTest::newRow("French") << "esp" << srt(veces("vous", 5) + veces("maintenant", 5)) << "fr";
    // Equal counts are settled by a fixed order: English before Portuguese, and Portuguese before
    // French.
    QTest::newRow("tie English and Portuguese") << "spa" << srt(veces("the", 10) + veces("isso", 10)) << "en";
    QTest::newRow("tie Portuguese and French") << "spa" << srt(veces("isso", 10) + veces("vous", 10)) << "pt";
    QTest::newRow("Spanish stays") << "spa" << srt(veces("el señor está aquí", 20)) << "spa";
    // When the declaration stands it comes back untouched, as "es_ES" and not the normalised "es".
    QTest::newRow("declared code kept as written") << "es_ES" << srt("hola") << "es_ES";
    QTest::newRow("other declared code untouched") << "en" << srt(veces("vous", 20)) << "en";
    QTest::newRow("unknown declared code untouched") << "pob" << srt(veces("the", 20)) << "pob";
    QTest::newRow("empty") << "spa" << QByteArray() << "spa";
    // Words inside tags are not dialogue.
    QTest::newRow("markup ignored")
        << "spa" << srt(veces("<font face=\"the and you with\">hola</font>", 10)) << "spa";
    // Tags must leave a word boundary behind. Dropping them outright would give "theyou" and no
    // markers at all, instead of 10.
    QTest::newRow("text between tags counts") << "spa" << srt(veces("<i>the</i><b>you</b>", 5)) << "en";
    // A timestamp glued to a word is cut away, leaving the word whole.
    QTest::newRow("timestamps become spaces") << "spa" << srt(veces("00:00:01,000the", 4) + veces("1:02:03.456you", 4))
                                              << "en";
    // The stray \xc3 is followed by a space and so is no valid sequence. It must not count as a
    // word character, or "the" would lose its boundary.
    QTest::newRow("malformed UTF-8 tolerated") << "spa" << QByteArray("\xff\xfe") + veces("the\xc3", 10) << "en";
    // Just the first "the" fits into the last 3 bytes before the limit, far too few; the other 29
    // must be ignored.
    QTest::newRow("only the first 60000 bytes")
        << "spa" << relleno(kBytesVerificacionSubtitulo - 3) + veces("the", 30) << "spa";
    // The last 32 bytes before the limit hold 8 markers of 4 bytes, exactly the minimum. A limit
    // two bytes shorter would cut the eighth word and give "spa".
    QTest::newRow("up to the 60000th byte")
        << "spa" << relleno(kBytesVerificacionSubtitulo - 8 * 4) + veces("the", 30) << "en";
}

void TstTrackLanguages::idiomaDeTexto()
{
    QFETCH(QString, declared);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    QCOMPARE(idiomaDeTextoSubtitulo(declared, bytes), expected);
}

void TstTrackLanguages::verificacionPideSoloElPrincipio()
{
    {
        // Clearing the field stops a header left by an earlier request from passing the check. The
        // block releases the lock before the download, because the handler needs the same mutex to
        // answer.
        std::lock_guard g(m_lock);
        m_range.clear();
    }
    const QString r = pruebas::resultado(
        verificarIdiomaSubtitulo(QStringLiteral("spa"), m_server.url(QStringLiteral("/parcial.srt")).toString()));
    QCOMPARE(r, QStringLiteral("en"));
    std::lock_guard g(m_lock);
    // Compared literally. Both ends of an HTTP byte range are inclusive, so this header spans
    // 60001 bytes.
    QCOMPARE(QString::fromStdString(m_range), QStringLiteral("bytes=0-60000"));
}

void TstTrackLanguages::verificacionSegunEstado_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("expected");
    QTest::newRow("200") << 200 << "en";
    QTest::newRow("206") << 206 << "en";
    // 203 is a success status in HTTP, but just 200 and 206 among these rows let the body be
    // judged.
    QTest::newRow("203 is not accepted") << 203 << "spa";
    QTest::newRow("404") << 404 << "spa";
    QTest::newRow("500") << 500 << "spa";
}

void TstTrackLanguages::verificacionSegunEstado()
{
    QFETCH(int, status);
    QFETCH(QString, expected);
    const QString url = m_server.url(QStringLiteral("/estado/%1").arg(status)).toString();
    QCOMPARE(pruebas::resultado(verificarIdiomaSubtitulo(QStringLiteral("spa"), url)), expected);
}

void TstTrackLanguages::verificacionCuentaSolo60000Bytes_data()
{
    QTest::addColumn<int>("inicio");
    QTest::addColumn<QString>("expected");
    QTest::newRow("markers after byte 60000") << kBytesVerificacionSubtitulo << "spa";
    // Starting 80 bytes before the limit leaves 20 markers inside it, well above the minimum of 8.
    QTest::newRow("markers within the first 60000") << kBytesVerificacionSubtitulo - 4 * 20 << "en";
}

// The server ignores Range and sends far more than 60000 bytes.
void TstTrackLanguages::verificacionCuentaSolo60000Bytes()
{
    QFETCH(int, inicio);
    QFETCH(QString, expected);
    const QString url = m_server.url(QStringLiteral("/largo/%1").arg(inicio)).toString();
    QCOMPARE(pruebas::resultado(verificarIdiomaSubtitulo(QStringLiteral("spa"), url)), expected);
}

void TstTrackLanguages::verificacionSinPeticion_data()
{
    QTest::addColumn<QString>("declared");
    QTest::addColumn<QString>("expected");
    QTest::newRow("English") << "en" << "en";
    QTest::newRow("undetermined") << "und" << "und";
    // Looks Spanish but lacks the separator, so it does not count as declared Spanish and comes
    // back as given.
    QTest::newRow("es419") << "es419" << "es419";
}

// A code that does not declare Spanish is trusted without downloading.
void TstTrackLanguages::verificacionSinPeticion()
{
    QFETCH(QString, declared);
    QFETCH(QString, expected);
    // Earlier slots have already raised the counter, so the check is that it does not change, not
    // that it is zero.
    const int antes = m_peticiones;
    const QString url = m_server.url(QStringLiteral("/parcial.srt")).toString();
    QCOMPARE(pruebas::resultado(verificarIdiomaSubtitulo(declared, url)), expected);
    QCOMPARE(m_peticiones.load(), antes);
}

void TstTrackLanguages::verificacionFallosDeRed_data()
{
    QTest::addColumn<QString>("what");
    QTest::newRow("never answers") << "silent";
    QTest::newRow("refused") << "refused";
    QTest::newRow("file URL") << "file";
    QTest::newRow("ftp URL") << "ftp";
    QTest::newRow("not a URL") << "garbage";
    QTest::newRow("empty URL") << "";
}

void TstTrackLanguages::verificacionFallosDeRed()
{
    QFETCH(QString, what);
    // Declared at function level so that it keeps listening until the check at the end has
    // finished.
    QTcpServer silencioso; // accepts connections (kernel backlog) and never answers
    QString url;
    int limite = kLimiteVerificacionSubtituloMs;
    if (what == u"silent") {
        QVERIFY(silencioso.listen(QHostAddress::LocalHost));
        url = QStringLiteral("http://127.0.0.1:%1/x.srt").arg(silencioso.serverPort());
        // This case lasts as long as the limit, so a short one keeps the test quick.
        limite = 100;
    } else if (what == u"refused") {
        // Listening briefly obtains a free port from the system; once closed, nothing listens
        // there and the connection is refused.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        url = QStringLiteral("http://127.0.0.1:%1/x.srt").arg(probe.serverPort());
        probe.close();
    } else if (what == u"file") {
        // The macro must expand to a string literal, because it is joined to the file name at
        // compile time.
        url = QUrl::fromLocalFile(QStringLiteral(VEXTO_SOURCE_DIR "/CMakeLists.txt")).toString();
    } else if (what == u"ftp") {
        url = QStringLiteral("ftp:") + QStringLiteral("//127.0.0.1/x.srt");
    } else if (what == u"garbage") {
        url = QStringLiteral("::not a url::");
    }
    // A failure of any of these kinds is no error for the caller: the result is simply the
    // declared code.
    QCOMPARE(pruebas::resultado(verificarIdiomaSubtitulo(QStringLiteral("spa"), url, limite)), QStringLiteral("spa"));
}

// Rows of a track dialog that would read the same get what tells them apart.
void TstTrackLanguages::detallesDistintivos_data()
{
    QTest::addColumn<QStringList>("etiquetas");
    QTest::addColumn<QStringList>("descripciones");
    QTest::addColumn<QStringList>("detalles");
    // A label that occurs once needs no detail and gets an empty string, even if it has a
    // description such as "Main".
    QTest::newRow("todas distintas") << QStringList{"Inglés", "Español"} << QStringList{"Main", ""}
                                     << QStringList{"", ""};
    // Numbers run within a group of equal labels, so the third "Inglés" is 3 though it stands
    // fourth. The description list may be shorter than the labels.
    QTest::newRow("iguales sin descripción: números") << QStringList{"Inglés", "Español", "Inglés", "Inglés"}
                                                      << QStringList{} << QStringList{"1", "", "2", "3"};
    QTest::newRow("la descripción propia")
        << QStringList{"Audio: Inglés", "Audio: Inglés"} << QStringList{"Commentary", "Stereo"}
        << QStringList{"Commentary", "Stereo"};
    // Descriptions are compared without regard to case or outer spaces, so these two do not tell
    // the rows apart.
    QTest::newRow("descripción repetida: números")
        << QStringList{"Audio: Inglés", "Audio: Inglés"} << QStringList{"English", " english "}
        << QStringList{"1", "2"};
    // The number is the position within the group, counting the described row too, which is why
    // the last one is 3 and not 2.
    QTest::newRow("una con descripción, otra sin ella")
        << QStringList{"Inglés", "Inglés", "Inglés"} << QStringList{"", "SDH", ""} << QStringList{"1", "SDH", "3"};
    QTest::newRow("la descripción que repite la etiqueta no sirve")
        << QStringList{"Inglés", "Inglés"} << QStringList{"inglés", ""} << QStringList{"1", "2"};
}

void TstTrackLanguages::detallesDistintivos()
{
    QFETCH(QStringList, etiquetas);
    QFETCH(QStringList, descripciones);
    QFETCH(QStringList, detalles);
    // The qualifier is needed: inside the class the plain name finds this slot, which hides the
    // function under test.
    QCOMPARE(vexto::detallesDistintivos(etiquetas, descripciones), detalles);
}

// Creates a QCoreApplication, which networking needs for its event loop, without requiring a
// display. The moc include below is needed because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TstTrackLanguages)
#include "tst_track_languages.moc"
