// Answers of the account backend (sign-in, device pairing, sign-out): what
// the account service reads from a decoded body.

#include "auth_service.h"
#include "fuzz_input.h"

using namespace vexto;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const Json datos = json::decodeObjectOrEmpty(fuzz::comoBytes(data, size));
    (void)cuenta::okVerdadero(datos);
    for (const char *clave : {"code", "message", "token", "status"})
        (void)cuenta::texto(datos, clave);
    const Json usuario = cuenta::usuarioDe(datos);
    if (!usuario.is_object())
        __builtin_trap();
    (void)cuenta::presente(usuario, "email");
    for (const char *clave : {"id", "email", "name"})
        (void)cuenta::texto(usuario, clave);
    (void)cuenta::aVariant(datos).toMap();
    return 0;
}
