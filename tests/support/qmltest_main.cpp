/*
 * Runs the QML tests with the program's modules linked in and storage in a temporary folder. Setup
 * prepares the stores and registers EscenarioTv before a QML engine exists, then gives each engine
 * the path of the modules. A test creates EscenarioTv and calls instalar, which hands
 * TvScreenState a playlist and a guide built in memory. Those two hooks are static, so they are
 * shared by the whole process until quitar clears them.
 */
#include <QtQuickTest>
#include <QQmlEngine>
#include <QTemporaryDir>

#include "clock.h"
#include "guia_programas.h"
#include "lector_xmltv.h"
#include "secrets.h"
#include "store.h"
#include "tv_screen_state.h"

#include <QDateTime>
#include <QtQml/qqml.h>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Vexto_CorePlugin)
Q_IMPORT_QML_PLUGIN(Vexto_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Vexto_ProfilesPlugin)
Q_IMPORT_QML_PLUGIN(Vexto_AccountPlugin)
Q_IMPORT_QML_PLUGIN(Vexto_UpdatePlugin)
Q_IMPORT_QML_PLUGIN(Vexto_SourcesPlugin)
Q_IMPORT_QML_PLUGIN(Vexto_CatalogPlugin)
Q_IMPORT_QML_PLUGIN(Vexto_PlaybackPlugin)
Q_IMPORT_QML_PLUGIN(Vexto_LiveTvPlugin)
Q_IMPORT_QML_PLUGIN(Vexto_SearchPlugin)

// For the live-TV views: channels and a guide, installed in place of the
// account's playlists and guides (QML: import Vexto.Pruebas; EscenarioTv).
class EscenarioTv : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    // A test that ends without calling quitar would otherwise leave its channels to the next one.
    ~EscenarioTv() override { quitar(); }

    // `canales` channels "Canal 0".."Canal n-1"; the guide has half-hour
    // programmes "Canal i hh:mm" for each, from three hours before now to
    // two days after.
    Q_INVOKABLE void instalar(int canales)
    {
        QString lista = QStringLiteral("#EXTM3U x-tvg-url=\"https://guia.example/guia.xml\"\n");
        QString xml = QStringLiteral("<tv>");
        const qint64 ahora = vexto::Clock::instance().epochMs();
        const qint64 media = 30 * 60'000;
        // Rounds down to the half hour, then goes back three hours: at 14:47 UTC the guide starts
        // at 11:30 and holds 103 programmes per channel.
        const qint64 desde = ahora - ahora % media - 3 * 3600'000;
        for (int i = 0; i < canales; ++i) {
            lista += QStringLiteral("#EXTINF:-1 tvg-id=\"c%1\",Canal %1\nhttp://tv.example/%1.m3u8\n").arg(i);
            for (qint64 t = desde; t < ahora + 2 * 24 * 3600'000; t += media) {
                const auto hora = [](qint64 ms) {
                    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(QStringLiteral("yyyyMMddHHmmss")) + " +0000";
                };
                // The two-string arg fills %1 and %2 together; the next fills both %3, the last
                // %4. Start and stop are in UTC, while the title shows local time.
                xml += QStringLiteral("<programme start=\"%1\" stop=\"%2\" channel=\"c%3\"><title>Canal %3 %4</title>"
                                      "<desc>Programa de prueba</desc></programme>")
                           .arg(hora(t), hora(t + media))
                           .arg(i)
                           .arg(QDateTime::fromMSecsSinceEpoch(t).toString(QStringLiteral("HH:mm")));
            }
        }
        xml += QStringLiteral("</tv>");
        vexto::OpcionesXmltv op;
        op.ahoraMs = ahora;
        const vexto::GuiaProgramasPtr guia = vexto::guia::leerXmltv(xml.toStdString(), op).guia;
        // Captured by value, since the hook runs after instalar has returned.
        vexto::TvScreenState::setDescargador([lista]() -> QCoro::Task<QStringList> { co_return QStringList{lista}; });
        vexto::TvScreenState::setCargadorGuia(
            [guia](QStringList) -> QCoro::Task<vexto::GuiaProgramasPtr> { co_return guia; });
    }
    Q_INVOKABLE void quitar()
    {
        vexto::TvScreenState::setDescargador({});
        vexto::TvScreenState::setCargadorGuia({});
    }
};

// Qt Quick Test calls these slots by name, so renaming one silently disables it.
class Setup : public QObject
{
    Q_OBJECT
public slots:
    void applicationAvailable()
    {
        // Views that save anything write to a store of their own, never the user's.
        vexto::KeyValueStore::openAt(m_dir.filePath(QStringLiteral("vexto-store.sqlite3")));
        vexto::SecretStore::useFileBackendAt(m_dir.path());
        qmlRegisterType<EscenarioTv>("Vexto.Pruebas", 1, 0, "EscenarioTv");
    }
    void qmlEngineAvailable(QQmlEngine *engine) { engine->addImportPath(QStringLiteral("qrc:/qt/qml")); }

private:
    // Deletes the folder and both stores when Setup is destroyed.
    QTemporaryDir m_dir;
};

QUICK_TEST_MAIN_WITH_SETUP(vexto, Setup)

#include "qmltest_main.moc"
