// What the sources screen does with a real (fake) backend: saving with its
// busy flag, replacing, removing, and the alert of every failure.

#include "alert.h"
#include "language.h"
#include "mis_fuentes_state.h"
#include "fake_keychain.h"
#include "servicio_falso.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

// Q_IMPORT_QML_PLUGIN is how static QML plugins are pulled in by name; the screen test at the end
// imports Vexto.Sources from QML text and depends on it.
Q_IMPORT_QML_PLUGIN(Vexto_CorePlugin)
Q_IMPORT_QML_PLUGIN(Vexto_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Vexto_SourcesPlugin)

using namespace vexto;
using namespace vexto::pruebas;

namespace {

const std::string kManifiesto = "/wp-json/vexto/v1/source/k1/manifest.json";
const std::string kPlaylist = "/wp-json/vexto/v1/source/k1/tv.m3u";
const std::string kMiFuente = ServicioFalso::kMiFuente;

// Visibility is checked first, so an empty result means no alert is showing, whatever text a
// hidden alert still holds.
QString alerta() { return AlertaVexto::instance()->visible() ? AlertaVexto::instance()->texto() : QString(); }

} // namespace

class MisFuentesStateTest : public QObject
{
    Q_OBJECT

    ServicioFalso m_servicio;
    std::unique_ptr<EntornoFuentes> m_entorno;

    QString web(const std::string &ruta) const { return m_servicio.web(QString::fromStdString(ruta)); }

    // A state that has loaded, with a saved source at address when given.
    std::unique_ptr<MisFuentesState> pantalla(const QString &direccion = {})
    {
        // The save goes first and the reload second, so a test starts from what the reload
        // reports. Whether the save worked is not checked here; the callers see it through
        // tieneFuente or fuentes.
        auto estado = std::make_unique<MisFuentesState>();
        if (!direccion.isEmpty()) {
            estado->setDireccion(direccion);
            esperar(estado->guardarTarea());
        }
        esperar(estado->recargarTarea(true));
        return estado;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_servicio.start());
        IdiomaVexto::establecer(QStringLiteral("es"));  // alerts show the source texts
    }

    // Runs before each test and before each data row, so every failure case starts signed in, with
    // both sources answering at once and no alert showing.
    void init()
    {
        m_entorno = std::make_unique<EntornoFuentes>(m_servicio);
        // The alert is one shared instance and could otherwise carry the previous test's message
        // over.
        AlertaVexto::instance()->ocultar();
        iniciarSesion();
        m_servicio.servir(kManifiesto, json200({{"resources", {"stream"}}, {"name", "Addon"}}));
        // The fields are status, body, content type and delay in milliseconds; tests that need a
        // slow answer serve the manifest path again with a longer delay.
        m_servicio.servir(kPlaylist, {200, "#EXTM3U\n#EXTINF:-1,Uno\nhttp://x/1.ts\n", "audio/x-mpegurl", 0});
    }

    void cleanup() { m_entorno.reset(); }

    void savingShowsItsProgressOnce()
    {
        auto estado = pantalla();
        QVERIFY(!estado->cargando());
        QVERIFY(!estado->tieneFuente());

        estado->abrirEditor(false);
        estado->setDireccion(QStringLiteral("  ") + web(kManifiesto));
        // guardar only starts the work, so the busy flag can be seen before the answer arrives;
        // the other tests wait for guardarTarea to its end instead.
        estado->guardar();
        QVERIFY(estado->validando());
        estado->guardar();  // a second press while validating does nothing
        QTRY_VERIFY(!estado->validando());

        QCOMPARE(m_servicio.pedidos("POST " + kMiFuente), 1);
        QVERIFY(!estado->editorAbierto());
        QVERIFY(estado->tieneFuente());
        QVERIFY(estado->ofrecePeliculasSeries() && !estado->ofreceLiveTv());
        QCOMPARE(alerta(), QString());
    }

    void playlistOnAFreshAccountAndReplacing()
    {
        auto estado = pantalla(web(kPlaylist));
        QCOMPARE(estado->fuentes().size(), 1);
        const VextoUserSource primera = estado->fuentes().constFirst();
        QCOMPARE(primera.name, QStringLiteral("Fuente VEXTO"));
        QVERIFY(estado->ofreceLiveTv() && !estado->ofrecePeliculasSeries());

        // The editor opens on the current address, hidden.
        estado->setOcultarDireccion(false);
        // Hiding was switched off just before, so finding it on again shows that opening the
        // editor resets it.
        estado->abrirEditor(true);
        QCOMPARE(estado->direccion(), web(kPlaylist));
        QVERIFY(estado->ocultarDireccion());

        estado->setDireccion(web(kManifiesto));
        esperar(estado->guardarTarea());
        const VextoUserSource nueva = estado->fuentes().constFirst();
        // Replacing edits the existing entry: id and name stay, though the new manifest calls
        // itself Addon, while the address and the offered content follow the new source.
        QCOMPARE(nueva.id, primera.id);
        QCOMPARE(nueva.name, primera.name);
        QCOMPARE(nueva.url, web(kManifiesto));
        QVERIFY(estado->ofrecePeliculasSeries() && !estado->ofreceLiveTv());
    }

    void failedSavesKeepTheEditor_data()
    {
        QTest::addColumn<int>("caso");
        QTest::addColumn<QString>("mensaje");
        QTest::newRow("blank") << 0 << "Pega la dirección de la fuente.";
        QTest::newRow("refused") << 1 << "Esta fuente no está autorizada para este dispositivo.";
        QTest::newRow("too slow") << 2 << "La fuente tardó demasiado en responder. Inténtalo nuevamente.";
        QTest::newRow("no connection") << 3 << "No se pudo validar la fuente. Revisa la dirección.";
        QTest::newRow("not stored on this computer")
            << 4 << "No se pudo guardar la fuente en este equipo. Inténtalo nuevamente.";
    }

    // Each failure must raise its own alert and leave the user where they were: editor open,
    // address as typed, busy flag down and no source saved.
    void failedSavesKeepTheEditor()
    {
        QFETCH(int, caso);
        auto estado = pantalla();
        estado->abrirEditor(false);
        QString direccion = web(kManifiesto);
        if (caso == 0)
            direccion = QStringLiteral("   ");
        else if (caso == 1)
            m_servicio.forzarMiFuente(rechazo(403, "vexto_source_device_mismatch"));
        else if (caso == 2) {
            // The limit of 150 ms runs out long before the manifest answers at 600 ms, so the
            // time-out is what ends the validation.
            VextoSourceService::limites().validacion = 150;
            m_servicio.servir(kManifiesto, {200, R"({"resources":["stream"]})", "application/json", 600});
        } else if (caso == 3) {
            Settings::current().webOrigin = QStringLiteral("http://127.0.0.1:9");  // the backend is down
        } else {
            // The keychain holds the session but refuses to store, and the
            // private file cannot be written either.
            auto keychain = std::make_shared<FakeKeychain>();
            // The token stays readable, so the session is still there and the failure comes from
            // storing the source.
            keychain->entries[VextoAuthService::kClaveToken] = QString::fromLatin1(ServicioFalso::kToken);
            keychain->writes.mode = FakeKeychain::Mode::Fail;
            // A plain file takes the place of the parent folder, so nothing can be created at the
            // secrets path below it.
            const QString blocker = m_entorno->directorio() + QStringLiteral("/not-a-folder");
            QFile file(blocker);
            QVERIFY(file.open(QIODevice::WriteOnly));
            SecretStore::useKeychainAt(keychain, blocker + QStringLiteral("/secrets"));
        }
        estado->setDireccion(direccion);
        esperar(estado->guardarTarea());

        QTEST(alerta(), "mensaje");
        QVERIFY(estado->editorAbierto());
        QCOMPARE(estado->direccion(), direccion);
        QVERIFY(!estado->validando());
        QVERIFY(!estado->tieneFuente());
        if (caso == 0)
            QCOMPARE(m_servicio.totalPedidos(), 1);  // only the load's account check
    }

    // Three attempts on one saved source: refused by the server, no connection, then success. The
    // first two must keep the source and show different alerts.
    void removing()
    {
        auto estado = pantalla(web(kManifiesto));
        QVERIFY(estado->tieneFuente());

        m_servicio.forzarMiFuente(rechazo(403, "vexto_source_owner_mismatch"));
        esperar(estado->eliminarTarea());
        QCOMPARE(alerta(), QStringLiteral("Esta fuente no pertenece a la cuenta conectada."));
        QVERIFY(estado->tieneFuente());
        QVERIFY(!estado->eliminando());

        AlertaVexto::instance()->ocultar();
        Settings::current().webOrigin = QStringLiteral("http://127.0.0.1:9");
        esperar(estado->eliminarTarea());
        QCOMPARE(alerta(), QStringLiteral("No se pudo eliminar la fuente. Inténtalo nuevamente."));
        QVERIFY(estado->tieneFuente());

        Settings::current().webOrigin = m_servicio.origenWeb();
        m_servicio.forzarMiFuente(std::nullopt);
        esperar(estado->eliminarTarea());
        QVERIFY(!estado->tieneFuente());
        QVERIFY(!estado->eliminando());
    }

    // The screen itself: Escape while an address is being validated neither
    // closes the editor nor leaves the page; once the answer is in, it does.
    void escapeWaitsForTheValidation()
    {
        // The 700 ms keep the validation open while the keys are pressed; the immediate answer set
        // in init could end it too soon.
        m_servicio.servir(kManifiesto, {200, R"({"resources":["stream"]})", "application/json", 700});
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine);
        // An empty item sits below the page, so leaving the page shows as the depth falling from 2
        // to 1. Immediate skips the push animation.
        component.setData(R"(
            import QtQuick
            import QtQuick.Controls
            import Vexto.Sources
            StackView {
                width: 1000; height: 700
                initialItem: Item {}
                Component.onCompleted: push("qrc:/qt/qml/Vexto/Sources/MisFuentesVextoScreen.qml", {}, StackView.Immediate)
            })",
                          QUrl(QStringLiteral("qrc:/test/Host.qml")));
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        QQuickWindow window;
        auto *pila = qobject_cast<QQuickItem *>(root.get());
        // Only the visual parent changes; root keeps the ownership, and the window, declared
        // later, is destroyed first.
        pila->setParentItem(window.contentItem());
        window.resize(1000, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_COMPARE(pila->property("depth").toInt(), 2);
        auto *pantalla = qvariant_cast<QQuickItem *>(pila->property("currentItem"));
        auto *estado = qvariant_cast<MisFuentesState *>(pantalla->property("estado"));
        QVERIFY(estado);
        QTRY_VERIFY(!estado->cargando());

        // Untyped parameters of QML functions are passed as QVariant, and invokeMethod returns
        // false when no function matches, so a renamed one fails here.
        QVERIFY(QMetaObject::invokeMethod(pantalla, "abrirEditor", Q_ARG(QVariant, false)));
        estado->setDireccion(web(kManifiesto));
        QVERIFY(QMetaObject::invokeMethod(pantalla, "guardar"));
        QVERIFY(estado->validando());
        // Two presses, since the first could close the editor and the second leave the page.
        QTest::keyClick(&window, Qt::Key_Escape);
        QTest::keyClick(&window, Qt::Key_Escape);
        QVERIFY(estado->editorAbierto());
        QCOMPARE(estado->direccion(), web(kManifiesto));
        QCOMPARE(pila->property("depth").toInt(), 2);

        QTRY_VERIFY_WITH_TIMEOUT(!estado->validando(), 5000);
        QVERIFY(estado->tieneFuente());
        // A successful save closes the editor, so a single Escape is enough to leave the page.
        QTest::keyClick(&window, Qt::Key_Escape);
        QTRY_COMPARE(pila->property("depth").toInt(), 1);
    }
};

QTEST_MAIN(MisFuentesStateTest)
#include "tst_mis_fuentes_state.moc"
