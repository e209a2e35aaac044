#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace vexto {

class Timer;

// What the sign-in screen does: the password sign-in, the device pairing with
// its polling loop, and the website pages. The screen only lays it out.
class LoginVipState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool ocultarPassword READ ocultarPassword WRITE setOcultarPassword NOTIFY cambiado)
    Q_PROPERTY(bool iniciandoSesion READ iniciandoSesion NOTIFY cambiado)
    Q_PROPERTY(bool solicitandoCodigo READ solicitandoCodigo NOTIFY cambiado)
    Q_PROPERTY(bool consultando READ consultando NOTIFY cambiado)
    Q_PROPERTY(QString userCode READ userCode NOTIFY cambiado)
    Q_PROPERTY(QString verificationUri READ verificationUri NOTIFY cambiado)
    Q_PROPERTY(QString mensajeVinculacion READ mensajeVinculacion NOTIFY cambiado)
    Q_PROPERTY(int intervalo READ intervalo NOTIFY cambiado)
    Q_PROPERTY(bool sondeando READ sondeando NOTIFY cambiado)

public:
    // The account operations the screen uses; tests replace them.
    struct Servicio {
        std::function<QCoro::Task<QVariantMap>(QString, QString)> iniciarSesion;
        std::function<QCoro::Task<QVariantMap>()> iniciarVinculacion;
        std::function<QCoro::Task<QVariantMap>(QString)> consultarVinculacion;
        std::function<bool(const QUrl &)> abrirUrl;
    };
    static Servicio &servicio();   // the account service and the system browser
    static void restaurarServicio();

    static constexpr int kIntervaloPorDefecto = 3;
    static constexpr int kIntervaloMinimo = 2;
    static constexpr int kIntervaloMaximo = 10;

    explicit LoginVipState(QObject *parent = nullptr);
    ~LoginVipState() override;

    bool ocultarPassword() const { return m_ocultarPassword; }
    void setOcultarPassword(bool v);
    bool iniciandoSesion() const { return m_iniciandoSesion; }
    bool solicitandoCodigo() const { return m_solicitandoCodigo; }
    bool consultando() const { return m_consultando; }
    QString deviceCode() const { return m_deviceCode; }
    QString userCode() const { return m_userCode; }
    QString verificationUri() const { return m_verificationUri; }
    QString mensajeVinculacion() const { return m_mensajeVinculacion; }
    int intervalo() const { return m_intervalo; }
    bool sondeando() const;

    // Password sign-in with the fields as typed.
    Q_INVOKABLE void iniciarSesionReal(const QString &email, const QString &password);
    // Requests a new pairing code and polls it.
    Q_INVOKABLE void startPairing();
    // One status poll (the timer's tick).
    Q_INVOKABLE void checkPairing();
    // Opens path (e.g. "register/") under the website origin in the browser.
    Q_INVOKABLE void abrirPaginaCuenta(const QString &ruta);
    // Stops polling and ignores every answer still on its way (screen gone).
    Q_INVOKABLE void cerrar();

    Q_INVOKABLE static QString nombreParaSaludo(const QString &email, const QString &nombre);
    // Seconds between polls for the start answer's "interval".
    static int intervaloDe(const QVariant &valor);
    static QUrl urlPagina(const QString &ruta);

Q_SIGNALS:
    void cambiado();
    // Signed in: the screen gives way to the main navigation.
    void sesionIniciada(const QString &saludo);
    // A message shown through the shared alert.
    void alerta(const QString &mensaje);

private:
    QCoro::Task<> iniciarSesionTarea(QString email, QString password);
    QCoro::Task<> startPairingTarea();
    QCoro::Task<> checkPairingTarea();
    void mostrarAlerta(const QString &mensaje);
    void detenerSondeo();
    void terminar(const QString &saludo);

    Timer *m_timer = nullptr;
    bool m_cerrada = false;
    bool m_ocultarPassword = true;
    bool m_iniciandoSesion = false;
    bool m_solicitandoCodigo = false;
    bool m_consultando = false;
    QString m_deviceCode;
    QString m_userCode;
    QString m_verificationUri;
    QString m_mensajeVinculacion;
    int m_intervalo = kIntervaloPorDefecto;
    // Bumped by every pairing start, so that answers for an older code are dropped.
    quint64 m_generacion = 0;
};

} // namespace vexto
