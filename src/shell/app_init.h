#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>

namespace vexto {

using Cargador = std::function<QCoro::Task<>()>;

// Loaders of the active profile's local data, run once per process after the
// splash has routed away. A loader that is not set is skipped.
struct CargadoresVexto {
    Cargador perfil;
    Cargador historial;
    Cargador miLista;
    Cargador preferenciasReproduccion;
    Cargador preferencias;
};

class InicializacionVexto
{
public:
    static constexpr int kLimiteCargaMs = 4000;

    static CargadoresVexto &cargadores();

    // Asks the account service for a stored session (no network). Until an
    // account service is installed the answer is "signed out".
    using RestaurarSesion = std::function<QCoro::Task<QVariantMap>()>;
    static RestaurarSesion &restaurarSesion();

    // The secondary initialisation: runs once per process, never raises.
    static QCoro::Task<> inicializarVextoDespuesDelLogin();

    // Runs loader with a 4 s limit and logs the outcome under label; never raises.
    static QCoro::Task<> cargaSeguraVexto(QString etiqueta, Cargador cargador);

    static bool ejecutada();
    static void reiniciar();   // tests: forget that it ran and drop the loaders
};

// Says when the secondary initialisation has finished: the active profile's
// data is all loaded, so switching profile may save it.
class InicializacionTerminadaVexto : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool terminada READ terminada NOTIFY terminadaChanged)

public:
    static InicializacionTerminadaVexto *instancia();
    bool terminada() const { return m_terminada; }

Q_SIGNALS:
    void terminadaChanged();

private:
    friend class InicializacionVexto;
    using QObject::QObject;
    void establecer(bool terminada);
    bool m_terminada = false;
};

// The name the signed-in user is greeted with.
QString nombreSesionRestaurada(const QString &email, const QString *nombre);

} // namespace vexto
