/*
 * Main program for the QML tests: it links the QML modules in statically and hands Quick Test a
 * Setup object, whose slots are called by name to redirect storage first and then prepare each
 * engine.
 */
#include <QtQuickTest>
#include <QQmlEngine>
#include <QTemporaryDir>

#include "secrets.h"
#include "store.h"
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

class Setup : public QObject
{
    Q_OBJECT
public slots:
    void applicationAvailable()
    {
        // Views that save anything write to a store of their own, never the user's.
        vexto::KeyValueStore::openAt(m_dir.filePath(QStringLiteral("vexto-store.sqlite3")));
        vexto::SecretStore::useFileBackendAt(m_dir.path());
    }
    // Runs before the engine loads its test file, so imports there can resolve from the built-in
    // resources.
    void qmlEngineAvailable(QQmlEngine *engine) { engine->addImportPath(QStringLiteral("qrc:/qt/qml")); }

private:
    QTemporaryDir m_dir;
};

QUICK_TEST_MAIN_WITH_SETUP(vexto, Setup)

#include "qmltest_main.moc"
