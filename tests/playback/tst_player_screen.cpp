// The player screen in Qt Quick against the scripted engine, driven with the
// keyboard and the pointer the way a viewer does: the track dialogs keep the
// keys while they are open, and their rows read in the interface language;
// the controls hide while the film plays and come back with the pointer, the
// keys answer in the middle meanwhile, and the seek bar tells the time under
// the pointer; the focus ring follows the keyboard over the controls, the
// key map keeps the keys while it shows, and the next-episode card.
#include "../profiles/datos_locales.h"

#include "clock.h"
#include "controls_focus.h"
#include "fake_media_engine.h"
#include "key_map.h"
#include "mpris.h"
#include "loopback_server.h"
#include "player_state.h"
#include "playback_timing.h"
#include "settings.h"

#include <QQmlComponent>
#include <QScopeGuard>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(Vexto_CorePlugin)
Q_IMPORT_QML_PLUGIN(Vexto_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Vexto_ProfilesPlugin)
Q_IMPORT_QML_PLUGIN(Vexto_AccountPlugin)
Q_IMPORT_QML_PLUGIN(Vexto_UpdatePlugin)
Q_IMPORT_QML_PLUGIN(Vexto_SourcesPlugin)
Q_IMPORT_QML_PLUGIN(Vexto_CatalogPlugin)
Q_IMPORT_QML_PLUGIN(Vexto_PlaybackPlugin)

using namespace vexto;

namespace {

const char kPantalla[] = "import QtQuick\n"
                         "import Vexto.Playback\n"
                         "ReproductorProScreen {\n"
                         "    width: 1280\n"
                         "    height: 720\n"
                         "    titulo: \"El Faro de Cristal\"\n"
                         "    contenidoId: 101\n"
                         "    imdbId: \"tt9900101\"\n"
                         "    fuentes: [\"http://127.0.0.1:9/feature.mp4\"]\n"
                         "}\n";

QQuickItem *buscar(QQuickItem *item, const QString &nombre)
{
    if (!item)
        return nullptr;
    if (item->objectName() == nombre)
        return item;
    const QList<QQuickItem *> hijos = item->childItems();
    for (QQuickItem *hijo : hijos) {
        if (QQuickItem *encontrado = buscar(hijo, nombre))
            return encontrado;
    }
    return nullptr;
}

// Subtitle files of the addon below, by name: the Spanish one must pass the
// language check, so it is written in Spanish.
std::string textoSubtitulo(const std::string &nombre)
{
    std::string texto = "1\n00:00:01,000 --> 00:00:04,000\n";
    for (int i = 0; i < 20; ++i)
        texto += nombre == "es" ? "el señor y la casa, pero ahora no\n" : "the house and you\n";
    return texto + "\n";
}

} // namespace

class TstPlayerScreen : public QObject
{
    Q_OBJECT

    std::unique_ptr<pruebas::AlmacenTemporal> m_almacen;
    std::unique_ptr<test::LoopbackServer> m_addon;
    std::unique_ptr<QQuickView> m_vista;
    QQuickItem *m_pantalla = nullptr;

    ReproductorProScreenState *estado() const
    {
        return m_pantalla ? m_pantalla->property("estado").value<ReproductorProScreenState *>() : nullptr;
    }

    FakeMediaEngine *motor() const { return FakeMediaEngine::last(); }

    // The screen in a window of its own, with the keyboard, its stream open.
    bool mostrarPantalla()
    {
        m_vista = std::make_unique<QQuickView>();
        m_vista->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent componente(m_vista->engine());
        componente.setData(kPantalla, QUrl(QStringLiteral("qrc:/tst_player_screen/Pantalla.qml")));
        m_pantalla = qobject_cast<QQuickItem *>(componente.create());
        if (!m_pantalla) {
            qWarning() << componente.errorString();
            return false;
        }
        m_vista->setContent(QUrl(), &componente, m_pantalla);
        m_vista->resize(1280, 720);
        m_vista->show();
        m_vista->requestActivate();
        return QTest::qWaitForWindowActive(m_vista.get())
               && QTest::qWaitFor([this] { return estado() && estado()->listo(); });
    }

    QQuickItem *selector() const { return buscar(m_pantalla, QStringLiteral("selectorPistas")); }
    QQuickItem *lista() const { return buscar(m_pantalla, QStringLiteral("listaPistas")); }

    // The texts the dialog shows, in row order.
    QStringList filas() const
    {
        QStringList textos;
        QQuickItem *vista = lista();
        const int n = vista ? vista->property("count").toInt() : 0;
        for (int i = 0; i < n; ++i) {
            QQuickItem *fila = nullptr;
            QMetaObject::invokeMethod(vista, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, fila), Q_ARG(int, i));
            QQuickItem *etiqueta = buscar(fila, QStringLiteral("etiquetaPista"));
            textos << (etiqueta ? etiqueta->property("text").toString() : QStringLiteral("<no row %1>").arg(i));
        }
        return textos;
    }

    void abrirDialogo(bool deAudio)
    {
        if (deAudio) {
            motor()->emitAudioTracks({{1, {}, QStringLiteral("spa")}, {2, {}, QStringLiteral("eng")},
                                      {3, {}, QStringLiteral("fre")}});
            estado()->mostrarSelectorAudio();
        } else {
            estado()->mostrarSelectorSubtitulos();
        }
    }

    void pulsar(Qt::Key tecla) { QTest::keyClick(m_vista.get(), tecla); }

    QString texto(const char *nombre) const
    {
        QQuickItem *item = buscar(m_pantalla, QString::fromLatin1(nombre));
        return item ? item->property("text").toString() : QStringLiteral("<no %1>").arg(QLatin1String(nombre));
    }

    bool visible(const char *nombre) const
    {
        QQuickItem *item = buscar(m_pantalla, QString::fromLatin1(nombre));
        return item && item->isVisible();
    }

    // The centre of an item, in the window.
    QPoint centro(const char *nombre) const
    {
        QQuickItem *item = buscar(m_pantalla, QString::fromLatin1(nombre));
        return item ? item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint() : QPoint();
    }

private Q_SLOTS:
    void init()
    {
        m_almacen = std::make_unique<pruebas::AlmacenTemporal>();
        pruebas::cargarComoAlArrancar();
        FakeMediaEngine::install();
        // The subtitle addon: English, French and Spanish for the title.
        m_addon = std::make_unique<test::LoopbackServer>();
        m_addon->http().set_keep_alive_max_count(1); // no idle connection holds the stop
        const auto direccion = std::make_shared<std::string>();
        m_addon->http().Get(R"(/subtitles/movie/(.+)\.json)", [direccion](const httplib::Request &,
                                                                          httplib::Response &res) {
            nlohmann::json lista = nlohmann::json::array();
            for (const auto &[nombre, idioma] : {std::pair{"en", "eng"}, std::pair{"fr", "fre"}, std::pair{"es", "spa"}})
                lista.push_back({{"url", *direccion + "/" + nombre + ".srt"}, {"lang", idioma}});
            res.set_content(nlohmann::json{{"subtitles", lista}}.dump(), "application/json");
        });
        m_addon->http().Get(R"(/(\w+)\.srt)", [](const httplib::Request &req, httplib::Response &res) {
            res.set_content(textoSubtitulo(req.matches[1].str()), "application/x-subrip");
        });
        QVERIFY(m_addon->start());
        *direccion = "http://127.0.0.1:" + std::to_string(m_addon->port());
        Settings::current().openSubtitlesBase = QString::fromStdString(*direccion);
    }

    void cleanup()
    {
        m_vista.reset();
        m_pantalla = nullptr;
        QTest::qWait(20); // the progress save of the disposal
        FakeMediaEngine::uninstall();
        m_addon.reset();
        m_almacen.reset();
        Settings::current() = Settings::defaults();
        IdiomaVexto::establecer(QStringLiteral("en"));
    }

    // The detail pages push the player on the root stack with the title's
    // data (a series page adds the season and episode). Every item must land
    // on the screen without a word in the log, the artwork for the desktop's
    // media controls among them.
    void losParametrosDeLasPaginasLlegan()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        const char pila[] = "import QtQuick\n"
                            "import QtQuick.Controls\n"
                            "StackView {\n"
                            "    width: 1280\n"
                            "    height: 720\n"
                            "    function abrir(parametros) {\n"
                            "        return push(\"qrc:/qt/qml/Vexto/Playback/ReproductorProScreen.qml\", parametros)\n"
                            "    }\n"
                            "}\n";
        m_vista = std::make_unique<QQuickView>();
        m_vista->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent componente(m_vista->engine());
        componente.setData(pila, QUrl(QStringLiteral("qrc:/tst_player_screen/Pila.qml")));
        auto *raiz = qobject_cast<QQuickItem *>(componente.create());
        QVERIFY2(raiz, qPrintable(componente.errorString()));
        m_vista->setContent(QUrl(), &componente, raiz);
        m_vista->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_vista.get()));

        const QString imagen = QStringLiteral("http://127.0.0.1:9/t/p/w1280/serie.jpg");
        const QVariantMap parametros{
            {QStringLiteral("fuentes"), QVariantList{QVariantMap{{QStringLiteral("url"), QStringLiteral("http://127.0.0.1:9/feature.mp4")}}}},
            {QStringLiteral("titulo"), QStringLiteral("Dark • T1 E2 — Mentiras")},
            {QStringLiteral("imagen"), imagen},
            {QStringLiteral("contenidoId"), 9001.0},
            {QStringLiteral("imdbId"), QStringLiteral("tt5753856")},
            {QStringLiteral("posicionInicialMs"), 0.0},
            {QStringLiteral("tipo"), QStringLiteral("series")},
            {QStringLiteral("temporada"), 1},
            {QStringLiteral("episodio"), 2},
        };
        QVariant devuelto;
        QVERIFY(QMetaObject::invokeMethod(raiz, "abrir", Q_RETURN_ARG(QVariant, devuelto), Q_ARG(QVariant, parametros)));
        m_pantalla = devuelto.value<QQuickItem *>();
        QVERIFY(m_pantalla);
        QTRY_VERIFY(estado()->listo());
        for (auto it = parametros.cbegin(); it != parametros.cend(); ++it)
            QVERIFY2(m_pantalla->property(it.key().toUtf8().constData()).isValid(), qPrintable(it.key()));
        QCOMPARE(estado()->imagen(), imagen);
        QCOMPARE(estado()->property("temporada").toInt(), 1);
        QCOMPARE(estado()->property("episodio").toInt(), 2);
        auto *sesion = SesionMediosVexto::instancia();
        QCOMPARE(sesion->datos().titulo, QStringLiteral("Dark • T1 E2 — Mentiras"));
        QCOMPARE(sesion->datos().imagen, imagen);
    }

    // With the stream open and no duration yet: the time labels, the seek
    // bar's range, a tap that hides and shows the controls, keys handed to
    // the state.
    void controlesConLaFuenteAbierta()
    {
        QVERIFY(mostrarPantalla());
        QVERIFY(visible("controlesReproductor"));
        QVERIFY(!visible("falloReproductor"));
        QCOMPARE(texto("etiquetaPosicion"), QStringLiteral("00:00"));
        QCOMPARE(texto("etiquetaDuracion"), QStringLiteral("00:00"));
        QCOMPARE(buscar(m_pantalla, QStringLiteral("deslizadorBusqueda"))->property("to").toDouble(), 1.0);
        QVERIFY(!visible("selectorPistas"));

        // A tap on the picture hides the controls; the next one brings them back.
        QTest::mouseClick(m_vista.get(), Qt::LeftButton, {}, QPoint(200, 360));
        QTRY_VERIFY(!visible("controlesReproductor"));
        QTest::mouseClick(m_vista.get(), Qt::LeftButton, {}, QPoint(200, 360));
        QTRY_VERIFY(visible("controlesReproductor"));

        pulsar(Qt::Key_M);
        QCOMPARE(estado()->volumen(), 0.0);
        pulsar(Qt::Key_Up);
        QCOMPARE(estado()->volumen(), 5.0);
    }

    // Hidden, the time and the seek bar do not follow the film, so that
    // nothing over the picture is redrawn for them; shown again, they catch
    // up at once.
    void losControlesOcultosNoSiguenLaPelicula()
    {
        QVERIFY(mostrarPantalla());
        motor()->emitDuration(100'000);
        motor()->emitPosition(1000);
        QQuickItem *barra = buscar(m_pantalla, QStringLiteral("deslizadorBusqueda"));
        QCOMPARE(texto("etiquetaPosicion"), QStringLiteral("00:01"));
        QCOMPARE(barra->property("value").toDouble(), 1000.0);

        QTest::mouseClick(m_vista.get(), Qt::LeftButton, {}, QPoint(200, 360));
        QTRY_VERIFY(!visible("controlesReproductor"));
        motor()->emitPosition(5000);
        motor()->emitPosition(7000);
        QCOMPARE(texto("etiquetaPosicion"), QStringLiteral("00:01"));
        QCOMPARE(barra->property("value").toDouble(), 1000.0);

        QTest::mouseClick(m_vista.get(), Qt::LeftButton, {}, QPoint(200, 360));
        QTRY_VERIFY(visible("controlesReproductor"));
        QCOMPARE(texto("etiquetaPosicion"), QStringLiteral("00:07"));
        QCOMPARE(barra->property("value").toDouble(), 7000.0);
    }

    // In virtual time: playing, the controls and the pointer hide 3 s after
    // the pointer last moved, unless it rests on a row of controls; moving it
    // brings them back. Hidden, a key answers in the middle and leaves them
    // hidden; any other key brings them back.
    void losControlesSiguenAlPuntero()
    {
        VirtualClock reloj;
        Clock::setInstance(&reloj);
        const auto restaurar = qScopeGuard([] { Clock::setInstance(nullptr); });
        const auto avanzar = [&reloj](qint64 ms) {
            for (; ms > 0; ms -= 50) {
                reloj.advance(qMin<qint64>(ms, 50));
                QCoreApplication::processEvents();
            }
        };
        QVERIFY(mostrarPantalla());
        motor()->emitDuration(100'000);
        motor()->emitPosition(1000);
        QVERIFY(estado()->arrancado());

        QTest::mouseMove(m_vista.get(), QPoint(300, 400));
        avanzar(2900);
        QVERIFY(visible("controlesReproductor"));
        avanzar(200);
        QVERIFY(!visible("controlesReproductor"));
        QTRY_COMPARE(m_vista->cursor().shape(), Qt::BlankCursor);
        QTest::mouseMove(m_vista.get(), QPoint(310, 400));
        QVERIFY(visible("controlesReproductor"));
        QVERIFY(m_vista->cursor().shape() != Qt::BlankCursor);

        // Resting on the top row or the seek bar, they stay; the bar tells
        // the time under the pointer.
        QTest::mouseMove(m_vista.get(), centro("botonAudio") + QPoint(60, 0));
        avanzar(5000);
        QVERIFY(visible("controlesReproductor"));
        QVERIFY(!visible("tiempoBajoPuntero"));
        QTest::mouseMove(m_vista.get(), centro("deslizadorBusqueda"));
        QTRY_VERIFY(visible("tiempoBajoPuntero"));
        QTRY_COMPARE(texto("textoTiempoPuntero"), QStringLiteral("00:50"));
        avanzar(5000);
        QVERIFY(visible("controlesReproductor"));

        // Back on the picture: gone 3 s later.
        QTest::mouseMove(m_vista.get(), QPoint(300, 400));
        QVERIFY(!visible("tiempoBajoPuntero"));
        avanzar(3100);
        QVERIFY(!visible("controlesReproductor"));

        motor()->clearCalls();
        pulsar(Qt::Key_Right);
        QCOMPARE(motor()->calls(), QStringList{QStringLiteral("seek 11000")});
        QVERIFY(visible("indicacionReproductor"));
        QCOMPARE(texto("textoIndicacion"), QStringLiteral("+10 s"));
        QVERIFY(!visible("controlesReproductor"));
        avanzar(1100);
        QVERIFY(!visible("indicacionReproductor"));
        pulsar(Qt::Key_A);
        QVERIFY(visible("controlesReproductor"));

        // The closed screen's pending waits run out before the clock goes.
        m_vista.reset();
        m_pantalla = nullptr;
        for (int i = 0; i < 100 && reloj.pendingTimers() > 0; ++i)
            avanzar(10'000);
    }

    // While a dialog is open it has the keyboard: the film under it hears
    // nothing, the arrows move through the rows, Escape closes only the
    // dialog, and Enter or Space picks the current row. Once it is closed
    // the keys reach the film again.
    void losDialogosSeQuedanConElTeclado_data()
    {
        QTest::addColumn<bool>("deAudio");
        QTest::addColumn<Qt::Key>("eleccion");
        QTest::addColumn<QString>("llamada"); // what the second row asks of the engine
        QTest::newRow("audio, Enter") << true << Qt::Key_Return << QStringLiteral("set aid 2");
        QTest::newRow("audio, espacio") << true << Qt::Key_Space << QStringLiteral("set aid 2");
        QTest::newRow("subtítulos, Enter") << false << Qt::Key_Return << QStringLiteral("sub-add ");
        QTest::newRow("subtítulos, espacio") << false << Qt::Key_Space << QStringLiteral("sub-add ");
    }
    void losDialogosSeQuedanConElTeclado()
    {
        QFETCH(bool, deAudio);
        QFETCH(Qt::Key, eleccion);
        QFETCH(QString, llamada);
        IdiomaVexto::establecer(QStringLiteral("es"));
        QVERIFY(mostrarPantalla());
        QSignalSpy cerrado(m_pantalla, SIGNAL(cerrado(bool)));

        abrirDialogo(deAudio);
        QTRY_VERIFY(selector()->isVisible());
        QTRY_VERIFY(lista()->hasActiveFocus());
        motor()->clearCalls();
        for (Qt::Key tecla : {Qt::Key_M, Qt::Key_F})
            pulsar(tecla);
        QVERIFY(motor()->calls().isEmpty());
        // Left and Right step the dialog's own delay (the audio's; the
        // subtitles' only once one is shown), nothing else.
        pulsar(Qt::Key_Left);
        pulsar(Qt::Key_Right);
        QCOMPARE(motor()->calls(), deAudio ? (QStringList{"set audio-delay -0.050", "set audio-delay 0.000"}) : QStringList());
        motor()->clearCalls();
        QCOMPARE(estado()->volumen(), 100.0);
        QVERIFY(!estado()->pantallaCompleta());
        QVERIFY(selector()->isVisible());

        // Rows: down twice, up once.
        QCOMPARE(lista()->property("currentIndex").toInt(), 0);
        pulsar(Qt::Key_Down);
        pulsar(Qt::Key_Down);
        pulsar(Qt::Key_Up);
        QCOMPARE(lista()->property("currentIndex").toInt(), 1);

        pulsar(Qt::Key_Escape);
        QTRY_VERIFY(!selector()->isVisible());
        QCOMPARE(cerrado.count(), 0);
        QVERIFY(!estado()->saliendo());
        QTest::qWait(20);
        QVERIFY(motor()->calls().isEmpty());

        abrirDialogo(deAudio);
        QTRY_VERIFY(selector()->isVisible());
        QTRY_VERIFY(lista()->hasActiveFocus());
        pulsar(Qt::Key_Down);
        pulsar(eleccion);
        QTRY_VERIFY(!selector()->isVisible());
        QTRY_VERIFY(!motor()->calls().isEmpty());
        QVERIFY2(motor()->calls().constLast().startsWith(llamada), qPrintable(motor()->calls().join(u'|')));
        QVERIFY(!motor()->calls().contains(QStringLiteral("pause")));
        QCOMPARE(cerrado.count(), 0);

        // Closed: the film has the keyboard again.
        QTRY_VERIFY(m_pantalla->hasActiveFocus());
        pulsar(Qt::Key_M);
        QCOMPARE(estado()->volumen(), 0.0);
        pulsar(Qt::Key_Escape);
        QCOMPARE(cerrado.count(), 1);
    }

    // The ring is drawn on the control the keyboard is on, and only there:
    // Tab lands on play/pause, the arrows move it, Enter presses what it is
    // on; a dialog opened that way gives the keyboard back to the same
    // control; the pointer takes the ring away and gives Space back to the
    // picture.
    void elAnilloSigueAlTeclado()
    {
        QVERIFY(mostrarPantalla());
        motor()->emitAudioTracks({{1, {}, QStringLiteral("spa")}, {2, {}, QStringLiteral("eng")}});
        const auto anillo = [this](const char *control) {
            QQuickItem *ring = buscar(buscar(m_pantalla, QString::fromLatin1(control)), QStringLiteral("anilloFoco"));
            return ring && ring->isVisible();
        };
        const QStringList controles{"volver", "botonAudio", "botonSubtitulos", "botonSilencio", "deslizadorVolumen",
                                    "botonVelocidad", "botonPantallaCompleta", "botonMapaTeclas", "retroceder", "reproducirPausar",
                                    "avanzar", "deslizadorBusqueda"};
        const auto conAnillo = [&] {
            QStringList r;
            for (const QString &c : controles)
                if (anillo(c.toLatin1().constData()))
                    r << c;
            return r;
        };
        QCOMPARE(conAnillo(), QStringList());
        pulsar(Qt::Key_Tab);
        QCOMPARE(conAnillo(), QStringList{"reproducirPausar"});
        pulsar(Qt::Key_Up);
        QCOMPARE(conAnillo(), QStringList{"botonAudio"});
        pulsar(Qt::Key_Return);
        QTRY_VERIFY(selector()->isVisible());
        QTRY_VERIFY(lista()->hasActiveFocus());
        pulsar(Qt::Key_Escape);
        QTRY_VERIFY(!selector()->isVisible());
        QTRY_VERIFY(m_pantalla->hasActiveFocus());
        QCOMPARE(conAnillo(), QStringList{"botonAudio"});
        pulsar(Qt::Key_Right);
        pulsar(Qt::Key_Right);
        pulsar(Qt::Key_Right);
        QCOMPARE(conAnillo(), QStringList{"deslizadorVolumen"});
        pulsar(Qt::Key_Down);
        QCOMPARE(estado()->volumen(), 95.0);
        pulsar(Qt::Key_Tab);
        QCOMPARE(conAnillo(), QStringList{"botonVelocidad"});
        pulsar(Qt::Key_Return);
        QCOMPARE(estado()->tiempo()->velocidad(), 1.25);
        QCOMPARE(motor()->lastProperty(QStringLiteral("speed")), QStringLiteral("1.25"));
        pulsar(Qt::Key_Tab);
        QCOMPARE(conAnillo(), QStringList{"botonPantallaCompleta"});

        // The pointer: no ring, and Space is the picture's again.
        QTest::mouseClick(m_vista.get(), Qt::LeftButton, {}, QPoint(200, 360));
        QCOMPARE(conAnillo(), QStringList());
        QTRY_VERIFY(!visible("controlesReproductor"));
        motor()->clearCalls();
        pulsar(Qt::Key_Space);
        QCOMPARE(motor()->calls(), QStringList{QStringLiteral("pause")});
        QVERIFY(!estado()->pantallaCompleta());
    }

    // "?" shows the key map, translated; while it shows it has the keyboard
    // (nothing reaches the film, Escape does not close the player), and "?"
    // or Escape closes it, giving the keys back to the film. Its button and
    // a click outside work too.
    void elMapaDeTeclasSeQuedaConElTeclado()
    {
        IdiomaVexto::establecer(QStringLiteral("de"));
        QVERIFY(mostrarPantalla());
        QSignalSpy cerrado(m_pantalla, SIGNAL(cerrado(bool)));
        pulsar(Qt::Key_Question);
        QTRY_VERIFY(visible("mapaTeclas"));
        QQuickItem *mapa = buscar(m_pantalla, QStringLiteral("mapaTeclas"));
        QTRY_VERIFY(mapa->hasActiveFocus());
        QQuickItem *lista = buscar(mapa, QStringLiteral("listaMapaTeclas"));
        QTRY_COMPARE(lista->property("count").toInt(), int(MapaTeclas::filas().size()));
        QCOMPARE(texto("teclasMapa"), QStringLiteral("Leertaste"));
        QCOMPARE(texto("accionMapa"), QStringLiteral("Abspielen oder pausieren"));

        motor()->clearCalls();
        for (Qt::Key tecla : {Qt::Key_Space, Qt::Key_M, Qt::Key_F, Qt::Key_Left, Qt::Key_Tab, Qt::Key_A, Qt::Key_Down,
                              Qt::Key_Up, Qt::Key_Return})
            pulsar(tecla);
        QVERIFY(motor()->calls().isEmpty());
        QCOMPARE(estado()->volumen(), 100.0);
        QCOMPARE(estado()->foco()->nombreActual(), QString());
        QVERIFY(visible("mapaTeclas"));

        pulsar(Qt::Key_Question);
        QTRY_VERIFY(!visible("mapaTeclas"));
        QTRY_VERIFY(m_pantalla->hasActiveFocus());
        pulsar(Qt::Key_M);
        QCOMPARE(estado()->volumen(), 0.0);

        pulsar(Qt::Key_Question);
        QTRY_VERIFY(visible("mapaTeclas"));
        pulsar(Qt::Key_Escape);
        QTRY_VERIFY(!visible("mapaTeclas"));
        QCOMPARE(cerrado.count(), 0);
        QVERIFY(!estado()->saliendo());

        // Its button in the top bar, and a click outside the panel.
        QTest::mouseClick(m_vista.get(), Qt::LeftButton, {}, centro("botonMapaTeclas"));
        QTRY_VERIFY(visible("mapaTeclas"));
        QTest::mouseClick(m_vista.get(), Qt::LeftButton, {}, QPoint(20, 700));
        QTRY_VERIFY(!visible("mapaTeclas"));
        QCOMPARE(cerrado.count(), 0);
        QTRY_VERIFY(m_pantalla->hasActiveFocus());
        pulsar(Qt::Key_Escape);
        QCOMPARE(cerrado.count(), 1);
    }

    // Rows that would read the same are told apart, and the track playing
    // carries the mark.
    void lasPistasIgualesSeDistinguenEnElDialogo()
    {
        IdiomaVexto::establecer(QStringLiteral("en"));
        QVERIFY(mostrarPantalla());
        motor()->emitAudioTracks({{1, {}, QStringLiteral("eng")},
                                  {2, QStringLiteral("Commentary"), QStringLiteral("eng"), true},
                                  {3, {}, QStringLiteral("spa")}});
        pulsar(Qt::Key_A);
        QTRY_VERIFY(selector()->isVisible());
        QTRY_COMPARE(filas(), (QStringList{"Audio: English · 1", "Audio: English · Commentary", "Audio: Spanish"}));
        QCOMPARE(lista()->property("currentIndex").toInt(), 1); // the keyboard starts on the one playing
    }

    // The card of the next episode in the lower right corner, in the
    // interface language, with the seconds left; VER AHORA closes the player
    // for the series page to play it.
    void laTarjetaDelSiguienteEpisodio()
    {
        VirtualClock reloj;
        Clock::setInstance(&reloj);
        const auto restaurar = qScopeGuard([] { Clock::setInstance(nullptr); });
        IdiomaVexto::establecer(QStringLiteral("en"));
        m_pantalla = nullptr;
        QVERIFY(mostrarPantalla());
        estado()->setTipo(QStringLiteral("series"));
        estado()->setSiguienteEpisodio({{"temporada", 2}, {"episodio", 1}, {"nombre", "El regreso"}});
        QSignalSpy cerrado(m_pantalla, SIGNAL(cerrado(bool)));
        motor()->emitDuration(1'200'000);
        motor()->emitPosition(1'000);
        motor()->emitPosition(1'190'000);
        QTRY_VERIFY(visible("tarjetaSiguiente"));
        QQuickItem *tarjeta = buscar(m_pantalla, QStringLiteral("tarjetaSiguiente"));
        const QPointF esquina = tarjeta->mapToScene(QPointF(tarjeta->width(), tarjeta->height()));
        QVERIFY(esquina.x() > 1200 && esquina.y() > 560 && esquina.y() < 720 - 60); // above the seek bar
        QCOMPARE(texto("episodioSiguiente"), QStringLiteral("S2 E1 — El regreso"));
        QCOMPARE(texto("cuentaSiguiente"), QStringLiteral("10 s"));
        QCOMPARE(buscar(m_pantalla, QStringLiteral("botonVerAhora"))->property("contentItem").value<QQuickItem *>()
                     ->property("text").toString(),
                 QStringLiteral("WATCH NOW"));
        for (int i = 0; i < 30; ++i) {
            reloj.advance(100);
            QCoreApplication::processEvents();
        }
        QCOMPARE(texto("cuentaSiguiente"), QStringLiteral("7 s"));
        QTest::mouseClick(m_vista.get(), Qt::LeftButton, {}, centro("botonVerAhora"));
        QCOMPARE(cerrado.count(), 1);
        QCOMPARE(cerrado.first().first().toBool(), true);

        m_vista.reset();
        m_pantalla = nullptr;
        for (int i = 0; i < 100 && reloj.pendingTimers() > 0; ++i) {
            reloj.advance(10'000);
            QCoreApplication::processEvents();
        }
    }

    // Row texts are translated where they are shown: language names and
    // "Audio: …" read in the interface language, and follow a change of it
    // while the dialog is open.
    void losDialogosHablanElIdiomaDeLaInterfaz_data()
    {
        QTest::addColumn<bool>("deAudio");
        QTest::addColumn<QString>("idioma");
        QTest::addColumn<QStringList>("textos");
        QTest::newRow("audio en inglés") << true << "en"
                                         << QStringList{"Audio: Spanish", "Audio: English", "Audio: French"};
        QTest::newRow("audio en alemán") << true << "de"
                                         << QStringList{"Audio: Spanisch", "Audio: Englisch", "Audio: Französisch"};
        QTest::newRow("audio en español") << true << "es"
                                          << QStringList{"Audio: Español", "Audio: Inglés", "Audio: Francés"};
        QTest::newRow("subtítulos en inglés") << false << "en"
                                              << QStringList{"Turn off subtitles", "English", "French", "Spanish"};
        QTest::newRow("subtítulos en francés")
            << false << "fr" << QStringList{"Désactiver les sous-titres", "Anglais", "Français", "Espagnol"};
        QTest::newRow("subtítulos en español")
            << false << "es" << QStringList{"Desactivar subtítulos", "Inglés", "Francés", "Español"};
    }
    void losDialogosHablanElIdiomaDeLaInterfaz()
    {
        QFETCH(bool, deAudio);
        QFETCH(QString, idioma);
        QFETCH(QStringList, textos);
        // Opened in another language first: the rows must follow the change.
        IdiomaVexto::establecer(idioma == u"es" ? QStringLiteral("en") : QStringLiteral("es"));
        QVERIFY(mostrarPantalla());
        abrirDialogo(deAudio);
        QTRY_VERIFY(selector()->isVisible());
        // The dialog grows to its rows once laid out.
        QTRY_VERIFY(filas().size() == textos.size() && !filas().join(u'|').contains(QStringLiteral("<no row")));
        QVERIFY(filas() != textos);

        IdiomaVexto::establecer(idioma);
        QCOMPARE(filas(), textos);
    }
};

QTEST_MAIN(TstPlayerScreen)
#include "tst_player_screen.moc"
