/*
 * Fills the start-up loader slots with lambdas that call each profile service's cargar; nothing is
 * loaded here, only when a slot is called, so this must run before then.
 */
#include "arranque.h"

#include "app_init.h"
#include "history.h"
#include "my_list.h"
#include "preferences.h"
#include "profiles.h"

namespace vexto {

void instalarCargadoresPerfil()
{
    auto &c = InicializacionVexto::cargadores();
    c.perfil = [] { return PerfilVextoService::cargar(); };
    c.historial = [] { return HistorialProgresoService::cargar(); };
    c.miLista = [] { return MiListaService::cargar(); };
    c.preferenciasReproduccion = [] { return PreferenciasReproduccionPerfilService::cargar(); };
    c.preferencias = [] { return PreferenciasVextoService::cargar(); };
}

} // namespace vexto
