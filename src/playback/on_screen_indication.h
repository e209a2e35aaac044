#pragma once

// The short answer in the middle of the picture to a key pressed while the
// controls are hidden: the play or pause symbol, "+10 s", "−10 s", the
// volume level, the subtitle delay or the speed. It goes after about a
// second; a new one replaces the one shown. (Subtitles turned on or off
// show as a symbol alone.)
//
// Time comes from the program's clock, so tests run it in virtual time.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vexto {

class Timer;

class IndicacionPantalla : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the player state.")

    Q_PROPERTY(bool visible READ visible NOTIFY cambiada)
    // A VextoIcon name; empty for none.
    Q_PROPERTY(QString icono READ icono NOTIFY cambiada)
    // Shown as it is: numbers and units only, nothing to translate.
    Q_PROPERTY(QString texto READ texto NOTIFY cambiada)

public:
    static constexpr int kDuracionMs = 1000;

    explicit IndicacionPantalla(QObject *parent = nullptr);

    bool visible() const { return m_visible; }
    QString icono() const { return m_icono; }
    QString texto() const { return m_texto; }

    // Playback was paused (the pause symbol) or resumed (the play symbol).
    void mostrarReproduccion(bool reproduciendo);
    // A jump by segundos, forwards when positive.
    void mostrarSalto(int segundos);
    // The volume level after a change, 0 to 100.
    void mostrarVolumen(double volumen);
    // The subtitle delay after a change, in milliseconds (later subtitles when positive).
    void mostrarRetrasoSubtitulos(qint64 ms);
    // Subtitles were turned on or off.
    void mostrarSubtitulos(bool activos);
    // The playback speed after a change (1.0 is normal speed).
    void mostrarVelocidad(double factor);

    void ocultar();

Q_SIGNALS:
    void cambiada();

private:
    void mostrar(const QString &icono, const QString &texto);

    Timer *m_temporizador;
    bool m_visible = false;
    QString m_icono;
    QString m_texto;
};

} // namespace vexto
