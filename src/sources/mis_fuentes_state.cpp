/*
 * Runs the load, save and delete operations of the sources screen as coroutines and publishes
 * their progress through properties. The invokable methods start the matching task detached;
 * saving and deleting finish by awaiting a reload, so the list is read back from the service
 * instead of being edited here. Only the first source in the list is used. The object may be
 * destroyed while a task is suspended, so each task keeps a QPointer to it and checks that before
 * touching members again.
 */
#include "mis_fuentes_state.h"

#include "alert.h"
#include "async.h"
#include "log.h"

#include <QPointer>

namespace vexto {

namespace {

void registrarFallo(const QString &error) { log::line(QStringLiteral("[VEXTO FUENTES] pantalla: ") + error); }

} // namespace

MisFuentesState::MisFuentesState(QObject *parent) : QObject(parent) {}

void MisFuentesState::setOcultarDireccion(bool v)
{
    if (m_ocultarDireccion == v)
        return;
    m_ocultarDireccion = v;
    Q_EMIT cambiado();
}

// The address has its own signal, so typing does not make bindings on the other properties
// evaluate again.
void MisFuentesState::setDireccion(const QString &v)
{
    if (m_direccion == v)
        return;
    m_direccion = v;
    Q_EMIT direccionCambiada();
}

bool MisFuentesState::ofrecePeliculasSeries() const
{
    return !m_fuentes.isEmpty() && m_fuentes.constFirst().supportsMoviesAndSeries();
}

bool MisFuentesState::ofreceLiveTv() const { return !m_fuentes.isEmpty() && m_fuentes.constFirst().supportsLiveTv(); }

void MisFuentesState::recargar(bool sync) { startDetached(recargarTarea(sync), registrarFallo); }

QCoro::Task<> MisFuentesState::recargarTarea(bool sync)
{
    QPointer<MisFuentesState> self(this);
    try {
        auto carga = sync ? VextoSourceService::refreshSources() : VextoSourceService::listSources();
        const QList<VextoUserSource> fuentes = co_await std::move(carga);
        if (self)
            self->m_fuentes = fuentes;
    } catch (const std::exception &error) {
        // A failed load is only logged and the previous list stays; the code below still runs, so
        // the loading state ends either way.
        registrarFallo(QString::fromUtf8(error.what()));
    }
    if (!self)
        co_return;
    // m_cargando starts true and is not set again, so only the first load shows as loading.
    m_cargando = false;
    Q_EMIT cambiado();
}

void MisFuentesState::abrirEditor(bool conFuenteActual)
{
    setDireccion(conFuenteActual && !m_fuentes.isEmpty() ? m_fuentes.constFirst().url : QString());
    m_editorAbierto = true;
    // Each opening hides the address again, even if the user had revealed it before.
    m_ocultarDireccion = true;
    Q_EMIT cambiado();
}

void MisFuentesState::cerrarEditor()
{
    if (!m_editorAbierto)
        return;
    m_editorAbierto = false;
    Q_EMIT cambiado();
}

void MisFuentesState::guardar() { startDetached(guardarTarea(), registrarFallo); }

QCoro::Task<> MisFuentesState::guardarTarea()
{
    // Ignores a second save while one is running. The flag is set before the first co_await, so no
    // other call can slip in between.
    if (m_validando)
        co_return;
    const QString direccion = m_direccion.trimmed();
    if (direccion.isEmpty()) {
        AlertaVexto::mostrarAlertaVexto(QStringLiteral("Pega la dirección de la fuente."));
        co_return;
    }
    // With a source present, its id and name are reused and only the address changes; otherwise
    // the id stays empty and the default name applies.
    QString id;
    QString nombre = QStringLiteral("Fuente VEXTO");
    if (!m_fuentes.isEmpty()) {
        id = m_fuentes.constFirst().id;
        nombre = m_fuentes.constFirst().name;
    }
    m_validando = true;
    Q_EMIT cambiado();

    QPointer<MisFuentesState> self(this);
    QString alerta;
    bool exito = false;
    try {
        auto validacion = VextoSourceService::validateSource(id, nombre, direccion, true);
        const VextoUserSource fuente = co_await std::move(validacion);
        auto guardado = VextoSourceService::saveSource(fuente);
        co_await std::move(guardado);
        exito = true;
    } catch (const VextoContentException &error) {
        alerta = error.message();
    } catch (const VextoTimeoutException &) {
        alerta = QStringLiteral("La fuente tardó demasiado en responder. Inténtalo nuevamente.");
    } catch (const std::exception &error) {
        registrarFallo(QString::fromUtf8(error.what()));
        alerta = QStringLiteral("No se pudo validar la fuente. Revisa la dirección.");
    }
    // Shown before the check on self, because the alert uses only locals and is still useful after
    // the screen has gone.
    if (!alerta.isEmpty())
        AlertaVexto::mostrarAlertaVexto(alerta);
    if (!self)
        co_return;
    if (exito) {
        m_editorAbierto = false;
        Q_EMIT guardada();
        // m_validando stays true during this reload, which keeps further saves out. The reload's
        // own cambiado also announces that the editor has closed.
        auto recarga = recargarTarea(false);
        co_await std::move(recarga);
        if (!self)
            co_return;
    }
    m_validando = false;
    Q_EMIT cambiado();
}

void MisFuentesState::eliminar() { startDetached(eliminarTarea(), registrarFallo); }

QCoro::Task<> MisFuentesState::eliminarTarea()
{
    if (m_eliminando || m_fuentes.isEmpty())
        co_return;
    // Copied out, since the list may be replaced or destroyed while the deletion is awaited.
    const QString id = m_fuentes.constFirst().id;
    m_eliminando = true;
    Q_EMIT cambiado();

    QPointer<MisFuentesState> self(this);
    try {
        auto borrado = VextoSourceService::deleteSource(id);
        co_await std::move(borrado);
        if (self) {
            // recargarTarea logs its own load errors, so a failed reload does not raise the
            // deletion alert below.
            auto recarga = recargarTarea(false);
            co_await std::move(recarga);
        }
    } catch (const VextoContentException &error) {
        AlertaVexto::mostrarAlertaVexto(error.message());
    } catch (const std::exception &error) {
        registrarFallo(QString::fromUtf8(error.what()));
        AlertaVexto::mostrarAlertaVexto(QStringLiteral("No se pudo eliminar la fuente. Inténtalo nuevamente."));
    }
    if (!self)
        co_return;
    m_eliminando = false;
    Q_EMIT cambiado();
}

} // namespace vexto
