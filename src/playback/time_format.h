#pragma once

#include <QString>
#include <QtGlobal>

namespace vexto {

// Seek-bar labels: "MM:SS" under an hour, "HH:MM:SS" from one hour on (hours
// are never cut, so 100 h reads "100:00:05").
QString formatearTiempo(qint64 ms);

} // namespace vexto
