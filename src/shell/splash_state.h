#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "media_engine.h"


namespace vexto {

class Timer;

// State of the splash page: plays the intro, then routes exactly once to the
// main navigation or the sign-in screen, whichever of the triggers (initial
// time-out, watchdog, end of the video, a failure, a key or a click) comes
// first.
class VideoSplashScreenState : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(VideoSplashScreenState)
    Q_PROPERTY(bool videoReady READ videoReady NOTIFY videoReadyChanged)
    Q_PROPERTY(bool left READ left NOTIFY leftChanged)
    Q_PROPERTY(vexto::MediaEngine *engine READ engine NOTIFY engineChanged)

public:
    static constexpr int kTimerInicialMs = 15000;
    static constexpr int kWatchdogMs = 9000;
    static constexpr int kMargenFinalMs = 180;

    explicit VideoSplashScreenState(QObject *parent = nullptr);
    ~VideoSplashScreenState() override;

    // The intro file; the program's asset next to the executable by default.
    static QString &rutaIntro();

    bool videoReady() const { return m_videoReady; }
    bool left() const { return m_left; }
    MediaEngine *engine() const { return m_engine; }

    // Called when the page is first shown: starts the 15 s timer and reads
    // the stored session.
    Q_INVOKABLE void iniciar();
    // Called after the first frame: opens and plays the intro.
    Q_INVOKABLE void iniciarIntro();
    // The single exit point of every trigger.
    Q_INVOKABLE void irAlLogin();
    // A key or a click on the splash: leave now, once it has started.
    Q_INVOKABLE void saltar();

Q_SIGNALS:
    void videoReadyChanged();
    void leftChanged();
    void engineChanged();
    // destino is "main" (with the greeting name) or "login".
    void routeRequested(const QString &destino, const QString &saludo);
    // The page the splash will route to, known before it leaves so that the
    // page can be made behind the intro. Same arguments as routeRequested.
    void destinoConocido(const QString &destino, const QString &saludo);

private:
    void comenzarIntro();
    void abrirIntro();
    void resolverDestinoDespuesDelIntro();
    void leerSesion();
    void enrutar();
    void fallo(const QString &error);

    QPointer<MediaEngine> m_engine;
    QPointer<Timer> m_timerInicial;
    QPointer<Timer> m_watchdog;
    bool m_videoReady = false;
    bool m_left = false;
    bool m_introIniciada = false;
    bool m_leyendoSesion = false;
    bool m_enrutado = false;
    QString m_destino;   // empty until the stored session has been read
    QString m_saludo;
};

} // namespace vexto
