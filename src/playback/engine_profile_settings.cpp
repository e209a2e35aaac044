/*
 * Carries the profile's playback settings and the subtitle lift to the engine. Preference signals
 * and vincular both lead to the same apply methods, which read the current preference and call the
 * engine only where its value differs. The lift is kept here, so it can be set before an engine is
 * bound.
 */
#include "engine_profile_settings.h"

#include "async.h"
#include "media_engine.h"
#include "preferences.h"

#include <algorithm>
#include <cmath>

namespace vexto {

AjustesPerfilMotor::AjustesPerfilMotor(QObject *parent) : QObject(parent)
{
    auto *preferencias = PreferenciasReproduccionVexto::instancia();
    m_estilo = connect(preferencias, &PreferenciasReproduccionVexto::estiloSubtitulosCambiado, this,
                       &AjustesPerfilMotor::aplicarEstilo);
    m_decodificacion = connect(preferencias, &PreferenciasReproduccionVexto::decodificacionHardwareCambiada, this,
                               &AjustesPerfilMotor::aplicarDecodificacion);
}

AjustesPerfilMotor::~AjustesPerfilMotor()
{
    disconnect(m_estilo);
    disconnect(m_decodificacion);
}

void AjustesPerfilMotor::vincular(MediaEngine *engine)
{
    m_engine = engine;
    if (!m_engine)
        return;
    aplicarEstilo();
    aplicarDecodificacion();
    // Passes on a lift that was set while no engine was bound.
    if (m_engine->subtitleLift() != m_elevacion)
        startDetached(m_engine->setSubtitleLift(m_elevacion));
}

void AjustesPerfilMotor::setElevacionSubtitulos(double parte)
{
    // NaN would pass through clamp and then differ from itself on each comparison, so non-finite
    // input becomes 0 first.
    parte = std::isfinite(parte) ? std::clamp(parte, 0.0, MediaEngine::kMaxSubtitleLift) : 0.0;
    if (parte == m_elevacion)
        return;
    m_elevacion = parte;
    if (m_engine)
        startDetached(m_engine->setSubtitleLift(parte));
}

void AjustesPerfilMotor::aplicarEstilo()
{
    const SubtitleStyle estilo = PreferenciasReproduccionPerfilService::estiloSubtitulos();
    // m_engine is a QPointer: it turns null when the engine is destroyed, and a later preference
    // signal does nothing.
    if (m_engine && !(m_engine->subtitleStyle() == estilo))
        startDetached(m_engine->setSubtitleStyle(estilo));
}

void AjustesPerfilMotor::aplicarDecodificacion()
{
    const HardwareDecoding modo = PreferenciasReproduccionPerfilService::decodificacionHardware();
    if (m_engine && m_engine->hardwareDecoding() != modo)
        startDetached(m_engine->setHardwareDecoding(modo));
}

} // namespace vexto
