/*
 * Puts the services' routes on one server by calling their add functions in turn; a throw skips
 * the rest.
 */
#include "services.h"

namespace vexto::demo {

void registerServices(DemoServer &server)
{
    addControlRoutes(server);
    addMediaRoutes(server);
    addBackendRoutes(server);
    addUpdateRoutes(server);
    addSourceRoutes(server);
    addTmdbRoutes(server);
    addChartRoutes(server);
    addSubtitleRoutes(server);
    addEpgRoutes(server);
}

} // namespace vexto::demo
