/*
 * Turns the answer to a key into an icon name and a short text, and takes it away after
 * kDuracionMs. The public mostrar methods only build the two strings; the private mostrar stores
 * them, starts the timer again and emits cambiada, so a newer answer simply overwrites the older
 * one.
 */
#include "on_screen_indication.h"

#include "clock.h"

#include <cmath>

namespace vexto {

namespace {

// A signed amount: "+10", "−10" (with the minus sign, not a hyphen), "0".
QString conSigno(qint64 valor)
{
    if (valor > 0)
        return QLatin1Char('+') + QString::number(valor);
    if (valor < 0)
        return QChar(0x2212) + QString::number(-valor);
    return QStringLiteral("0");
}

} // namespace

IndicacionPantalla::IndicacionPantalla(QObject *parent) : QObject(parent), m_temporizador(new Timer(this))
{
    connect(m_temporizador, &Timer::timeout, this, &IndicacionPantalla::ocultar);
}

void IndicacionPantalla::mostrarReproduccion(bool reproduciendo)
{
    mostrar(reproduciendo ? QStringLiteral("play") : QStringLiteral("pause"), {});
}

void IndicacionPantalla::mostrarSalto(int segundos)
{
    mostrar(segundos < 0 ? QStringLiteral("replay") : QStringLiteral("forward"), conSigno(segundos) + QStringLiteral(" s"));
}

void IndicacionPantalla::mostrarVolumen(double volumen)
{
    // Rounded before the icon is chosen, so icon and text agree: 0.4 reads "0%" with volume-off,
    // and 49.5 becomes 50 with volume-high.
    const long nivel = std::lround(qBound(0.0, volumen, 100.0));
    const QString icono = nivel <= 0 ? QStringLiteral("volume-off")
                                     : (nivel < 50 ? QStringLiteral("volume-low") : QStringLiteral("volume-high"));
    mostrar(icono, QString::number(nivel) + QLatin1Char('%'));
}

void IndicacionPantalla::mostrarRetrasoSubtitulos(qint64 ms)
{
    mostrar(QStringLiteral("subtitles"), conSigno(ms) + QStringLiteral(" ms"));
}

void IndicacionPantalla::mostrarSubtitulos(bool activos)
{
    mostrar(activos ? QStringLiteral("subtitles") : QStringLiteral("subtitles-off"), {});
}

void IndicacionPantalla::mostrarVelocidad(double factor)
{
    // Three significant digits without trailing zeros: 1.0 reads "1×" and 1.25 reads "1.25×".
    mostrar({}, QString::number(factor, 'g', 3) + QChar(0x00D7));
}

void IndicacionPantalla::mostrar(const QString &icono, const QString &texto)
{
    m_icono = icono;
    m_texto = texto;
    m_visible = true;
    m_temporizador->start(kDuracionMs);
    Q_EMIT cambiada();
}

void IndicacionPantalla::ocultar()
{
    // Stopped even when nothing is shown, so no late timeout is left behind.
    m_temporizador->stop();
    if (!m_visible)
        return;
    m_visible = false;
    Q_EMIT cambiada();
}

} // namespace vexto
