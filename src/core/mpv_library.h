#pragma once

#include <QString>

namespace vexto::mpvlib {

// libmpv is opened the first time it is needed, not when the program starts:
// it brings some two hundred libraries (codecs, audio outputs, subtitle
// renderers) that the dynamic loader would otherwise map, relocate and search
// for every symbol before the first frame. Its functions are reached through
// the mpv_* definitions in mpv_library.cpp, which open it on first use.

// Opens libmpv once; true when it is there. Any thread; callers of a load in
// progress wait for it.
bool cargar(QString *error = nullptr);

// Whether cargar() has already finished (with either answer).
bool cargada();

} // namespace vexto::mpvlib
