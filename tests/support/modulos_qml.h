#pragma once

// Every QML module of the program, for the test programs that open all of its
// screens. Include once, in the file with main().

#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Vexto_CorePlugin)
Q_IMPORT_QML_PLUGIN(Vexto_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Vexto_ProfilesPlugin)
Q_IMPORT_QML_PLUGIN(Vexto_AccountPlugin)
Q_IMPORT_QML_PLUGIN(Vexto_SourcesPlugin)
Q_IMPORT_QML_PLUGIN(Vexto_CatalogPlugin)
Q_IMPORT_QML_PLUGIN(Vexto_PlaybackPlugin)
Q_IMPORT_QML_PLUGIN(Vexto_LiveTvPlugin)
Q_IMPORT_QML_PLUGIN(Vexto_SearchPlugin)
