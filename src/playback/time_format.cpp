/*
 * Turns milliseconds into a clock label, mm:ss below one hour and hh:mm:ss from there on.
 */
#include "time_format.h"

namespace vexto {

QString formatearTiempo(qint64 ms)
{
    const qint64 totalSeconds = qMax<qint64>(0, ms) / 1000;
    const qint64 hours = totalSeconds / 3600;
    // 3725000 ms is 3725 s: 1 h, 62 - 60 = 2 min, 3725 - 3720 = 5 s, giving 01:02:05.
    const qint64 minutes = totalSeconds / 60 - 60 * hours;
    const qint64 seconds = totalSeconds - 60 * (totalSeconds / 60);
    const auto two = [](qint64 v) { return QString::number(v).rightJustified(2, QLatin1Char('0')); };
    if (hours == 0)
        return two(minutes) + QLatin1Char(':') + two(seconds);
    return two(hours) + QLatin1Char(':') + two(minutes) + QLatin1Char(':') + two(seconds);
}

} // namespace vexto
