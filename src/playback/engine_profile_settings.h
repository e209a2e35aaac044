#pragma once

// What the profile asks of the engine for every title it plays: the look of
// subtitles (size, a box behind them) and whether video may be decoded by
// the graphics hardware. Applied when the player gets its engine and again
// whenever the settings change (the playback settings screen, another
// profile), so a change shows at once. Also lifts the subtitle line above
// the player's bottom bar while the controls are up.

#include <QMetaObject>
#include <QObject>
#include <QPointer>

namespace vexto {

class MediaEngine;

class AjustesPerfilMotor : public QObject
{
    Q_OBJECT

public:
    explicit AjustesPerfilMotor(QObject *parent = nullptr);
    ~AjustesPerfilMotor() override;

    void vincular(MediaEngine *engine);

    // The share of the picture's height the bar covers while the controls
    // show (0 when they are hidden or cover none of it).
    void setElevacionSubtitulos(double parte);
    double elevacionSubtitulos() const { return m_elevacion; }

private:
    void aplicarEstilo();
    void aplicarDecodificacion();

    QPointer<MediaEngine> m_engine;
    double m_elevacion = 0;
    QMetaObject::Connection m_estilo, m_decodificacion;
};

} // namespace vexto
