#pragma once

#include <QObject>
#include <QPointF>
#include <QtQml/qqmlregistration.h>

namespace vexto {

// Recogniser of the left-edge swipe that goes back: a press near the left
// edge followed by a mostly horizontal drag to the right. Fires at most once
// per touch; the QML wrapper feeds it raw pointer events without grabbing them.
class VextoLeftEdgeBackGesture : public QObject
{
    Q_OBJECT
    QML_ELEMENT

public:
    static constexpr double kZonaMaxima = 88.0;
    static constexpr double kFraccionZona = 0.24;
    static constexpr double kDistanciaMinima = 48.0;
    static constexpr double kRelacionHorizontal = 1.12;

    using QObject::QObject;

    Q_INVOKABLE void pointerDown(int id, double x, double y, double anchoVentana);
    // True when this move fires the gesture (the caller then goes back).
    Q_INVOKABLE bool pointerMove(int id, double x, double y);
    Q_INVOKABLE void pointerUp(int id);

private:
    int m_id = -1;
    bool m_tieneInicio = false;
    QPointF m_inicio;
    bool m_disparado = false;
};

} // namespace vexto
