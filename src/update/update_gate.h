#pragma once

#include "update_service.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vexto {

// State of the update gate that wraps the app: the check made once at
// creation, then either the app or the update page, with the installer's
// download on Windows and the service's website elsewhere.
class VextoUpdateGateState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // The check is still running: a black page with a spinner.
    Q_PROPERTY(bool comprobando READ comprobando NOTIFY resultadoChanged)
    // The check is done and the app may be shown (no update, or the check failed).
    Q_PROPERTY(bool mostrarApp READ mostrarApp NOTIFY resultadoChanged)
    // The update page is shown; the back action cannot leave it.
    Q_PROPERTY(bool requerida READ requerida NOTIFY resultadoChanged)
    Q_PROPERTY(QString title READ title NOTIFY resultadoChanged)
    Q_PROPERTY(QString message READ message NOTIFY resultadoChanged)
    Q_PROPERTY(QString latestVersion READ latestVersion NOTIFY resultadoChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY progresoChanged)
    Q_PROPERTY(qint64 received READ received NOTIFY progresoChanged)
    Q_PROPERTY(qint64 total READ total NOTIFY progresoChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY progresoChanged)
    Q_PROPERTY(QString buttonText READ buttonText NOTIFY progresoChanged)
    // The button downloads and starts the installer (Windows). Elsewhere the
    // package manager updates the program: the page says the build is no
    // longer supported and the button opens the service's website.
    Q_PROPERTY(bool instalable READ instalable CONSTANT)
    // The website's address, shown where the installer is not offered.
    Q_PROPERTY(QString sitioWeb READ sitioWeb CONSTANT)

public:
    explicit VextoUpdateGateState(QObject *parent = nullptr);

    bool comprobando() const { return m_comprobando; }
    bool mostrarApp() const { return !m_comprobando && !requerida(); }
    bool requerida() const { return !m_comprobando && m_result && m_result->required; }
    QString title() const { return m_result ? m_result->title : QString(); }
    QString message() const { return m_result ? m_result->message : QString(); }
    QString latestVersion() const { return m_result ? m_result->latestVersion : QString(); }
    bool busy() const { return m_busy; }
    qint64 received() const { return m_received; }
    qint64 total() const { return m_total; }
    QString errorText() const { return m_error; }
    QString buttonText() const;
    bool instalable() const { return m_instalable; }
    QString sitioWeb() const;
    const std::optional<VextoUpdateResult> &result() const { return m_result; }

    // The update button: downloads and starts the installer; ignored while
    // busy and where the installer is not offered.
    Q_INVOKABLE void startUpdate();
    // The button where the installer is not offered: the website in the browser.
    Q_INVOKABLE void abrirSitioWeb();
    // The back action: refused on the update page.
    Q_INVOKABLE bool puedeSalir() const { return !requerida(); }

    static QString buttonText(bool busy, qint64 received, qint64 total, bool hasError);
    // The error's text without a leading "Exception: ".
    static QString cleanError(const QString &error);

Q_SIGNALS:
    void resultadoChanged();
    void progresoChanged();

private:
    QCoro::Task<> comprobar();
    QCoro::Task<> actualizar(VextoUpdateResult result);

    const bool m_instalable;
    bool m_comprobando = true;
    std::optional<VextoUpdateResult> m_result;
    bool m_busy = false;
    qint64 m_received = 0;
    qint64 m_total = 0;
    QString m_error;
};

} // namespace vexto

namespace vexto {

// Makes the shell wrap the app in the update gate.
void instalarPuertaActualizacion();

} // namespace vexto
