#pragma once

#include <QString>

namespace vexto::mpvlib {

// libmpv is opened the first time it is needed, not when the program starts:
// it brings some two hundred libraries (codecs, audio outputs, subtitle
// renderers) that the dynamic loader would otherwise map, relocate and search
// for every symbol before the first frame. Its functions are reached through
// the mpv_* definitions in mpv_library.cpp, which open it on first use.
//
// It is closed again once nothing has used it for retrasoLiberacionMs()
// (those libraries are most of the program's memory on the home page), and
// opened again when next needed. What keeps it open: every mpv handle and
// render context (counted by mpv_create / mpv_terminate_destroy and
// mpv_render_context_create / mpv_render_context_free themselves) and every
// retener() without its soltar(). The wait runs on the clock of clock.h, on
// the interface thread.

// Opens libmpv unless it is open; true when it is. Any thread; a caller
// meanwhile waits for a load or a close in progress.
bool cargar(QString *error = nullptr);

// Whether it is open right now.
bool cargada();

// Keeps the library open, whether or not it is yet, until the matching
// soltar(): for screens from which playback is one key away.
void retener();
void soltar();

// Handles, render contexts and holds alive.
int usos();

// How long the library stays open unused; a negative value keeps it open.
void setRetrasoLiberacionMs(int ms);
int retrasoLiberacionMs();
inline constexpr int kRetrasoLiberacionMs = 3000;

// Closes it now if nothing uses it (the idle wait calls it); true if it did.
bool liberar();

// Times it was closed since the program started.
int liberaciones();

} // namespace vexto::mpvlib
