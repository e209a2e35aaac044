/*
 * Runs one update check when the state object is made, then offers the way to update that suits
 * the platform. The interface follows through two signals, one for the check's outcome and one for
 * progress, errors and the button text. startUpdate() and abrirSitioWeb() exclude each other
 * through m_instalable. The coroutines can outlive the object, so they test a guarded pointer
 * before touching members after a wait.
 */
#include "update_gate.h"

#include "async.h"
#include "navigation_keys.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace vexto {

namespace {

// Interface texts, translated where they are shown.
const QString kAbrirSitioWeb = QStringLiteral("ABRIR SITIO WEB");
const QString kSitioNoAbierto = QStringLiteral("No se pudo abrir el sitio web.");

} // namespace

// The hooks must be in place before this object is made: runsInstallers is read once here.
VextoUpdateGateState::VextoUpdateGateState(QObject *parent)
    : QObject(parent)
    , m_instalable(VextoUpdateService::hooks().runsInstallers)
{
    startDetached(comprobar());
}

QCoro::Task<> VextoUpdateGateState::comprobar()
{
    QPointer<VextoUpdateGateState> self(this);
    auto task = VextoUpdateService::checkMobileUpdate();
    std::optional<VextoUpdateResult> r = co_await std::move(task);
    if (!self)
        co_return;
    // Both members change before the signal, so its listeners see a finished check. An empty
    // result makes mostrarApp() true.
    m_result = std::move(r);
    m_comprobando = false;
    Q_EMIT resultadoChanged();
}

QString VextoUpdateGateState::buttonText() const
{
    if (!m_instalable)
        return kAbrirSitioWeb;
    return buttonText(m_busy, m_received, m_total, !m_error.isEmpty());
}

QString VextoUpdateGateState::sitioWeb() const { return VextoUpdateService::websiteUrl().toString(); }

void VextoUpdateGateState::startUpdate()
{
    // Nothing is downloaded where no installer can run.
    if (!m_instalable || m_busy || !m_result)
        return;
    // Set before the coroutine starts, so a second press is ignored.
    m_busy = true;
    m_received = 0;
    m_total = 0;
    m_error.clear();
    Q_EMIT progresoChanged();
    startDetached(actualizar(*m_result));
}

QCoro::Task<> VextoUpdateGateState::actualizar(VextoUpdateResult result)
{
    QPointer<VextoUpdateGateState> self(this);
    QString error;
    try {
        // Progress may arrive after the object is gone, hence the test inside the callback.
        auto task = VextoUpdateService::startUpdate(std::move(result), [self](qint64 received, qint64 total) {
            if (!self)
                return;
            self->m_received = received;
            self->m_total = total;
            Q_EMIT self->progresoChanged();
        });
        co_await std::move(task);
    } catch (const VextoUpdateError &e) {
        error = e.mensaje();
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    } catch (...) {
        // With every exception turned into text, the busy flag below is cleared after a failure
        // too.
        error = QStringLiteral("The update failed.");
    }
    if (!self)
        co_return;
    m_busy = false;
    if (!error.isEmpty())
        m_error = cleanError(error);
    Q_EMIT progresoChanged();
}

void VextoUpdateGateState::abrirSitioWeb()
{
    if (m_instalable)
        return;
    const QUrl url = VextoUpdateService::websiteUrl();
    const auto &abrir = VextoUpdateService::hooks().openUrl;
    // An empty address or an unset hook counts as not opened.
    const bool abierto = !url.isEmpty() && abrir && abrir(url);
    const QString error = abierto ? QString() : kSitioNoAbierto;
    if (error == m_error)
        return;
    m_error = error;
    Q_EMIT progresoChanged();
}

QString VextoUpdateGateState::buttonText(bool busy, qint64 received, qint64 total, bool hasError)
{
    if (!busy)
        return hasError ? QStringLiteral("TRY AGAIN") : QStringLiteral("UPDATE NOW");
    // Covers an unknown size and keeps the division below from dividing by zero.
    if (total < 1)
        return QStringLiteral("DOWNLOADING UPDATE...");
    // 50 of 200 bytes shows 25%; 210 of 200 is held at 100%.
    const double percent = std::clamp(double(received) / double(total) * 100.0, 0.0, 100.0);
    return QStringLiteral("DOWNLOADING... %1%").arg(static_cast<int>(std::lround(percent)));
}

QString VextoUpdateGateState::cleanError(const QString &error)
{
    static const QString prefix = QStringLiteral("Exception: ");
    // Only one leading prefix is cut; the same words further in stay.
    return error.startsWith(prefix) ? error.mid(prefix.size()) : error;
}

void instalarPuertaActualizacion()
{
    NavegacionVexto::instance()->setPuertaActualizacion(
        QUrl(QStringLiteral("qrc:/qt/qml/Vexto/Update/VextoUpdateGate.qml")));
}

} // namespace vexto
