// Every screen that talks to an outside service, with those services broken:
// answering errors, garbage (an HTML page, cut JSON, wrong types, huge arrays),
// closing the connection or never answering. Each screen must end on its
// error view or empty state, and nothing may crash; the program's session
// and source survive. Frame times during the same walk: bench_dead_services.

#include "recorrido_caido.h"

#include "arranque.h"
#include "image_cache.h"
#include "language.h"
#include "secrets.h"
#include "store.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include "modulos_qml.h"

using namespace vexto;
using namespace vexto::pruebas;

class DeadServicesTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    demo::DemoServer m_doble{demo::Options{.freePorts = true, .makeMedia = false}};

private Q_SLOTS:
    void initTestCase()
    {
        KeyValueStore::openAt(m_dir.filePath(QStringLiteral("vexto-store.sqlite3")));
        SecretStore::useFileBackendAt(m_dir.path());
        IdiomaVexto::establecer(QStringLiteral("es"));
        QString error;
        QVERIFY2(prepararDobleCaido(m_doble, &error), qPrintable(error));
        instalarCargadoresPerfil();
        VextoSourceService::install();
        QVERIFY(iniciarSesionEnDoble(m_doble));
    }

    void cleanupTestCase()
    {
        VextoSourceService::disconnect();
        MediaEngine::setFactory({});
        SecretStore::useAutomaticBackend();
        Settings::reset();
    }

    void everyScreenEndsOnItsErrorView_data()
    {
        QTest::addColumn<int>("modo");
        for (std::size_t i = 0; i < modosCaidos().size(); ++i)
            QTest::newRow(modosCaidos()[i].nombre) << int(i);
    }

    void everyScreenEndsOnItsErrorView()
    {
        QFETCH(int, modo);
        const ModoCaido &m = modosCaidos()[std::size_t(modo)];
        m_doble.knobs().reset();
        m.aplicar(m_doble.knobs());
        // Channels and streams kept from the row before would hide this one's answers.
        VextoSourceService::clearPlaybackCaches();

        QQuickView vista;
        vista.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        vista.engine()->addImageProvider(QStringLiteral("remote"), new RemoteImageProvider());
        vista.setResizeMode(QQuickView::SizeRootObjectToView);
        vista.resize(1280, 800);
        vista.setSource(QUrl(QStringLiteral("data:text/plain,import QtQuick; Item {}")));
        vista.show();
        QVERIFY(QTest::qWaitForWindowExposed(&vista));

        RecorridoCaido recorrido(vista);
        recorrido.setMediaBase(m_doble.mediaBase());
        QString error;
        QVERIFY2(recorrido.abrir(&error), qPrintable(error));
        // A stalled service answers only when the program gives up on it.
        QElapsedTimer reloj;
        reloj.start();
        QTRY_VERIFY_WITH_TIMEOUT(recorrido.ocupadas().isEmpty() || reloj.elapsed() > 110000, 120000);
        QVERIFY2(recorrido.ocupadas().isEmpty(), qPrintable(recorrido.ocupadas().join(QStringLiteral(", "))));
        const QStringList problemas = recorrido.problemas(m.datosValidos, m.cortado);
        QVERIFY2(problemas.isEmpty(), qPrintable(problemas.join(QStringLiteral("; "))));
        recorrido.cerrar();
        m_doble.knobs().reset();

        // Broken answers never cost the account its session or its source.
        QVERIFY(resultado(VextoAuthService::restaurarSesion()).value(QStringLiteral("autenticado")).toBool());
        QVERIFY(!resultado(VextoSourceService::listSources()).isEmpty());
    }
};

QTEST_MAIN(DeadServicesTest)
#include "tst_dead_services.moc"
