#pragma once

// The next-episode card of an episode that is ending: the next episode's
// still, its number and name, a countdown and two choices, VER AHORA and
// CANCELAR. It comes up in the last seconds of the episode (or when it ends,
// if it was not up yet), only when the series page told the player which
// episode comes next and the profile wants the next one; at the end of the
// countdown, or on VER AHORA, `siguiente` asks the player to make way for it.
// CANCELAR leaves the player on the episode, and the card does not come back
// unless the viewer goes back before the last seconds.
//
// The countdown stops while the viewer has paused the episode, and runs on
// once the episode has ended. Time comes from the program's clock, so tests
// run it in virtual time.

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace vexto {

class Timer;

class SiguienteEpisodio : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the player state.")

    Q_PROPERTY(bool visible READ visible NOTIFY cambiado)
    Q_PROPERTY(int temporada READ temporada NOTIFY cambiado)
    Q_PROPERTY(int episodio READ episodio NOTIFY cambiado)
    // "T2 E1": a source text, translated where it is shown.
    Q_PROPERTY(QString etiqueta READ etiqueta NOTIFY cambiado)
    // The episode's name as TMDB gives it; may be empty.
    Q_PROPERTY(QString nombre READ nombre NOTIFY cambiado)
    Q_PROPERTY(QString imagen READ imagen NOTIFY cambiado)
    // Whole seconds left of the countdown.
    Q_PROPERTY(int segundos READ segundos NOTIFY cambiado)

public:
    static constexpr qint64 kAntesDelFinalMs = 15000;
    static constexpr int kCuentaAtrasS = 10;

    explicit SiguienteEpisodio(QObject *parent = nullptr);

    // The next episode, from the series page: {temporada, episodio, nombre,
    // imagen}; an empty map when there is none (the last of the series) or
    // it is not known yet.
    void setDatos(const QVariantMap &datos);
    QVariantMap datos() const { return m_datos; }
    bool conocido() const { return m_temporada > 0 || m_episodio > 0; }

    // Whether the card may come up now (an episode, the profile's
    // preference, a stream that plays); asked each time it would.
    void setCondicion(std::function<bool()> condicion) { m_condicion = std::move(condicion); }

    bool visible() const { return m_visible; }
    bool cancelada() const { return m_cancelada; }
    int temporada() const { return m_temporada; }
    int episodio() const { return m_episodio; }
    QString etiqueta() const;
    QString nombre() const { return m_nombre; }
    QString imagen() const { return m_imagen; }
    int segundos() const { return m_segundos; }

    // What the episode does.
    void alPosicion(qint64 posicion, qint64 duracion);
    void setReproduciendo(bool reproduciendo);
    // The episode ended. True when the card takes care of what follows (it
    // is up, or the viewer cancelled it), false when there is no card.
    bool alTerminar();

    Q_INVOKABLE void verAhora();
    Q_INVOKABLE void cancelar();
    // The player is leaving: the card goes without asking for anything.
    void ocultar();

Q_SIGNALS:
    void cambiado();
    // The next episode must start now.
    void siguiente();

private:
    void intentarMostrar();
    void actualizarCuenta();
    void alSegundo();

    Timer *m_temporizador;
    std::function<bool()> m_condicion;
    QVariantMap m_datos;
    int m_temporada = 0;
    int m_episodio = 0;
    QString m_nombre;
    QString m_imagen;
    bool m_visible = false;
    bool m_cancelada = false;
    bool m_terminado = false;
    bool m_reproduciendo = true;
    int m_segundos = kCuentaAtrasS;
};

} // namespace vexto
