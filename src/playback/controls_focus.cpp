/*
 * Holds the keyboard's place among the player's controls and turns keys into moves, presses or bar
 * adjustments. manejarTecla() is the way in for keys: Tab walks the flattened rows, arrows go to
 * the current control's adjustment or to mover(), and Enter or Space runs its stored action. Moves
 * end in setActual(), which refuses unavailable controls, records the last one used in each row
 * and emits cambiado on a real change.
 */
#include "controls_focus.h"

#include <QList>

namespace vexto {

namespace {

using Control = FocoControles::Control;

struct Fila {
    QList<Control> controles;
    Control habitual; // where Up or Down lands the first time
};

// The rows as the screen draws them, top to bottom, each left to right.
const QList<Fila> &filas()
{
    // A row's index is its key in m_ultimoPorFila and what mover() steps through with dy, so the
    // order here decides behaviour as well as layout.
    static const QList<Fila> lista = {
        {{Control::Volver, Control::Audio, Control::Subtitulos, Control::Silencio, Control::Volumen,
          Control::Velocidad, Control::PantallaCompleta, Control::MapaTeclas},
         Control::Audio}, // not Volver: a stray Up then Enter would close the film
        {{Control::Retroceder, Control::ReproducirPausar, Control::Avanzar}, Control::ReproducirPausar},
        {{Control::VerAhora, Control::Cancelar}, Control::VerAhora},
        {{Control::Busqueda}, Control::Busqueda},
    };
    return lista;
}

int filaDe(Control control)
{
    for (int i = 0; i < filas().size(); ++i) {
        if (filas().at(i).controles.contains(control))
            return i;
    }
    return -1;
}

QList<Control> ordenDeLectura()
{
    QList<Control> orden;
    for (const Fila &f : filas())
        orden += f.controles;
    return orden;
}

} // namespace

FocoControles::FocoControles(QObject *parent) : QObject(parent)
{
    // A control with no entry counts as available in disponible(), so the card's buttons need an
    // explicit false to start out skipped.
    m_disponibles[Control::VerAhora] = false;
    m_disponibles[Control::Cancelar] = false;
}

QString FocoControles::nombre(Control control)
{
    switch (control) {
    case Control::Ninguno: return {};
    case Control::Volver: return QStringLiteral("volver");
    case Control::Audio: return QStringLiteral("audio");
    case Control::Subtitulos: return QStringLiteral("subtitulos");
    case Control::Silencio: return QStringLiteral("silencio");
    case Control::Volumen: return QStringLiteral("volumen");
    case Control::Velocidad: return QStringLiteral("velocidad");
    case Control::PantallaCompleta: return QStringLiteral("pantallaCompleta");
    case Control::MapaTeclas: return QStringLiteral("mapaTeclas");
    case Control::Retroceder: return QStringLiteral("retroceder");
    case Control::ReproducirPausar: return QStringLiteral("reproducirPausar");
    case Control::Avanzar: return QStringLiteral("avanzar");
    case Control::VerAhora: return QStringLiteral("verAhora");
    case Control::Cancelar: return QStringLiteral("cancelar");
    case Control::Busqueda: return QStringLiteral("busqueda");
    }
    return {};
}

bool FocoControles::disponible(Control control) const
{
    const auto it = m_disponibles.find(control);
    return control != Control::Ninguno && (it == m_disponibles.end() || it->second);
}

void FocoControles::setDisponible(Control control, bool disponible)
{
    // Stored before the fallback is chosen: when the play/pause button itself goes away it already
    // reads as unavailable, and the keys return to the picture.
    m_disponibles[control] = disponible;
    if (!disponible && m_actual == control) {
        // The control went away under the keyboard: the middle of the screen
        // is the nearest thing that stays.
        setActual(this->disponible(Control::ReproducirPausar) ? Control::ReproducirPausar : Control::Ninguno);
    }
}

void FocoControles::setActual(Control control)
{
    if (control != Control::Ninguno && !disponible(control))
        return;
    // Recorded even when the control is already the current one. Ninguno is kept out because
    // filaDe() gives -1 for it, which is no row.
    if (control != Control::Ninguno)
        m_ultimoPorFila[filaDe(control)] = control;
    if (m_actual == control)
        return;
    m_actual = control;
    Q_EMIT cambiado();
}

void FocoControles::entrar()
{
    if (disponible(Control::ReproducirPausar))
        setActual(Control::ReproducirPausar);
    else
        siguiente();
}

void FocoControles::siguiente()
{
    const QList<Control> orden = ordenDeLectura();
    const qsizetype n = orden.size();
    const qsizetype desde = orden.indexOf(m_actual); // -1 from the picture: the first one
    for (qsizetype paso = 1; paso <= n; ++paso) {
        // The rows hold 14 controls: from the picture -1 + 1 + 14 wraps to 0, Volver, and from
        // Busqueda 13 + 1 + 14 wraps to 0 too. The last step is the starting control itself, so
        // the search ends there when nothing else is available.
        const Control c = orden.at((desde + paso + n) % n);
        if (disponible(c)) {
            setActual(c);
            return;
        }
    }
}

void FocoControles::anterior()
{
    const QList<Control> orden = ordenDeLectura();
    const qsizetype n = orden.size();
    qsizetype desde = orden.indexOf(m_actual);
    if (desde < 0)
        desde = 0; // from the picture: the last one
    for (qsizetype paso = 1; paso <= n; ++paso) {
        // Adding n keeps the index from going negative, since % takes the sign of its left side:
        // from 0, 0 - 1 + 14 gives 13, Busqueda.
        const Control c = orden.at((desde - paso + n) % n);
        if (disponible(c)) {
            setActual(c);
            return;
        }
    }
}

void FocoControles::mover(int dx, int dy)
{
    const int fila = filaDe(m_actual);
    if (fila < 0) {
        entrar();
        return;
    }
    if (dx != 0) {
        // Along the row, stopping at its ends.
        const QList<Control> &controles = filas().at(fila).controles;
        for (qsizetype i = controles.indexOf(m_actual) + dx; i >= 0 && i < controles.size(); i += dx) {
            if (disponible(controles.at(i))) {
                setActual(controles.at(i));
                return;
            }
        }
        return;
    }
    // Rows with nothing available are passed over, so Up from the seek bar reaches the transport
    // row while the card is hidden. Within a row the remembered control is tried first, then the
    // usual one, then the leftmost available.
    for (int f = fila + dy; dy != 0 && f >= 0 && f < filas().size(); f += dy) {
        const Fila &destino = filas().at(f);
        const auto recordado = m_ultimoPorFila.find(f);
        if (recordado != m_ultimoPorFila.end() && disponible(recordado->second)) {
            setActual(recordado->second);
            return;
        }
        if (disponible(destino.habitual)) {
            setActual(destino.habitual);
            return;
        }
        for (Control c : destino.controles) {
            if (disponible(c)) {
                setActual(c);
                return;
            }
        }
    }
}

void FocoControles::soltar() { setActual(Control::Ninguno); }

void FocoControles::setAccion(Control control, std::function<void()> accion)
{
    m_acciones[control] = std::move(accion);
}

void FocoControles::setAjuste(Control control, Qt::Orientation direccion, std::function<void(int)> ajuste)
{
    m_ajustes[control] = {direccion, std::move(ajuste)};
}

bool FocoControles::manejarTecla(int tecla)
{
    if (tecla == Qt::Key_Tab || tecla == Qt::Key_Backtab) {
        Q_EMIT usado();
        if (tecla == Qt::Key_Backtab)
            anterior();
        else if (m_actual == Control::Ninguno)
            entrar();
        else
            siguiente();
        return true;
    }
    // Tab was dealt with above because it works from the picture too; the other keys go back to
    // the film here, without usado.
    if (m_actual == Control::Ninguno)
        return false;
    int dx = 0;
    int dy = 0;
    switch (tecla) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space: {
        Q_EMIT usado();
        const auto accion = m_acciones.find(m_actual);
        // The key counts as taken even with no action set, so it does not also act on the film.
        // The second test matters because calling an empty std::function throws.
        if (accion != m_acciones.end() && accion->second)
            accion->second();
        return true;
    }
    case Qt::Key_Escape:
        Q_EMIT usado();
        soltar();
        return true;
    case Qt::Key_Left:
        dx = -1;
        break;
    case Qt::Key_Right:
        dx = 1;
        break;
    case Qt::Key_Up:
        dy = -1;
        break;
    case Qt::Key_Down:
        dy = 1;
        break;
    default:
        return false;
    }
    Q_EMIT usado();
    const auto ajuste = m_ajustes.find(m_actual);
    if (ajuste != m_ajustes.end() && ajuste->second.ajuste) {
        // Just the bar's own axis is used up here; an arrow across it falls through to mover() and
        // leaves the bar.
        if (ajuste->second.direccion == Qt::Horizontal && dx != 0) {
            ajuste->second.ajuste(dx);
            return true;
        }
        if (ajuste->second.direccion == Qt::Vertical && dy != 0) {
            // Up arrives as dy -1 but has to raise the value, so the sign is turned round to give
            // paso +1.
            ajuste->second.ajuste(-dy);
            return true;
        }
    }
    mover(dx, dy);
    return true;
}

} // namespace vexto
