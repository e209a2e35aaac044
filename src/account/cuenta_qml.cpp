/*
 * Lets QML run the account operations: each one forwards to a static VextoAuthService function and
 * wraps its task as a QmlTask, with no session state kept here. The engine gets its object from
 * create, which hands out the same one that C++ code reaches through instance.
 */
#include "cuenta_qml.h"

#include "auth_service.h"

#include <QCoroQml>
#include <QQmlEngine>

namespace vexto {

CuentaVexto::CuentaVexto(QObject *parent) : QObject(parent) {}

CuentaVexto *CuentaVexto::instance()
{
    static CuentaVexto *c = new CuentaVexto();
    return c;
}

CuentaVexto *CuentaVexto::create(QQmlEngine *, QJSEngine *)
{
    // QML must know the task type before the first operation hands one over.
    static const bool registrados = [] {
        QCoro::Qml::registerTypes();
        return true;
    }();
    Q_UNUSED(registrados)
    auto *c = instance();
    // Otherwise the engine would take ownership and delete the object with itself, leaving
    // instance() with a dangling pointer.
    QQmlEngine::setObjectOwnership(c, QQmlEngine::CppOwnership);
    return c;
}

QCoro::QmlTask CuentaVexto::iniciarSesion(const QString &email, const QString &password)
{
    return VextoAuthService::iniciarSesion(email, password);
}

QCoro::QmlTask CuentaVexto::restaurarSesion() { return VextoAuthService::restaurarSesion(); }

QCoro::QmlTask CuentaVexto::cerrarSesion() { return VextoAuthService::cerrarSesion(); }

QCoro::QmlTask CuentaVexto::iniciarVinculacionDispositivo()
{
    return VextoAuthService::iniciarVinculacionDispositivo();
}

QCoro::QmlTask CuentaVexto::consultarVinculacionDispositivo(const QString &deviceCode)
{
    return VextoAuthService::consultarVinculacionDispositivo(deviceCode);
}

QString CuentaVexto::accountIdActual() const { return VextoAuthService::accountIdActual(); }

} // namespace vexto
