// The program itself: it starts, plays the intro, routes away from the splash,
// and a second start only brings the first window forward.

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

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
        return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../vexto-dazir"));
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
        s.connectToHost(QStringLiteral("127.0.0.1"), 46371);
        if (s.waitForConnected(300))
            QSKIP("another instance of the program is running on this machine");
    }

    void startsRoutesAndStaysSingle()
    {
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

        primera.kill();
        primera.waitForFinished(5000);
        salida += primera.readAllStandardError();
        QCOMPARE(salida.count("inicialización secundaria"), 1);
    }
};

QTEST_GUILESS_MAIN(TstApp)
#include "tst_app.moc"
