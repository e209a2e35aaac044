#pragma once

#include <QObject>
#include <QPointer>
#include <QUrl>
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
    // Pages of higher layers that the shell opens by address: the sign-in
    // screen, and the update gate that wraps the app (empty: no gate).
    Q_PROPERTY(QUrl paginaLogin READ paginaLogin WRITE setPaginaLogin NOTIFY paginasChanged)
    Q_PROPERTY(QUrl puertaActualizacion READ puertaActualizacion WRITE setPuertaActualizacion NOTIFY paginasChanged)
    // The keyboard drives the interface: a key was pressed after the last
    // use of the pointer. Focus rings are drawn only then, so a pointer user
    // sees the pages as before.
    Q_PROPERTY(bool teclado READ teclado NOTIFY tecladoChanged)

public:
    static NavegacionVexto *instance();
    static NavegacionVexto *create(QQmlEngine *, QJSEngine *);

    QObject *raiz() const { return m_raiz; }
    QObject *contenido() const { return m_contenido; }
    void setRaiz(QObject *o);
    void setContenido(QObject *o);
    QUrl paginaLogin() const { return m_paginaLogin; }
    QUrl puertaActualizacion() const { return m_puertaActualizacion; }
    void setPaginaLogin(const QUrl &url);
    void setPuertaActualizacion(const QUrl &url);
    bool teclado() const { return m_teclado; }

    // The session has ended without the user asking (the backend refused
    // it): the app's root gives way to the sign-in screen, which shows the
    // message (translated there).
    Q_INVOKABLE void pedirInicioDeSesion(const QString &mensaje);

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

Q_SIGNALS:
    void raizChanged();
    void contenidoChanged();
    void paginasChanged();
    void tecladoChanged();
    void inicioDeSesionPedido(const QString &mensaje);

private:
    // Private, so that QML asks create() for the one instance instead of making its own.
    explicit NavegacionVexto(QObject *parent = nullptr);
    QPointer<QObject> m_raiz;
    QPointer<QObject> m_contenido;
    // The account module's sign-in screen; it installs the same address at start.
    QUrl m_paginaLogin{QStringLiteral("qrc:/qt/qml/Vexto/Account/LoginVipScreen.qml")};
    QUrl m_puertaActualizacion;
    bool m_teclado = false;
};

} // namespace vexto
