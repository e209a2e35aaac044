/*
 * Decides once per object, after start-up has finished, whether to ask for a profile, and carries
 * out the choice made on the selector page. The choice goes through cambiarPerfilRecogiendoFallo,
 * which returns the error, so the busy state and listo are settled before it is raised again.
 */
#include "selector_perfil.h"

#include "app_init.h"
#include "async.h"
#include "log.h"
#include "preferences.h"
#include "profile_tab_state.h"
#include "profiles.h"

#include <QPointer>

namespace vexto {

PreguntaPerfilInicioState::PreguntaPerfilInicioState(QObject *parent) : QObject(parent)
{
    auto *inicio = InicializacionTerminadaVexto::instancia();
    connect(inicio, &InicializacionTerminadaVexto::terminadaChanged, this, &PreguntaPerfilInicioState::decidir);
    // Start-up may already be over, in which case waiting for the signal alone could leave the
    // question undecided.
    decidir();
}

void PreguntaPerfilInicioState::decidir()
{
    // Later signals are ignored, so the question does not return after hecho.
    if (m_decidido || !InicializacionTerminadaVexto::instancia()->terminada())
        return;
    m_decidido = true;
    const bool preguntar =
        debePreguntar(int(perfilesVextoGlobal().size()), PreferenciasVextoService::preguntarPerfil());
    if (preguntar != m_preguntar) {
        m_preguntar = preguntar;
        Q_EMIT preguntarChanged();
    }
}

void PreguntaPerfilInicioState::hecho()
{
    if (!m_preguntar)
        return;
    m_preguntar = false;
    Q_EMIT preguntarChanged();
}

void SelectorPerfilState::elegir(const QString &id)
{
    startDetached(elegirTarea(id), [](const QString &e) { log::line(QStringLiteral("[VEXTO PERFIL] ") + e); });
}

QCoro::Task<> SelectorPerfilState::elegirTarea(QString id)
{
    if (m_ocupado)
        co_return;
    if (perfilActivoId() == id) {
        Q_EMIT listo();
        co_return;
    }
    m_ocupado = true;
    Q_EMIT ocupadoChanged();
    // The page may be destroyed during the switch; the pointer then turns null and no member is
    // touched.
    QPointer<SelectorPerfilState> self(this);
    const std::exception_ptr fallo = (co_await cambiarPerfilRecogiendoFallo(id)).fallo;
    if (!self)
        co_return;
    m_ocupado = false;
    Q_EMIT ocupadoChanged();
    // The page closes even when the switch failed: the shell stays usable
    // with the profile that was active.
    Q_EMIT listo();
    if (fallo)
        std::rethrow_exception(fallo);
}

} // namespace vexto
