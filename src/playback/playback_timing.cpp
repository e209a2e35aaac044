/*
 * Holds the subtitle delay, audio delay and speed of the current title and passes changes on to
 * the engine. vincular starts a title with neutral values, and subtituloElegido then brings in the
 * delay stored for the title and subtitle. Only the subtitle delay is stored: a change sets
 * m_pendiente and restarts m_guardado, and guardarPendiente writes it. That write uses the current
 * title and key, so it has to happen before either is replaced.
 */
#include "playback_timing.h"

#include "clock.h"
#include "media_engine.h"
#include "preferences.h"
#include "async.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace vexto {

TiempoReproduccion::TiempoReproduccion(QObject *parent) : QObject(parent), m_guardado(new Timer(this))
{
    m_guardado->setSingleShot(true);
    connect(m_guardado, &Timer::timeout, this, &TiempoReproduccion::guardarPendiente);
}

// The write is started detached, so the destructor does not wait for it.
TiempoReproduccion::~TiempoReproduccion() { guardarPendiente(); }

void TiempoReproduccion::vincular(MediaEngine *engine, qint64 idProgreso)
{
    // First of all: a delay still pending belongs to the old title, and would be stored under the
    // new one once m_idProgreso and m_clave change.
    guardarPendiente();
    m_engine = engine;
    m_idProgreso = idProgreso;
    m_clave.clear();
    m_retrasoSubtitulos = 0;
    m_retrasoAudio = 0;
    m_velocidad = 1.0;
    if (m_engine) {
        // A reused engine keeps what it was told for the last title.
        if (m_engine->speed() != 1.0)
            startDetached(m_engine->setSpeed(1.0));
        if (m_engine->audioDelay() != 0)
            startDetached(m_engine->setAudioDelay(0));
        if (m_engine->subtitleDelay() != 0)
            startDetached(m_engine->setSubtitleDelay(0));
    }
    Q_EMIT cambiado();
}

void TiempoReproduccion::subtituloElegido(const QString &clave)
{
    const QString nueva = clave.trimmed();
    if (nueva == m_clave)
        return;
    // Same order as in vincular: the old subtitle's delay is written under the old key before the
    // key changes.
    guardarPendiente();
    m_clave = nueva;
    m_retrasoSubtitulos = m_clave.isEmpty() ? 0 : PreferenciasReproduccionPerfilService::retrasoSubtitulosPara(m_idProgreso, m_clave);
    if (m_engine && m_engine->subtitleDelay() != m_retrasoSubtitulos)
        startDetached(m_engine->setSubtitleDelay(m_retrasoSubtitulos));
    Q_EMIT cambiado();
}

QString TiempoReproduccion::textoRetraso(qint64 ms)
{
    // The sign is added apart, to use the real minus sign: -1500 becomes "1.500 s" and then
    // "−1.500 s".
    const QString cifra = QString::number(double(std::llabs(ms)) / 1000.0, 'f', 3) + QStringLiteral(" s");
    if (ms > 0)
        return QLatin1Char('+') + cifra;
    if (ms < 0)
        return QChar(0x2212) + cifra;
    return cifra;
}

QString TiempoReproduccion::textoVelocidad() const
{
    return QString::number(m_velocidad, 'g', 3) + QChar(0x00D7);
}

bool TiempoReproduccion::moverRetrasoSubtitulos(qint64 pasoMs)
{
    return fijarRetrasoSubtitulos(m_retrasoSubtitulos + pasoMs);
}

bool TiempoReproduccion::fijarRetrasoSubtitulos(qint64 ms)
{
    if (m_clave.isEmpty())
        return false;
    const qint64 limite = PreferenciasReproduccionPerfilService::kRetrasoMaximoMs;
    // Clamped before the comparison, so a step beyond the limit changes nothing and starts no
    // write; the answer is still true, because a subtitle is shown.
    ms = std::clamp(ms, -limite, limite);
    if (ms != m_retrasoSubtitulos) {
        m_retrasoSubtitulos = ms;
        if (m_engine)
            startDetached(m_engine->setSubtitleDelay(ms));
        programarGuardado();
        Q_EMIT cambiado();
    }
    return true;
}

bool TiempoReproduccion::fijarRetrasoSubtitulosTexto(const QString &segundos)
{
    QString texto = segundos.trimmed();
    // Takes the minus sign textoRetraso prints as well as a typed hyphen, and a decimal comma:
    // "-0,3" becomes "-0.3", which gives -300 ms.
    texto.replace(QChar(0x2212), QLatin1Char('-')).replace(QLatin1Char(','), QLatin1Char('.'));
    if (texto.startsWith(QLatin1Char('+')))
        texto.remove(0, 1);
    bool ok = false;
    const double valor = QLocale::c().toDouble(texto, &ok);
    if (!ok || !std::isfinite(valor))
        return false;
    const double limite = double(PreferenciasReproduccionPerfilService::kRetrasoMaximoMs);
    // Clamped while still a double: a huge typed number could not be rounded into a qint64
    // otherwise.
    return fijarRetrasoSubtitulos(qint64(std::llround(std::clamp(valor * 1000.0, -limite, limite))));
}

void TiempoReproduccion::fijarRetrasoAudio(qint64 ms)
{
    ms = std::clamp(ms, -kRetrasoAudioMaximoMs, kRetrasoAudioMaximoMs);
    if (ms == m_retrasoAudio)
        return;
    m_retrasoAudio = ms;
    if (m_engine)
        startDetached(m_engine->setAudioDelay(ms));
    Q_EMIT cambiado();
}

void TiempoReproduccion::subirVelocidad() { fijarVelocidad(m_velocidad + MediaEngine::kSpeedStep); }

void TiempoReproduccion::bajarVelocidad() { fijarVelocidad(m_velocidad - MediaEngine::kSpeedStep); }

void TiempoReproduccion::siguienteVelocidad()
{
    // Wraps around at the top, so one button reaches the whole range.
    fijarVelocidad(m_velocidad >= MediaEngine::kMaxSpeed ? MediaEngine::kMinSpeed : m_velocidad + MediaEngine::kSpeedStep);
}

void TiempoReproduccion::fijarVelocidad(double factor)
{
    // Compared after normalizing, so a request that ends at the current speed neither reaches the
    // engine nor emits a signal.
    const double nueva = MediaEngine::normalizedSpeed(factor);
    if (nueva == m_velocidad)
        return;
    m_velocidad = nueva;
    if (m_engine)
        startDetached(m_engine->setSpeed(nueva));
    Q_EMIT cambiado();
}

void TiempoReproduccion::programarGuardado()
{
    m_pendiente = true;
    m_guardado->start(kEsperaGuardadoMs);
}

void TiempoReproduccion::guardarPendiente()
{
    m_guardado->stop();
    if (!m_pendiente)
        return;
    // Cleared before the write starts, so a second call, such as the destructor's after the player
    // closed, does not write again.
    m_pendiente = false;
    if (m_clave.isEmpty())
        return;
    startDetached(PreferenciasReproduccionPerfilService::guardarRetrasoSubtitulos(m_idProgreso, m_clave,
                                                                                  m_retrasoSubtitulos));
}

} // namespace vexto
