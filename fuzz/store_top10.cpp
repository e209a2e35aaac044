// The cached top-10 lists read back, and the home page's cards of them.

#include "catalog_state.h"
#include "fuzz_input.h"
#include "top10.h"

using namespace vexto;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const top10::ListasCache cache = top10::leerCache(fuzz::comoQString(data, size));
    int posicion = 0;
    for (const Json &r : cache.peliculas) {
        (void)CatalogoGridStateRD::datosTop(r, ++posicion);
        (void)CatalogoGridStateRD::datosTarjeta(r, false);
    }
    posicion = 0;
    for (const Json &r : cache.series) {
        (void)CatalogoGridStateRD::datosTop(r, ++posicion);
        (void)CatalogoGridStateRD::datosHero(r, true);
    }
    return 0;
}
