// Pure logic of the shell: alerts, the back gesture, sidebar selection,
// window placement and the update-gate switch.

#include "alert.h"
#include "back_gesture.h"
#include "clock.h"
#include "language.h"
#include "navigation_state.h"
#include "startup.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using namespace vexto;

// Stands in for the home catalogue: records what the shell asks of it.
class CatalogoFalso : public QObject
{
    Q_OBJECT
public:
    // Both methods append to this one list, so it shows the order of the calls as well as their
    // content.
    QStringList pedidos;
    // The navigation state knows this object only as a QObject and must reach its methods by name,
    // so the names and Q_INVOKABLE have to stay.
    Q_INVOKABLE void mostrarInicio() { pedidos << QStringLiteral("inicio"); }
    Q_INVOKABLE void mostrarSeccion(const QVariant &s) { pedidos << s.toString(); }
};

// Checks each piece of logic directly, without a window. Time passes only when a test advances the
// clock, so limits can be checked to the millisecond.
class TstShellLogic : public QObject
{
    Q_OBJECT
    VirtualClock *m_clock = nullptr;

private slots:
    void init()
    {
        m_clock = new VirtualClock();
        Clock::setInstance(m_clock);
        // The alert test needs a language other than Spanish, in which the messages are written,
        // to see a translation.
        IdiomaVexto::establecer(QStringLiteral("en"));
    }
    void cleanup()
    {
        // The alert is a single shared object timed by the clock, so it is hidden while that clock
        // still exists. Uninstalling before deleting keeps the global pointer valid.
        AlertaVexto::instance()->ocultar();
        Clock::setInstance(nullptr);
        delete m_clock;
    }

    // The caller passes only a Spanish message; the kind is worked out from its words, whatever
    // their case, and falls back to "informacion". The headings expected here are Spanish although
    // the language is English.
    void alertKind_data()
    {
        QTest::addColumn<QString>("mensaje");
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("encabezado");
        QTest::newRow("added") << "Añadido a Mi Lista" << "exito" << "Listo";
        QTest::newRow("could not save") << "No se pudo guardar el perfil." << "error" << "Atención";
        QTest::newRow("source added") << "Fuente añadida" << "exito" << "Listo";
        QTest::newRow("cache cleared") << "Caché eliminada correctamente." << "exito" << "Listo";
        QTest::newRow("no keyword") << "Buscando una fuente compatible..." << "informacion" << "Información";
        QTest::newRow("error wins over success") << "No se pudo eliminar la fuente. Inténtalo nuevamente." << "error" << "Atención";
        QTest::newRow("upper case") << "ACCESO DENEGADO" << "error" << "Atención";
        QTest::newRow("incorrect") << "Correo o contraseña incorrectos." << "error" << "Atención";
    }
    void alertKind()
    {
        QFETCH(QString, mensaje);
        QFETCH(QString, tipo);
        QFETCH(QString, encabezado);
        AlertaVexto::mostrarAlertaVexto(mensaje);
        auto *a = AlertaVexto::instance();
        QCOMPARE(a->tipo(), tipo);
        QCOMPARE(a->encabezado(), encabezado);
        QVERIFY(a->visible());
    }

    void alertTranslatesAndReplaces()
    {
        auto *a = AlertaVexto::instance();
        AlertaVexto::mostrarAlertaVexto(QStringLiteral("Añadido a Mi Lista"));
        QVERIFY(a->texto() != QLatin1String("Añadido a Mi Lista"));   // shown in English
        // The first alert would end at 3200 ms. The second appears at 3000, so it must last until
        // 6200: still visible at 6000 and 6199, gone at 6200. A timer left over from the first
        // would hide it 3000 ms too early.
        m_clock->advance(3000);
        AlertaVexto::mostrarAlertaVexto(QStringLiteral("Eliminado de Mi Lista"));
        const QString segundo = a->texto();
        // The first alert's time is over, but the second one keeps its full 3.2 s.
        m_clock->advance(3000);
        QVERIFY(a->visible());
        QCOMPARE(a->texto(), segundo);
        m_clock->advance(199);
        QVERIFY(a->visible());
        m_clock->advance(1);
        QVERIFY(!a->visible());
    }

    // A touch must start within 88 px of the left edge or 24 % of the width, whichever is less. At
    // 1366 px the share is about 328, so 88 rules; at 300 px it is 72, so a start at 73 fails.
    void backGesture_data()
    {
        QTest::addColumn<double>("ancho");
        QTest::addColumn<double>("x0");
        QTest::addColumn<double>("dx");
        QTest::addColumn<double>("dy");
        QTest::addColumn<bool>("vuelve");
        QTest::newRow("edge, flat drag") << 1366.0 << 10.0 << 60.0 << 10.0 << true;
        // Also the shortest drag that counts: 48 px passes here, while 47 fails in "too short".
        QTest::newRow("at 88 px") << 1366.0 << 88.0 << 48.0 << 0.0 << true;
        QTest::newRow("beyond 88 px") << 1366.0 << 89.0 << 100.0 << 0.0 << false;
        QTest::newRow("narrow window: 24 %") << 300.0 << 72.0 << 60.0 << 0.0 << true;
        QTest::newRow("narrow window: past 24 %") << 300.0 << 73.0 << 60.0 << 0.0 << false;
        QTest::newRow("too short") << 1366.0 << 10.0 << 47.0 << 0.0 << false;
        // 56 px is long enough, so only the slope can reject this row: 50 px down is too much for
        // it, while 10 px down for 60 across passes.
        QTest::newRow("too steep") << 1366.0 << 10.0 << 56.0 << 50.0 << false;
        // The start at 80 px lies inside the edge zone, so only the direction rejects it.
        QTest::newRow("leftwards") << 1366.0 << 80.0 << -60.0 << 0.0 << false;
    }
    void backGesture()
    {
        QFETCH(double, ancho);
        QFETCH(double, x0);
        QFETCH(double, dx);
        QFETCH(double, dy);
        QFETCH(bool, vuelve);
        VextoLeftEdgeBackGesture g;
        g.pointerDown(1, x0, 300, ancho);
        QCOMPARE(g.pointerMove(1, x0 + dx, 300 + dy), vuelve);
    }

    void backGestureFiresOncePerTouch()
    {
        VextoLeftEdgeBackGesture g;
        g.pointerDown(7, 5, 100, 1366);
        // Pointer 8 was never pressed. Its move must not fire, nor use up the gesture that pointer
        // 7 has started.
        QVERIFY(!g.pointerMove(8, 200, 100));   // another pointer
        // From 5 to 60 is 55 px with no vertical travel, enough to fire. The longer move that
        // follows stays silent because this touch has already fired.
        QVERIFY(g.pointerMove(7, 60, 100));
        QVERIFY(!g.pointerMove(7, 200, 100));
        g.pointerUp(7);
        QVERIFY(!g.pointerMove(7, 300, 100));   // no start remembered after release
        // A new press arms the gesture again, even for the same pointer id.
        g.pointerDown(7, 5, 100, 1366);
        QVERIFY(g.pointerMove(7, 60, 100));
    }

    void sidebarSelection()
    {
        MainNavigationState estado;
        CatalogoFalso catalogo;
        QSignalSpy pops(&estado, &MainNavigationState::popContentToRoot);
        estado.setCatalogo(&catalogo);

        estado.seleccionarDesktop(QStringLiteral("SEARCH"), 2);
        QCOMPARE(estado.tabIndex(), 2);
        QCOMPARE(estado.selectedLabel(), QStringLiteral("SEARCH"));
        // Without an index the selection goes to tab 0, where the catalogue sections live.
        estado.seleccionarDesktop(QStringLiteral("MY LIST"));
        QCOMPARE(estado.tabIndex(), 0);
        estado.seleccionarDesktop(QStringLiteral("MOVIES"));
        estado.seleccionarDesktop(QStringLiteral("SERIES"));
        estado.seleccionarDesktop(QStringLiteral("HOME"));
        // Choosing the entry already selected is not ignored: it asks for the home view and emits
        // the signal again.
        estado.seleccionarDesktop(QStringLiteral("HOME"));   // again: closes pages, back to the home view
        QCOMPARE(catalogo.pedidos, (QStringList{"MI LISTA", "PELÍCULAS", "SERIES", "inicio", "inicio"}));
        // Six selections give six signals but only five catalogue requests, because SEARCH asks
        // nothing of the catalogue.
        QCOMPARE(pops.count(), 6);
        // A label it does not know falls back to the films section.
        QCOMPARE(MainNavigationState::seccionDeEtiqueta(QStringLiteral("OTRA")), QStringLiteral("PELÍCULAS"));
    }

    void sidebarWaitsForCatalogue()
    {
        MainNavigationState estado;
        // With no catalogue yet, the tab changes at once and the section request is held back.
        estado.seleccionarDesktop(QStringLiteral("SERIES"));
        QCOMPARE(estado.tabIndex(), 0);
        CatalogoFalso catalogo;
        m_clock->advance(16);
        estado.setCatalogo(&catalogo);
        // Delivered during setCatalogo itself, without any further time on the clock.
        QCOMPARE(catalogo.pedidos, QStringList{QStringLiteral("SERIES")});
        // The held request is used up by its delivery; more time must not send it again.
        m_clock->advance(1000);
        QCOMPARE(catalogo.pedidos.size(), 1);
    }

    // Choosing another tab before the catalogue exists drops the wait: the
    // user is never pulled back to the catalogue's tab.
    void otherTabCancelsTheWait()
    {
        MainNavigationState estado;
        estado.seleccionarDesktop(QStringLiteral("MOVIES"));
        estado.seleccionarDesktop(QStringLiteral("SEARCH"), 2);
        CatalogoFalso catalogo;
        // Time passes both before and after the catalogue arrives, so a wait left running would
        // show up in either phase.
        m_clock->advance(1000);
        estado.setCatalogo(&catalogo);
        m_clock->advance(1000);
        QCOMPARE(estado.tabIndex(), 2);
        QCOMPARE(estado.selectedLabel(), QStringLiteral("SEARCH"));
        QVERIFY(catalogo.pedidos.isEmpty());
    }

    void collapsedBelow1120()
    {
        // The limit is exclusive: 1119 collapses, 1120 does not.
        QVERIFY(MainNavigationState::colapsado(1119));
        QVERIFY(!MainNavigationState::colapsado(1120));
    }

    void updateGate_data()
    {
        // Of these values only "store" turns the gate off, after trimming and ignoring case. An
        // empty channel leaves it on.
        QTest::addColumn<QString>("canal");
        QTest::addColumn<bool>("gate");
        QTest::newRow("direct") << "direct" << true;
        QTest::newRow("store") << "store" << false;
        QTest::newRow("store, blanks and capitals") << "  Store " << false;
        QTest::newRow("empty") << "" << true;
    }
    void updateGate()
    {
        QFETCH(QString, canal);
        QFETCH(bool, gate);
        QCOMPARE(usarUpdateGate(canal), gate);
    }

    void windowPlacement_data()
    {
        QTest::addColumn<QPoint>("puntero");
        QTest::addColumn<QPoint>("esperada");
        // Display 0 (primary): 1920×1080 with a 40 px bar at the top; display 1 to its right.
        QTest::newRow("pointer on primary") << QPoint(100, 100) << QPoint(277, 150);
        // x is 1920 + (2660 - 1366) / 2 = 2567 and y is (1440 - 820) / 2 = 310. This display has
        // no usable area set, so its full rectangle is used.
        QTest::newRow("pointer on second") << QPoint(2500, 500) << QPoint(1920 + 647, 310);
        // A pointer outside both displays falls back to the primary one, with the same result as
        // the first row: x is (1920 - 1366) / 2 = 277, y is 40 + (1040 - 820) / 2 = 150.
        QTest::newRow("pointer nowhere: primary") << QPoint(-500, -500) << QPoint(277, 150);
    }
    void windowPlacement()
    {
        QFETCH(QPoint, puntero);
        QFETCH(QPoint, esperada);
        // The first rectangle is the usable area and the second the whole display; an empty first
        // one means the second counts.
        const QList<Pantalla> pantallas{
            {QRect(0, 40, 1920, 1040), QRect(0, 0, 1920, 1080)},
            {QRect(), QRect(1920, 0, 2660, 1440)},
        };
        QCOMPARE(posicionCentrada(pantallas, 0, puntero, QSize(1366, 820)), esperada);
    }

    void singleInstance()
    {
        // A free port stands in for the program's fixed one.
        QTcpServer probe;
        // Port 0 lets the system choose a free one. The probe is closed before the first instance
        // needs to listen on that port.
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const quint16 puerto = probe.serverPort();
        probe.close();

        InstanciaUnica primera(puerto);
        QVERIFY(primera.asegurarInstanciaUnicaVextoWindows());
        QSignalSpy activaciones(&primera, &InstanciaUnica::activacionSolicitada);

        InstanciaUnica segunda(puerto);
        // Finding the port taken makes this the second instance, and its connection is what
        // signals the first.
        QVERIFY(!segunda.asegurarInstanciaUnicaVextoWindows());
        // Both objects live in this process, so the first can only notice the connection while
        // QTRY runs the event loop.
        QTRY_COMPARE(activaciones.count(), 1);

        // Any connection counts, even one that sends nothing or other bytes.
        QTcpSocket silenciosa;
        silenciosa.connectToHost(QHostAddress::LocalHost, puerto);
        QVERIFY(silenciosa.waitForConnected(2000));
        QTRY_COMPARE(activaciones.count(), 2);
        QTcpSocket otra;
        otra.connectToHost(QHostAddress::LocalHost, puerto);
        QVERIFY(otra.waitForConnected(2000));
        otra.write("hola");
        QTRY_COMPARE(activaciones.count(), 3);
    }

    void portHeldByAnotherProgram()
    {
        QTcpServer ajeno;
        QVERIFY(ajeno.listen(QHostAddress::LocalHost, 0));
        InstanciaUnica instancia(ajeno.serverPort());
        // The holder never accepts or answers, yet the result is false: a taken port alone means
        // "not the first", whoever holds it.
        QVERIFY(!instancia.asegurarInstanciaUnicaVextoWindows());
    }
};

QTEST_MAIN(TstShellLogic)
#include "tst_shell_logic.moc"
