#pragma once

// Media keys. A keyboard's media key reaches the window as a key press; while
// a player holds the media session the program takes it, on every system. On
// Windows, remotes and mouse buttons send the window a WM_APPCOMMAND, and so
// does the system after a keyboard's press (that one is only taken, as its
// press already drove the player); the commands that drive a player reach
// the one holding the media session.

namespace vexto {

// Installs, once, the application's filter of media key presses: while a
// player holds the session they go to it and to nothing else (so Windows
// makes no WM_APPCOMMAND of them); otherwise they go on as usual.
void instalarTeclasMultimediaDelTeclado();

// The Qt key a WM_APPCOMMAND command stands for among the media keys the
// session takes (Qt::Key_MediaTogglePlayPause…), 0 for any other command.
int teclaMultimediaDesdeComandoWindows(int comando);

#ifdef _WIN32
// Installs, once, the application's filter of WM_APPCOMMAND.
void instalarTeclasMultimediaWindows();
#endif

} // namespace vexto
