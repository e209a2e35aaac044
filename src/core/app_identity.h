#pragma once

#include <QString>

namespace vexto {

// The program's names as the system sees them: one "vexto-dazir" folder in
// each of the user's data, cache and configuration locations, the window
// title exactly "Vexto Dazir", and the desktop entry it belongs to. Called
// before the application object is made.
void setApplicationIdentity();

// Earlier versions kept their data in "<data>/Vexto Dazir/Vexto Dazir". When
// that folder exists and the current one does not, it is moved over, so a
// user keeps their profiles, progress and session. genericDataDir is the
// user's data location (~/.local/share). True when a folder was moved.
bool adoptLegacyDataFolder(const QString &genericDataDir, const QString &appDataDir);

} // namespace vexto
