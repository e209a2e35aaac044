// The program itself: it starts, plays the intro, routes away from the splash,
// and a second start only brings the first window forward.

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

class TstApp : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;

    QProcessEnvironment entorno() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // A private data and cache directory: nothing of the developer's own installation is touched.
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), m_home.filePath(QStringLiteral("cache")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return env;
    }
    static QString programa()
    {
#ifdef Q_OS_WIN
        // The Windows build puts the program beside the tests.
        return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("vexto-dazir.exe"));
#else
        return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../vexto-dazir"));
#endif
    }
    static bool esperarLinea(QProcess &p, QByteArray &salida, const QByteArray &linea, int ms)
    {
        QElapsedTimer t;
        t.start();
        while (!salida.contains(linea) && t.elapsed() < ms && p.state() == QProcess::Running) {
            p.waitForReadyRead(100);
            salida += p.readAllStandardError();
        }
        return salida.contains(linea);
    }

private slots:
    void initTestCase()
    {
        QTcpSocket s;
        // A listener here would make the program under test behave as a second start. The port is
        // shared by the whole machine, so private folders do not help, and skipping here skips
        // every test in the class.
        s.connectToHost(QStringLiteral("127.0.0.1"), 46371);
        if (s.waitForConnected(300))
            QSKIP("another instance of the program is running on this machine");
    }

    void startsRoutesAndStaysSingle()
    {
#ifdef Q_OS_WIN
        QSKIP("on Windows the program keeps its data in the user's AppData folders, which no environment "
              "variable moves: it would sign in and write there, in the user's own data");
#endif
        QProcess primera;
        primera.setProcessEnvironment(entorno());
        primera.start(programa(), {});
        QVERIFY2(primera.waitForStarted(10000), qPrintable(primera.errorString()));
        QByteArray salida;
        QVERIFY2(esperarLinea(primera, salida, "[VEXTO SPLASH] init", 20000), salida.constData());
        QVERIFY(salida.contains("channel=direct | updateGate=true"));
        // The intro plays to its end (or the watchdog fires) and the splash routes away, once.
        QVERIFY2(esperarLinea(primera, salida, "[VEXTO BOOT] inicialización secundaria después del login", 30000),
                 salida.constData());
        QVERIFY2(esperarLinea(primera, salida, "[VEXTO BOOT] libmpv listo", 5000), salida.constData());
        // The active profile's data is loaded in the background, each loader on its own guard.
        for (const char *linea : {"[VEXTO BOOT] Perfil OK", "[VEXTO BOOT] Historial OK", "[VEXTO BOOT] Mi Lista OK",
                                  "[VEXTO BOOT] Preferencias de reproducción OK", "[VEXTO BOOT] Preferencias OK"})
            QVERIFY2(esperarLinea(primera, salida, linea, 5000), salida.constData());

        QProcess segunda;
        segunda.setProcessEnvironment(entorno());
        segunda.start(programa(), {});
        QVERIFY(segunda.waitForFinished(20000));
        QCOMPARE(segunda.exitCode(), 0);
        QVERIFY(segunda.readAllStandardError().contains("[VEXTO WINDOWS] instancia existente reactivada"));
        QCOMPARE(primera.state(), QProcess::Running);

        // The data and cache folders are for this user alone.
        for (const char *carpeta : {"data/vexto-dazir", "cache/vexto-dazir"}) {
            struct stat st {};
            QCOMPARE(::stat(QFile::encodeName(m_home.filePath(QLatin1String(carpeta))).constData(), &st), 0);
            QCOMPARE(int(st.st_mode & 0777), 0700);
        }

        primera.kill();
        primera.waitForFinished(5000);
        salida += primera.readAllStandardError();
        QCOMPARE(salida.count("inicialización secundaria"), 1);
    }

    // A second start leaves the data of the running instance where they are,
    // also the nested folder of an earlier version that may still be running
    // from it (here the test holds the single-instance port in its place).
    void secondStartLeavesTheDataAlone()
    {
        QTcpServer enMarcha;
        if (!enMarcha.listen(QHostAddress(QStringLiteral("127.0.0.1")), 46371))
            QSKIP("the single-instance port is taken on this machine");
        QTemporaryDir home;
        const QString data = home.filePath(QStringLiteral("data"));
        const QString anterior = data + QStringLiteral("/Vexto Dazir/Vexto Dazir");
        QVERIFY(QDir().mkpath(anterior));
        QFile marca(anterior + QStringLiteral("/kept.txt"));
        QVERIFY(marca.open(QIODevice::WriteOnly));
        marca.close();

        QProcessEnvironment env = entorno();
        env.insert(QStringLiteral("XDG_DATA_HOME"), data);
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
        QProcess segunda;
        segunda.setProcessEnvironment(env);
        segunda.start(programa(), {});
        QVERIFY2(segunda.waitForStarted(10000), qPrintable(segunda.errorString()));
        QTRY_VERIFY_WITH_TIMEOUT(segunda.state() == QProcess::NotRunning, 20000);
        QCOMPARE(segunda.exitCode(), 0);
        QVERIFY(segunda.readAllStandardError().contains("[VEXTO WINDOWS] instancia existente reactivada"));
        QVERIFY(QFile::exists(anterior + QStringLiteral("/kept.txt")));
        QVERIFY(!QFile::exists(data + QStringLiteral("/vexto-dazir")));
    }

    // On a real display: the title the system shows is exactly "Vexto Dazir",
    // and the data live in one "vexto-dazir" folder, an earlier version's
    // nested folder carried over with what it held.
    void windowTitleAndDataFolder()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY") || QStandardPaths::findExecutable(QStringLiteral("xwininfo")).isEmpty())
            QSKIP("needs an X display and xwininfo");
        QTemporaryDir home;
        const QString data = home.filePath(QStringLiteral("data"));
        QVERIFY(QDir().mkpath(data + QStringLiteral("/Vexto Dazir/Vexto Dazir")));
        QFile marca(data + QStringLiteral("/Vexto Dazir/Vexto Dazir/kept.txt"));
        QVERIFY(marca.open(QIODevice::WriteOnly));
        marca.write("kept");
        marca.close();

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), data);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        QProcess programa;
        programa.setProcessEnvironment(env);
        programa.start(TstApp::programa(), {});
        QVERIFY2(programa.waitForStarted(10000), qPrintable(programa.errorString()));
        QByteArray salida;
        QVERIFY2(esperarLinea(programa, salida, "[VEXTO SPLASH] init", 20000), salida.constData());

        QByteArray arbol;
        QElapsedTimer t;
        t.start();
        while (!arbol.contains("\"Vexto Dazir\"") && t.elapsed() < 10000) {
            QProcess xwininfo;
            xwininfo.start(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")});
            xwininfo.waitForFinished(5000);
            arbol = xwininfo.readAllStandardOutput();
        }
        programa.kill();
        programa.waitForFinished(5000);
        QVERIFY2(arbol.contains("\"Vexto Dazir\": (\"vexto-dazir\""), arbol.constData());
        QVERIFY(!arbol.contains("VEXTO DAZIR"));

        QVERIFY(QFile::exists(data + QStringLiteral("/vexto-dazir/kept.txt")));
        QVERIFY(!QFile::exists(data + QStringLiteral("/Vexto Dazir")));
        // The folder carried over is narrowed to this user like a new one.
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(data + QStringLiteral("/vexto-dazir")).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0700);
    }
};

// Needs no GUI application of its own, as the windows belong to the child process;
// applicationDirPath still needs the core one.
QTEST_GUILESS_MAIN(TstApp)
#include "tst_app.moc"
