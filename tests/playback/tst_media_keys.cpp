// Media keys pressed in the window and Windows' media commands (WM_APPCOMMAND)
// reaching the player that holds the media session, and only while one holds
// it; on Windows also the display kept awake while any player plays.

#include "media_keys.h"
#include "mpris.h"
#include "screensaver.h"

#include <QKeyEvent>
#include <QObject>
#include <QWindow>
#include <QtTest>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

using namespace vexto;

class TestMediaKeys : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { SesionMediosVexto::instancia()->reiniciar(); }

    void commandsThatDriveAPlayer_data()
    {
        QTest::addColumn<int>("comando");
        QTest::addColumn<int>("tecla");
        QTest::newRow("play/pause") << 14 << int(Qt::Key_MediaTogglePlayPause);
        QTest::newRow("play") << 46 << int(Qt::Key_MediaPlay);
        QTest::newRow("pause") << 47 << int(Qt::Key_MediaPause);
        QTest::newRow("stop") << 13 << int(Qt::Key_MediaStop);
        QTest::newRow("next") << 11 << int(Qt::Key_MediaNext);
        QTest::newRow("previous") << 12 << int(Qt::Key_MediaPrevious);
        // Volume stays the system's; browser and mail commands are not ours.
        QTest::newRow("volume up") << 10 << 0;
        QTest::newRow("mute") << 8 << 0;
        QTest::newRow("browser back") << 1 << 0;
        QTest::newRow("record") << 48 << 0;
        QTest::newRow("out of range") << 600 << 0;
    }

    void commandsThatDriveAPlayer()
    {
        QFETCH(int, comando);
        QFETCH(int, tecla);
        QCOMPARE(teclaMultimediaDesdeComandoWindows(comando), tecla);
    }

    // A media key pressed in the window goes to the player holding the
    // session and to nothing else (on Windows no WM_APPCOMMAND follows a
    // handled press); with no player holding it, the window gets it.
    void aKeyPressReachesThePlayerHoldingTheSession()
    {
        instalarTeclasMultimediaDelTeclado();
        instalarTeclasMultimediaDelTeclado();   // once, whatever the callers
        struct Ventana : QWindow {
            QList<int> teclas;
            void keyPressEvent(QKeyEvent *e) override { teclas << e->key(); }
        } ventana;

        QObject dueno;
        QStringList pedidos;
        SesionMediosVexto::Controles c;
        c.reproducir = [&] { pedidos << QStringLiteral("play"); };
        c.siguiente = [&] { pedidos << QStringLiteral("next"); };
        SesionMediosVexto::instancia()->tomar(&dueno, c, {});

        auto pulsar = [&](int tecla, bool repetida = false) {
            QKeyEvent pulsada(QEvent::KeyPress, tecla, Qt::NoModifier, QString(), repetida);
            QCoreApplication::sendEvent(&ventana, &pulsada);
            QKeyEvent soltada(QEvent::KeyRelease, tecla, Qt::NoModifier);
            QCoreApplication::sendEvent(&ventana, &soltada);
        };
        pulsar(Qt::Key_MediaTogglePlayPause);
        pulsar(Qt::Key_MediaNext);
        pulsar(Qt::Key_MediaNext, true);   // held down: once
        QCOMPARE(pedidos, (QStringList{QStringLiteral("play"), QStringLiteral("next")}));
        QVERIFY(ventana.teclas.isEmpty());
        pulsar(Qt::Key_Space);
        QCOMPARE(ventana.teclas, QList<int>{Qt::Key_Space});

        SesionMediosVexto::instancia()->soltar(&dueno);
        pulsar(Qt::Key_MediaTogglePlayPause);
        QCOMPARE(ventana.teclas, (QList<int>{Qt::Key_Space, Qt::Key_MediaTogglePlayPause}));
        QCOMPARE(pedidos.size(), 2);
    }

#ifdef Q_OS_WIN
    // The command goes through the application's event loop, as Windows
    // delivers it, to the session's owner.
    void aCommandReachesThePlayerHoldingTheSession_data()
    {
        QTest::addColumn<int>("comando");
        QTest::addColumn<int>("dispositivo");
        QTest::addColumn<QString>("pedido");
        // A keyboard's command follows its key press, which already drove the player.
        QTest::newRow("keyboard play/pause") << APPCOMMAND_MEDIA_PLAY_PAUSE << FAPPCOMMAND_KEY << "";
        QTest::newRow("remote next") << APPCOMMAND_MEDIA_NEXTTRACK << FAPPCOMMAND_OEM << "next";
        QTest::newRow("mouse stop") << APPCOMMAND_MEDIA_STOP << FAPPCOMMAND_MOUSE << "stop";
    }

    void aCommandReachesThePlayerHoldingTheSession()
    {
        QFETCH(int, comando);
        QFETCH(int, dispositivo);
        QFETCH(QString, pedido);
        instalarTeclasMultimediaWindows();
        instalarTeclasMultimediaWindows();   // once, whatever the callers

        QObject dueno;
        QStringList pedidos;
        SesionMediosVexto::Controles c;
        c.reproducir = [&] { pedidos << QStringLiteral("play"); };
        c.pausar = [&] { pedidos << QStringLiteral("pause"); };
        c.detener = [&] { pedidos << QStringLiteral("stop"); };
        c.siguiente = [&] { pedidos << QStringLiteral("next"); };
        SesionMediosVexto::instancia()->tomar(&dueno, c, {});

        HWND ventana = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        QVERIFY(ventana);
        QVERIFY(PostMessageW(ventana, WM_APPCOMMAND, WPARAM(ventana), MAKELPARAM(0, comando | dispositivo)));
        const QStringList esperados = pedido.isEmpty() ? QStringList() : QStringList{pedido};
        if (pedido.isEmpty())
            QCoreApplication::processEvents();
        QTRY_COMPARE(pedidos, esperados);

        // Without a player holding the session the command is left to Windows.
        SesionMediosVexto::instancia()->soltar(&dueno);
        QVERIFY(PostMessageW(ventana, WM_APPCOMMAND, WPARAM(ventana), MAKELPARAM(0, comando | dispositivo)));
        QCoreApplication::processEvents();
        QCOMPARE(pedidos, esperados);
        DestroyWindow(ventana);
    }

    // One execution state for the whole program: a player stopping must not
    // let the display sleep under another that still plays.
    void theDisplayStaysAwakeWhileAnyPlayerPlays()
    {
        QCOMPARE(InhibidorSalvapantallas::pedidosActivos(), 0);
        {
            InhibidorSalvapantallas pelicula;
            InhibidorSalvapantallas tv;
            pelicula.setActivo(true);
            pelicula.setActivo(true);
            tv.setActivo(true);
            QCOMPARE(InhibidorSalvapantallas::pedidosActivos(), 2);
            pelicula.setActivo(false);
            QCOMPARE(InhibidorSalvapantallas::pedidosActivos(), 1);
            // tv goes while playing: its request goes with it.
        }
        QCOMPARE(InhibidorSalvapantallas::pedidosActivos(), 0);
    }
#endif
};

QTEST_MAIN(TestMediaKeys)
#include "tst_media_keys.moc"
