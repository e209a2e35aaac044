// vexto-player's command line: what --help documents is what it reads, and a
// malformed value stops it with a message before anything is opened.
#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

namespace {

// An exitCode of -1 means that the player did not start, ran too long or crashed. The tests expect
// 0 or 2, so such a run cannot pass.
struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

QString playerPath()
{
#ifdef Q_OS_WIN
    // Qt's Windows build puts every program beside the tests.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/vexto-player.exe");
#else
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../tools/player/vexto-player");
#endif
}

// The arguments go to the program as a list, without a shell, so "1 5" and "" each arrive as one
// argument.
Run runPlayer(const QStringList &args)
{
    QProcess p;
    p.start(playerPath(), args);
    if (!p.waitForStarted(10000))
        return {};
    // The second wait lets the killed process end before p is destroyed.
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    // After a crash exitCode() has no meaning.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

} // namespace

class TstPlayerTool : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Stops the run with the path it looked for; otherwise each test would fail with a bare -1.
    void initTestCase()
    {
        QVERIFY2(QFileInfo(playerPath()).isExecutable(),
                 qPrintable(QStringLiteral("build vexto-player first: ") + playerPath()));
    }

    void helpDocumentsTheSeriesForm()
    {
        const Run r = runPlayer({QStringLiteral("--help")});
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.out.contains(QStringLiteral("--series <SEASON,EPISODE>")), qPrintable(r.out));
        QVERIFY2(r.out.contains(QStringLiteral("1,5")), qPrintable(r.out));
    }

    void malformedSeriesIsRefused_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("season only") << "1";
        QTest::newRow("two words") << "1 5";
        QTest::newRow("no episode") << "1,";
        QTest::newRow("no season") << ",5";
        QTest::newRow("three numbers") << "1,5,2";
        // Begins with a dash, but must still be read as the value of --series and not as another
        // option.
        QTest::newRow("negative") << "-1,5";
        QTest::newRow("letters") << "one,five";
        QTest::newRow("fraction") << "1.5,2";
        QTest::newRow("empty") << "";
    }

    // Exit code 2 and the message show that the value was refused, not the address. The message
    // quotes the value as given, so the empty one appears as "".
    void malformedSeriesIsRefused()
    {
        QFETCH(QString, value);
        const Run r = runPlayer({QStringLiteral("--series"), value, QStringLiteral("http://127.0.0.1:9/a.mp4")});
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.contains(QStringLiteral("--series takes SEASON,EPISODE")), qPrintable(r.err));
        QVERIFY2(r.err.contains(QLatin1Char('"') + value + QLatin1Char('"')), qPrintable(r.err));
    }
};

QTEST_GUILESS_MAIN(TstPlayerTool)
#include "tst_player_tool.moc"
