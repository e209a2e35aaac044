// The search tab as a user drives it, in a window against the service
// double's TMDB: the rows, typing, the keyboard, clearing and a language
// change. The debounce runs on a virtual clock.
#include "clock.h"
#include "demo_server.h"
#include "image_cache.h"
#include "language.h"
#include "search_screen_state.h"
#include "settings.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

// Types, clicks and moves through the search screen in a real window, then checks three sides of
// it: the QML items, the state object behind them and the request log of a local TMDB double. The
// server is started once for the whole run, while each test gets a fresh virtual clock and view
// and begins when the discovery rows have loaded. Two kinds of time run side by side: the debounce
// moves only when a test advances the clock, whereas network replies and window events arrive in
// real time and are waited for with the QTRY macros.
Q_IMPORT_QML_PLUGIN(Vexto_CorePlugin)
Q_IMPORT_QML_PLUGIN(Vexto_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Vexto_ProfilesPlugin)
Q_IMPORT_QML_PLUGIN(Vexto_SourcesPlugin)
Q_IMPORT_QML_PLUGIN(Vexto_CatalogPlugin)
Q_IMPORT_QML_PLUGIN(Vexto_SearchPlugin)

using namespace vexto;

class SearchTabTest : public QObject
{
    Q_OBJECT

    demo::DemoServer m_server{demo::Options{.freePorts = true, .makeMedia = false}};
    // Members are destroyed in reverse order, so the view goes before the clock, and the clock
    // before the server.
    std::unique_ptr<VirtualClock> m_reloj;
    std::unique_ptr<QQuickView> m_vista;
    // Not owned here: it is read from the root item's "estado" property and fetched again by
    // init() for each new view.
    SearchScreenState *m_estado = nullptr;

    QQuickItem *raiz() const { return m_vista->rootObject(); }
    // Searches the whole item tree by objectName and gives null when nothing matches, so the names
    // used in the tests must stay equal to those in the QML.
    QQuickItem *hallar(const char *nombre) const { return raiz()->findChild<QQuickItem *>(QLatin1String(nombre)); }
    QQuickItem *campo() const
    {
        // The named item is only the box around the input. Its "campo" property holds the inner
        // item that takes the keyboard, and focus has to be compared with that one.
        return qvariant_cast<QQuickItem *>(hallar("campoBusqueda")->property("campo"));
    }
    QQuickItem *foco() const { return m_vista->activeFocusItem(); }

    // The search requests the double's TMDB received, as sent.
    QStringList busquedasEnviadas()
    {
        const std::string base = m_server.tmdbApiBase();
        // Dropping the last two characters of the API base leaves the server's root, where the
        // double's control path lives.
        httplib::Client c(base.substr(0, base.size() - 2));
        auto r = c.Get("/__demo/tmdb");
        QStringList salida;
        if (!r)
            return salida;
        const auto cuerpo = nlohmann::ordered_json::parse(r->body);
        for (const auto &t : cuerpo["log"]) {
            const QString s = QString::fromStdString(t.get<std::string>());
            // Requests for the discovery rows go to the same double, so only the search path may
            // count towards the totals the tests compare.
            if (s.startsWith(QLatin1String("/3/search/multi")))
                salida << s;
        }
        return salida;
    }

    void escribir(const QString &texto)
    {
        // Key events go to the window and so reach whichever item has the focus, which lets a test
        // prove where the keyboard is. Only Latin-1 characters can be sent this way.
        for (const QChar c : texto)
            QTest::keyClick(m_vista.get(), c.toLatin1());
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The double picks free ports, so its two addresses are read only after it has started.
        QVERIFY2(m_server.start(), m_server.errorString().c_str());
        Settings::reset();
        Settings::current().tmdbApiBase = QString::fromStdString(m_server.tmdbApiBase());
        Settings::current().tmdbImageBase = QString::fromStdString(m_server.tmdbImageBase());
    }

    void init()
    {
        const std::string base = m_server.tmdbApiBase();
        httplib::Client c(base.substr(0, base.size() - 2));
        // Empties what the previous test left in the double. The tests compare exact request
        // totals, such as 0, 1 or 2, and rely on starting from nothing.
        QVERIFY(c.Post("/__demo/tmdb", R"({"reset": true})", "application/json"));
        // The language is global and one test leaves it at English, so it is set again before the
        // view is built.
        IdiomaVexto::establecer(QStringLiteral("es"));
        m_reloj = std::make_unique<VirtualClock>();
        // Installed before the QML loads, so that the screen finds the virtual clock from its
        // first moment.
        Clock::setInstance(m_reloj.get());
        m_vista = std::make_unique<QQuickView>();
        m_vista->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        // The engine takes ownership of the provider, hence the bare new.
        m_vista->engine()->addImageProvider(QStringLiteral("remote"), new RemoteImageProvider());
        m_vista->setResizeMode(QQuickView::SizeRootObjectToView);
        m_vista->resize(1200, 800);
        m_vista->setSource(QUrl(QStringLiteral("qrc:/qt/qml/Vexto/Search/SearchScreenTab.qml")));
        QCOMPARE(m_vista->status(), QQuickView::Ready);
        m_vista->show();
        m_vista->requestActivate();
        // No item has active focus until the window is active, and both the key events and foco()
        // depend on it.
        QVERIFY(QTest::qWaitForWindowActive(m_vista.get()));
        m_estado = qobject_cast<SearchScreenState *>(raiz()->property("estado").value<QObject *>());
        QVERIFY(m_estado);
        // The ten seconds are real time: the rows come over the network, which the virtual clock
        // does not drive.
        QTRY_VERIFY_WITH_TIMEOUT(!m_estado->cargandoDescubrimiento(), 10000);
    }

    void cleanup()
    {
        // The view goes first, while the clock it was built with still exists. The global pointer
        // is then cleared before the clock is freed, so it never points at a dead object.
        m_vista.reset();
        Clock::setInstance(nullptr);
        m_reloj.reset();
    }

    void cleanupTestCase()
    {
        IdiomaVexto::establecer(QStringLiteral("en"));
        Settings::reset();
    }

    // The double mixes people, adult titles, repeats and text ids into its
    // lists: none of them reaches a row.
    void rowsShowOnlyUsableTitles()
    {
        QCOMPARE(m_estado->errorDescubrimiento(), QString());
        for (const char *fila : {"filaHoy", "filaSemana", "filaPopulares"}) {
            QVERIFY2(hallar(fila)->isVisible(), fila);
        }
        for (ModeloTarjetasBusqueda *m : {m_estado->tendenciasHoy(), m_estado->tendenciasSemana(), m_estado->populares()}) {
            // What survives of the first page, at most 20.
            QVERIFY(m->rowCount() >= 10 && m->rowCount() <= 20);
            // A new set for each row: a title may not repeat within one row, but may appear in
            // several. The key joins type and id because TMDB numbers films and series separately,
            // so movie 5 and tv 5 are two titles.
            QSet<QString> claves;
            for (const Json &r : m->registros()) {
                QVERIFY(r["id"].is_number());
                QVERIFY(r["adult"] != true);
                QVERIFY(r["media_type"] == "movie" || r["media_type"] == "tv");
                QVERIFY(!claves.contains(json::textOfMember(r, "media_type") + json::textOfMember(r, "id")));
                claves << json::textOfMember(r, "media_type") + json::textOfMember(r, "id");
            }
        }
    }

    void typingShowsResultsAndTheKeyboardMovesThroughThem()
    {
        QTRY_COMPARE(foco(), campo());  // the field has the keyboard when the tab opens
        escribir(QStringLiteral("faro"));
        // The state already counts as searching while the debounce is pending, before any request
        // is sent.
        QVERIFY(m_estado->buscando());
        // One millisecond short of the 350 ms debounce. The real wait that follows gives a request
        // sent too early the time to show up in the log.
        m_reloj->advance(349);
        QTest::qWait(30);
        QCOMPARE(busquedasEnviadas().size(), 0);
        m_reloj->advance(1);
        QTRY_VERIFY(!m_estado->buscando());
        // Four letters with no clock time between them end in a single request.
        QCOMPARE(busquedasEnviadas().size(), 1);
        // The ampersands on both sides pin the whole value, so a partial word or a longer one
        // would not match.
        QVERIFY(busquedasEnviadas().constFirst().contains(QLatin1String("&query=faro&")));
        QQuickItem *rejilla = hallar("rejillaResultados");
        QTRY_VERIFY(rejilla->isVisible() && rejilla->property("count").toInt() > 0);

        // Down into the grid, Right to the next card, Up back to the field.
        QTest::keyClick(m_vista.get(), Qt::Key_Down);
        // The focus lands on a card inside the grid, not on the grid itself, hence the ancestor
        // check.
        QTRY_VERIFY(rejilla->isAncestorOf(foco()));
        QCOMPARE(rejilla->property("currentIndex").toInt(), 0);
        // With a single result there is no card to the right, so this step is left out.
        if (rejilla->property("count").toInt() > 1) {
            QTest::keyClick(m_vista.get(), Qt::Key_Right);
            QCOMPARE(rejilla->property("currentIndex").toInt(), 1);
        }
        QTest::keyClick(m_vista.get(), Qt::Key_Up);
        QCOMPARE(foco(), campo());

        // Escape clears the field first, then leaves it.
        QTest::keyClick(m_vista.get(), Qt::Key_Escape);
        QCOMPARE(campo()->property("text").toString(), QString());
        QCOMPARE(m_estado->consulta(), QString());
        QCOMPARE(foco(), campo());
        QTest::keyClick(m_vista.get(), Qt::Key_Escape);
        QVERIFY(foco() != campo());
        // Well past the 350 ms, and the total stays at 1: clearing the field sends no search of
        // its own.
        m_reloj->advance(1000);
        QTest::qWait(30);
        QCOMPARE(busquedasEnviadas().size(), 1);
    }

    void enterSearchesAtOnceAndOpensTheFocusedCard()
    {
        QTRY_COMPARE(foco(), campo());
        escribir(QStringLiteral("polar"));
        QTest::keyClick(m_vista.get(), Qt::Key_Return);
        QTRY_VERIFY(!m_estado->buscando());  // no time passed on the clock
        QCOMPARE(busquedasEnviadas().size(), 1);
        QVERIFY(m_estado->resultados()->rowCount() > 0);

        QSignalSpy abiertos(m_estado, &SearchScreenState::detalleSolicitado);
        QTest::keyClick(m_vista.get(), Qt::Key_Down);
        QTest::keyClick(m_vista.get(), Qt::Key_Return);
        QCOMPARE(abiertos.size(), 1);
        // Down enters the grid at its first card, so the map sent with the signal must carry the
        // id of record 0.
        QCOMPARE(abiertos[0][0].toMap().value(QStringLiteral("id")), m_estado->resultados()->registro(0).value(QStringLiteral("id")));
    }

    // The × clears the field and leaves the keyboard in it, also when it
    // was clicked while the keyboard was elsewhere.
    void clearButtonKeepsTheKeyboardInTheField()
    {
        QTRY_COMPARE(foco(), campo());
        auto *limpiar = hallar("campoBusqueda")->findChild<QQuickItem *>(QStringLiteral("botonLimpiar"));
        QVERIFY(limpiar);
        // The second pass depends on the first one ending with the field empty and focused. Only
        // that pass lets the debounce run out, because it needs result cards to move the keyboard
        // to.
        for (bool fuera : {false, true}) {
            escribir(QStringLiteral("faro"));
            QTRY_VERIFY(limpiar->isVisible());
            if (fuera) {
                m_reloj->advance(350);
                QTRY_VERIFY(!m_estado->buscando() && m_estado->resultados()->rowCount() > 0);
                QTest::keyClick(m_vista.get(), Qt::Key_Down);   // into the results
                QTRY_VERIFY(foco() != campo());
            }
            // The click needs window coordinates, so the button's centre is mapped from its own
            // space to the scene.
            QTest::mouseClick(m_vista.get(), Qt::LeftButton, {},
                              limpiar->mapToScene(QPointF(limpiar->width() / 2, limpiar->height() / 2)).toPoint());
            QCOMPARE(campo()->property("text").toString(), QString());
            QCOMPARE(m_estado->consulta(), QString());
            QCOMPARE(foco(), campo());
            // A typed letter shows that keys really arrive in the field. Backspace then removes
            // it, or the next pass would type "faro" after the "x".
            escribir(QStringLiteral("x"));
            QCOMPARE(campo()->property("text").toString(), QStringLiteral("x"));
            QTest::keyClick(m_vista.get(), Qt::Key_Backspace);
        }
    }

    void rowsTakeTheKeyboardWhenTheFieldIsEmpty()
    {
        QTRY_COMPARE(foco(), campo());
        QTest::keyClick(m_vista.get(), Qt::Key_Down);
        QQuickItem *hoy = hallar("filaHoy");
        QVERIFY(foco() && hoy->isAncestorOf(foco()));
        QTest::keyClick(m_vista.get(), Qt::Key_Right);
        // Right leads to index 1, which also shows that Down had entered the row at its first
        // card.
        QCOMPARE(qvariant_cast<QQuickItem *>(hoy->property("lista"))->property("currentIndex").toInt(), 1);
        QTest::keyClick(m_vista.get(), Qt::Key_Down);
        QVERIFY(hallar("filaSemana")->isAncestorOf(foco()));
        QTest::keyClick(m_vista.get(), Qt::Key_Up);
        QTest::keyClick(m_vista.get(), Qt::Key_Up);
        QCOMPARE(foco(), campo());
    }

    void languageChangeReloadsRowsAndSearchesAgain()
    {
        QTRY_COMPARE(foco(), campo());
        escribir(QStringLiteral("faro"));
        m_reloj->advance(350);
        QTRY_VERIFY(!m_estado->buscando());
        const QString tituloEs = m_estado->resultados()->registro(0).value(QStringLiteral("title")).toString();

        IdiomaVexto::establecer(QStringLiteral("en"));
        // The clock has not moved since the language change, so the repeated search does not wait
        // for the debounce.
        QTRY_VERIFY(busquedasEnviadas().size() == 2);
        QVERIFY(busquedasEnviadas().last().contains(QLatin1String("language=en-US")));
        QTRY_VERIFY(!m_estado->cargandoDescubrimiento());
        // The old results can stay until the new reply arrives, so the test waits for the first
        // title to differ from the Spanish one.
        QTRY_VERIFY(m_estado->resultados()->registro(0).value(QStringLiteral("title")).toString() != tituloEs);
        // The same view is still open, so these texts must follow the language without the screen
        // being loaded again.
        QCOMPARE(hallar("tituloBusqueda")->property("text").toString(), QStringLiteral("SEARCH MOVIES & SERIES"));
        QCOMPARE(hallar("subtituloBusqueda")->property("text").toString(), QStringLiteral("FIND YOUR NEXT STORY"));
    }
};

QTEST_MAIN(SearchTabTest)
#include "tst_search_tab.moc"
