#pragma once

// Windows' media keys: keyboards, remotes and mouse buttons send the window a
// WM_APPCOMMAND (keyboards only when their key press went unhandled); the
// commands that drive a player reach the one holding the media session.

namespace vexto {

// The Qt key a WM_APPCOMMAND command stands for among the media keys the
// session takes (Qt::Key_MediaTogglePlayPause…), 0 for any other command.
int teclaMultimediaDesdeComandoWindows(int comando);

#ifdef _WIN32
// Installs, once, the application's filter of WM_APPCOMMAND.
void instalarTeclasMultimediaWindows();
#endif

} // namespace vexto
