#pragma once

#include <QCoroQmlTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace vexto {

// The account service for QML. Each operation returns a task whose result
// map arrives through then():
//   Cuenta.iniciarSesion(email, password).then(function (r) { ... r.autenticado ... })
class CuentaVexto : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(Cuenta)
    QML_SINGLETON

public:
    static CuentaVexto *instance();
    static CuentaVexto *create(QQmlEngine *, QJSEngine *);

    Q_INVOKABLE QCoro::QmlTask iniciarSesion(const QString &email, const QString &password);
    Q_INVOKABLE QCoro::QmlTask restaurarSesion();
    Q_INVOKABLE QCoro::QmlTask cerrarSesion();
    Q_INVOKABLE QCoro::QmlTask iniciarVinculacionDispositivo();
    Q_INVOKABLE QCoro::QmlTask consultarVinculacionDispositivo(const QString &deviceCode);
    Q_INVOKABLE QString accountIdActual() const;

private:
    explicit CuentaVexto(QObject *parent = nullptr);
};

} // namespace vexto
