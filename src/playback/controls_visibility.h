#pragma once

// When the player's controls and the pointer are shown. While a film plays
// they hide a few seconds after the viewer last moved the pointer, pressed a
// key or clicked a control; moving the pointer or pressing a key brings them
// back. While something holds them (the film paused, a dialog open, the
// pointer over the controls, no picture yet) they do not hide by themselves.
//
// Time comes from the program's clock, so tests run it in virtual time.

#include <QObject>
#include <QPointF>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vexto {

class Timer;

class VisibilidadControles : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the player state.")

    Q_PROPERTY(bool visibles READ visibles NOTIFY cambiado)
    // The pointer is hidden with the controls, unless a dialog or a page
    // without picture needs it.
    Q_PROPERTY(bool punteroOculto READ punteroOculto NOTIFY cambiado)
    Q_PROPERTY(bool punteroSobreControles READ punteroSobreControles WRITE setPunteroSobreControles NOTIFY cambiado)

public:
    static constexpr int kOcultarMs = 3000;

    // What keeps the controls up.
    enum Retencion : unsigned {
        Pausa = 1,     // the film is paused (or not playing yet)
        Dialogo = 2,   // a dialog of the player is open
        Puntero = 4,   // the pointer is over the controls
        SinImagen = 8, // a stream is being opened, or the failure card is up
    };

    explicit VisibilidadControles(QObject *parent = nullptr);

    bool visibles() const { return m_visibles; }
    bool punteroOculto() const;
    bool punteroSobreControles() const { return m_retenciones & Puntero; }
    void setPunteroSobreControles(bool sobre) { retener(Puntero, sobre); }

    // Sets or clears one hold. When the last one goes, the countdown starts
    // again from that moment.
    void retener(Retencion motivo, bool activa);

    // A pointer movement (scene coordinates): shows the controls and starts
    // the countdown again. The scene repeats the last position when it
    // redraws under a still pointer; those are not movements.
    Q_INVOKABLE void movimientoPuntero(double x, double y);
    // A key or a click on a control: shows them and starts the countdown again.
    Q_INVOKABLE void mostrar();
    // A key that answers on the picture by itself (seek, volume, pause):
    // the countdown starts again if they are shown, but hidden controls
    // stay hidden.
    void prolongar();
    // A tap on the picture: hides them when shown, shows them when hidden.
    Q_INVOKABLE void alternar();
    void setVisibles(bool visibles);

Q_SIGNALS:
    void cambiado();

private:
    void alVencer();

    Timer *m_temporizador;
    unsigned m_retenciones = Pausa;
    bool m_visibles = true;
    std::optional<QPointF> m_ultimoPuntero;
};

} // namespace vexto
