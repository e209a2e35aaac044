#include "services.h"

namespace vexto::demo {

void registerServices(DemoServer &server)
{
    addControlRoutes(server);
    addMediaRoutes(server);
    addBackendRoutes(server);
    addUpdateRoutes(server);
}

} // namespace vexto::demo
