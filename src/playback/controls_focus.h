#pragma once

// Which of the player's controls the keyboard is on. The screen keeps the
// keys itself and this says where they go: nowhere (the picture has them:
// Space plays or pauses, the arrows seek and set the volume) or one control,
// which the screen draws with the focus ring and which Enter or Space press.
//
// The controls sit in rows as the screen lays them out: the top bar, the
// transport buttons in the middle, the next-episode card when it shows, the
// seek bar. Tab and Shift+Tab go through all of them in reading order and
// round again; Left and Right move along a row, Up and Down to the row
// above or below, landing on the control last used there (or the row's
// usual one). Controls the screen does not show are skipped.
//
// On a control Enter and Space do what a click does (the player tells each
// control's action); a bar moves with the arrows of its own direction
// instead (the seek bar Left and Right, the volume bar Up and Down), so the
// other arrows still lead everywhere. Escape gives the keys back to the
// picture.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <map>

namespace vexto {

class FocoControles : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the player state.")

    // The control's name (nombre()), "" while the picture has the keys.
    Q_PROPERTY(QString actual READ nombreActual NOTIFY cambiado)

public:
    enum class Control {
        Ninguno,
        // Top bar.
        Volver,
        Audio,
        Subtitulos,
        Silencio,
        Volumen,
        Velocidad,
        PantallaCompleta,
        MapaTeclas,
        // Middle.
        Retroceder,
        ReproducirPausar,
        Avanzar,
        // The next-episode card.
        VerAhora,
        Cancelar,
        // Bottom.
        Busqueda,
    };
    Q_ENUM(Control)

    explicit FocoControles(QObject *parent = nullptr);

    Control actual() const { return m_actual; }
    QString nombreActual() const { return nombre(m_actual); }
    static QString nombre(Control control);

    // Tab from the picture: the play/pause button, the middle of the screen.
    void entrar();
    // Tab / Shift+Tab.
    void siguiente();
    void anterior();
    // An arrow: dx along the row (+1 right), dy across rows (+1 down).
    void mover(int dx, int dy);
    // The keys go back to the picture.
    void soltar();
    void setActual(Control control);

    // Controls the screen shows only at times (the card's buttons, the
    // transport buttons that a waiting stream's spinner replaces). Every
    // control is available until told otherwise, except the card's.
    void setDisponible(Control control, bool disponible);
    bool disponible(Control control) const;

    // What Enter or Space does on a control; what the arrows of a bar's
    // direction do to it (paso +1: right or up).
    void setAccion(Control control, std::function<void()> accion);
    void setAjuste(Control control, Qt::Orientation direccion, std::function<void(int paso)> ajuste);

    // A key: Tab and Shift+Tab from anywhere, the rest while the keyboard
    // is on a control. False for the keys it leaves to the film (the
    // letters, and everything while the picture has the keys).
    bool manejarTecla(int tecla);

Q_SIGNALS:
    void cambiado();
    // A key was taken: the controls must show (before it acts).
    void usado();

private:
    struct Ajuste {
        Qt::Orientation direccion;
        std::function<void(int)> ajuste;
    };

    Control m_actual = Control::Ninguno;
    std::map<Control, bool> m_disponibles;
    std::map<int, Control> m_ultimoPorFila;
    std::map<Control, std::function<void()>> m_acciones;
    std::map<Control, Ajuste> m_ajustes;
};

} // namespace vexto
