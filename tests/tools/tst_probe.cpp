/*
 * Runs vexto-probe as a child process, feeds it text on standard input and compares its exit code,
 * output and error text. The tests go through runProbe(), which returns these three as a Run. They
 * see the program only from outside: translation, the scoring of search results and the judging of
 * a subtitle's language. Exit code 2 stands for wrong usage and 1 for input that cannot be used.
 * The tests share no state, so their order is free once initTestCase() has found the program.
 */
#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

namespace {

// exitCode stays -1 when the program does not start, and is set to -1 after a crash.
struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

QString probePath()
{
#ifdef Q_OS_WIN
    // Qt's Windows build puts every program beside the tests.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/vexto-probe.exe");
#else
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../tools/probe/vexto-probe");
#endif
}

// Without input the program meets the end of its standard input at once.
Run runProbe(const QStringList &args, const QByteArray &input = {})
{
    QProcess p;
    p.start(probePath(), args);
    if (!p.waitForStarted(10000))
        return {};
    p.write(input);
    // Signals the end of input once the written bytes are through. A command that reads to the end
    // would otherwise wait until the time limit.
    p.closeWriteChannel();
    p.waitForFinished(30000);
    // Console text ends its lines with CRLF on Windows; the cases compare the
    // lines (a CR left inside one still shows).
    const auto lines = [](const QByteArray &text) {
        return QString::fromUtf8(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    };
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, lines(p.readAllStandardOutput()),
            lines(p.readAllStandardError())};
}

} // namespace

class TstProbe : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(QFileInfo(probePath()).isExecutable(),
                 qPrintable(QStringLiteral("build vexto-probe first: ") + probePath()));
    }

    // An unknown command, a missing argument and one too many are all answered alike.
    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("no arguments") << QStringList{};
        QTest::newRow("unknown command") << QStringList{QStringLiteral("nope")};
        QTest::newRow("translate without language") << QStringList{QStringLiteral("translate")};
        QTest::newRow("translate with two languages") << QStringList{QStringLiteral("translate"), "en", "de"};
    }

    // The usage text goes to the error stream and the output stays empty, so a caller reading the
    // output never takes it for a result.
    void usageErrors()
    {
        QFETCH(QStringList, args);
        const Run r = runProbe(args);
        QCOMPARE(r.exitCode, 2);
        QVERIFY(r.out.isEmpty());
        QVERIFY(r.err.contains(QStringLiteral("usage: vexto-probe")));
    }

    // Asked for, the help is no error: it goes to the output with exit code 0.
    void helpListsTranslate()
    {
        const Run r = runProbe({QStringLiteral("--help")});
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.out.contains(QStringLiteral("translate <lang>")));
    }

    // One JSON string per input line; CRLF endings and UTF-8 survive (the
    // French colon's no-break space too).
    void translateLines()
    {
        // Five lines go in and five come out, the empty one as "". "EPISODIO 7" keeps its number,
        // and the last line, which has no translation, returns as it was with its quotes escaped.
        const Run r = runProbe({QStringLiteral("translate"), QStringLiteral("fr")},
                               QStringLiteral("INICIO\r\nEPISODIO 7\n\nAudio: Inglés\nTexto \"libre\"\n").toUtf8());
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QStringLiteral(u"\"ACCUEIL\"\n\"ÉPISODE 7\"\n\"\"\n\"Audio\u00A0: Anglais\"\n"
                                       u"\"Texto \\\"libre\\\"\"\n"));
    }

    void translateJsonInput()
    {
        // With --json each input line is a JSON string, so the \n inside the first is part of one
        // text and does not split it. "Inicio " comes back unchanged, its trailing space included.
        const QByteArray in = "\"Tu lista está vacía.\\nAgrega películas o series usando el botón \\\"Mi Lista\\\".\"\n"
                              "\"Inicio \"\n";
        const Run r = runProbe({QStringLiteral("translate"), QStringLiteral("en"), QStringLiteral("--json")}, in);
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QStringLiteral("\"Your list is empty.\\nAdd movies or series using the “My List” button.\"\n"
                                       "\"Inicio \"\n"));

        // Bare INICIO is no JSON string. The exit code is 1, not 2, because the arguments were
        // right, and the message names the line.
        const Run bad = runProbe({QStringLiteral("translate"), QStringLiteral("en"), QStringLiteral("--json")},
                                 "INICIO\n");
        QCOMPARE(bad.exitCode, 1);
        QVERIFY(bad.err.contains(QStringLiteral("line 1")));
    }

    // The scoring as seen from outside: a containment match and a rejected one.
    void top10Score()
    {
        // The second literal needs the delimiter j: the text contains (US)", whose )" would end a
        // plain raw string.
        const Run office = runProbe({QStringLiteral("top10-score")},
                                    R"({"query":"The Office","year":2005,"esSerie":true,)"
                                    R"j("results":[{"name":"The Office (US)","first_air_date":"2005-03-24"}]})j");
        QCOMPARE(office.exitCode, 0);
        QCOMPARE(office.out, QStringLiteral("{\"match\":{\"name\":\"The Office (US)\",\"first_air_date\":\"2005-03-24\"},"
                                            "\"score\":70}\n"));
        // The title contains "Up" and the year agrees, but 25 is not enough for a match. The score
        // is printed all the same, beside a null match.
        const Run up = runProbe({QStringLiteral("top10-score")},
                                R"({"query":"Up","year":2009,"esSerie":false,"results":[{"title":"Up in the Air","release_date":"2009-12-04"}]})");
        QCOMPARE(up.out, QStringLiteral("{\"match\":null,\"score\":25}\n"));
        // An array is valid JSON but not the object the command needs.
        QCOMPARE(runProbe({QStringLiteral("top10-score")}, "[]").exitCode, 1);
    }

    // Only the start of stdin is judged; a missing or extra code is a usage error.
    void subtitleLang()
    {
        const QByteArray english = "1\n00:00:01,000 --> 00:00:02,000\n"
                                   + QByteArray("What are you doing with the car? ").repeated(4) + "\n";
        // Declared Spanish, but the text is English, so the detected language replaces the code.
        QCOMPARE(runProbe({QStringLiteral("subtitle-lang"), QStringLiteral("spa")}, english).out,
                 QStringLiteral("en\n"));
        // When the text agrees, the code comes back exactly as given, region included.
        QCOMPARE(runProbe({QStringLiteral("subtitle-lang"), QStringLiteral("es_ES")},
                          QByteArray("Ahora estoy aquí, señor. ").repeated(8))
                     .out,
                 QStringLiteral("es_ES\n"));
        // The English text that overrides "spa" leaves "pob" as it is.
        QCOMPARE(runProbe({QStringLiteral("subtitle-lang"), QStringLiteral("pob")}, english).out,
                 QStringLiteral("pob\n"));
        // The 60000 line breaks push the English text past the part that is examined, so nothing
        // speaks against the declared code.
        const Run late = runProbe({QStringLiteral("subtitle-lang"), QStringLiteral("spa")},
                                  QByteArray(60000, '\n') + english);
        QCOMPARE(late.exitCode, 0);
        QCOMPARE(late.out, QStringLiteral("spa\n"));

        // One call without a code and one with two. Both get the command's own usage line.
        for (const QStringList &args : {QStringList{QStringLiteral("subtitle-lang")},
                                        QStringList{QStringLiteral("subtitle-lang"), "spa", "en"}}) {
            const Run r = runProbe(args, english);
            QCOMPARE(r.exitCode, 2);
            QVERIFY(r.out.isEmpty());
            QVERIFY(r.err.contains(QStringLiteral("usage: vexto-probe subtitle-lang")));
        }
    }
};

QTEST_GUILESS_MAIN(TstProbe)
#include "tst_probe.moc"
