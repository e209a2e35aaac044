#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace vexto {

// Process-wide handles to the two navigation stacks: the root stack of the
// app (whole-window pages) and the content stack of the signed-in shell.
class NavegacionVexto : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(Navegacion)
    QML_SINGLETON
    Q_PROPERTY(QObject *vextoRootNavigatorKey READ raiz WRITE setRaiz NOTIFY raizChanged)
    Q_PROPERTY(QObject *vextoContentNavigatorKey READ contenido WRITE setContenido NOTIFY contenidoChanged)

public:
    static NavegacionVexto *instance();
    static NavegacionVexto *create(QQmlEngine *, QJSEngine *);

    QObject *raiz() const { return m_raiz; }
    QObject *contenido() const { return m_contenido; }
    void setRaiz(QObject *o);
    void setContenido(QObject *o);

Q_SIGNALS:
    void raizChanged();
    void contenidoChanged();

private:
    using QObject::QObject;
    QPointer<QObject> m_raiz;
    QPointer<QObject> m_contenido;
};

} // namespace vexto
