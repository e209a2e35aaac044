#pragma once

// How sound and subtitles line up with the picture, and how fast it all
// goes: the subtitle delay (G and H, the subtitle dialog), remembered per
// title and subtitle in the profile's playback memory; the audio delay (the
// audio dialog); the speed ([ and ], the speed control), back to normal for
// every new title. Every change reaches the engine at once.
//
// The remembered delay is written once it settles, a second after the last
// change (or when the player closes), so a run of key presses is one write.
// Time comes from the program's clock, so tests run it in virtual time.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vexto {

class MediaEngine;
class Timer;

class TiempoReproduccion : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the player state.")

    Q_PROPERTY(qint64 retrasoSubtitulosMs READ retrasoSubtitulosMs NOTIFY cambiado)
    Q_PROPERTY(qint64 retrasoAudioMs READ retrasoAudioMs NOTIFY cambiado)
    Q_PROPERTY(double velocidad READ velocidad NOTIFY cambiado)
    // "+0.300 s", "−1.500 s", "0.000 s": numbers and units, nothing to translate.
    Q_PROPERTY(QString textoRetrasoSubtitulos READ textoRetrasoSubtitulos NOTIFY cambiado)
    Q_PROPERTY(QString textoRetrasoAudio READ textoRetrasoAudio NOTIFY cambiado)
    // "1×", "1.25×".
    Q_PROPERTY(QString textoVelocidad READ textoVelocidad NOTIFY cambiado)
    // Whether a subtitle is shown (a delay means nothing without one).
    Q_PROPERTY(bool conSubtitulo READ conSubtitulo NOTIFY cambiado)

public:
    static constexpr qint64 kPasoSubtitulosMs = 100;
    static constexpr qint64 kPasoSubtitulosLargoMs = 1000;
    static constexpr qint64 kPasoAudioMs = 50;
    static constexpr qint64 kRetrasoAudioMaximoMs = 10'000;
    static constexpr int kEsperaGuardadoMs = 1000;

    explicit TiempoReproduccion(QObject *parent = nullptr);
    ~TiempoReproduccion() override;

    // The engine of a new title: normal speed, no audio delay, no subtitle
    // until subtituloElegido says which.
    void vincular(MediaEngine *engine, qint64 idProgreso);

    // The subtitle now shown: how the player names it (its address), or
    // empty for none. Its remembered delay is applied.
    void subtituloElegido(const QString &clave);

    qint64 retrasoSubtitulosMs() const { return m_retrasoSubtitulos; }
    qint64 retrasoAudioMs() const { return m_retrasoAudio; }
    double velocidad() const { return m_velocidad; }
    QString textoRetrasoSubtitulos() const { return textoRetraso(m_retrasoSubtitulos); }
    QString textoRetrasoAudio() const { return textoRetraso(m_retrasoAudio); }
    QString textoVelocidad() const;
    bool conSubtitulo() const { return !m_clave.isEmpty(); }

    // Subtitles later (positive) or earlier. False, and nothing changes,
    // while no subtitle is shown.
    Q_INVOKABLE bool moverRetrasoSubtitulos(qint64 pasoMs);
    Q_INVOKABLE bool fijarRetrasoSubtitulos(qint64 ms);
    // A value typed in seconds ("1.5", "-0,3", "+2"); false when it is not
    // a number.
    Q_INVOKABLE bool fijarRetrasoSubtitulosTexto(const QString &segundos);
    Q_INVOKABLE void restablecerRetrasoSubtitulos() { fijarRetrasoSubtitulos(0); }

    Q_INVOKABLE void moverRetrasoAudio(qint64 pasoMs) { fijarRetrasoAudio(m_retrasoAudio + pasoMs); }
    Q_INVOKABLE void fijarRetrasoAudio(qint64 ms);
    Q_INVOKABLE void restablecerRetrasoAudio() { fijarRetrasoAudio(0); }

    Q_INVOKABLE void subirVelocidad();
    Q_INVOKABLE void bajarVelocidad();
    Q_INVOKABLE void fijarVelocidad(double factor);
    Q_INVOKABLE void restablecerVelocidad() { fijarVelocidad(1.0); }
    // The speed control: one step faster, from the fastest back to the slowest.
    Q_INVOKABLE void siguienteVelocidad();

    // Writes a delay still waiting to settle (the player is closing).
    void guardarPendiente();

    static QString textoRetraso(qint64 ms);

Q_SIGNALS:
    void cambiado();

private:
    void programarGuardado();

    QPointer<MediaEngine> m_engine;
    Timer *m_guardado;
    qint64 m_idProgreso = 0;
    QString m_clave;
    qint64 m_retrasoSubtitulos = 0;
    qint64 m_retrasoAudio = 0;
    double m_velocidad = 1.0;
    bool m_pendiente = false;
};

} // namespace vexto
