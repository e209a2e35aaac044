#include "mpv_library.h"

#include <mpv/client.h>
#include <mpv/render.h>

#include <QLibrary>

#include <atomic>

namespace vexto::mpvlib {

namespace {

struct Biblioteca {
    QLibrary *lib = nullptr;   // never unloaded: players may outlive any owner
    QString error;
};

std::atomic<bool> g_cargada{false};

const Biblioteca &biblioteca()
{
    // A function-local static: threads that race here wait for one load.
    static const Biblioteca b = [] {
        Biblioteca r;
#ifdef Q_OS_WIN
        // Windows takes no version from QLibrary: the major version is in the
        // DLL's name, libmpv-2.dll as mpv's own build names it, mpv-2.dll in
        // older packages.
        const int major = int(MPV_CLIENT_API_VERSION >> 16);
        auto *lib = new QLibrary(QStringLiteral("libmpv-%1").arg(major));
        if (!lib->load()) {
            lib->setFileName(QStringLiteral("mpv-%1").arg(major));
#else
        // The library the headers describe: its major version follows the API's.
        auto *lib = new QLibrary(QStringLiteral("mpv"), int(MPV_CLIENT_API_VERSION >> 16));
        if (!lib->load()) {
            // Some systems ship only the unversioned name.
            lib->setFileName(QStringLiteral("mpv"));
#endif
            if (!lib->load()) {
                r.error = lib->errorString();
                delete lib;
                g_cargada = true;
                return r;
            }
        }
        r.lib = lib;
        g_cargada = true;
        return r;
    }();
    return b;
}

QFunctionPointer simbolo(const char *nombre)
{
    const Biblioteca &b = biblioteca();
    return b.lib ? b.lib->resolve(nombre) : nullptr;
}

} // namespace

bool cargar(QString *error)
{
    const Biblioteca &b = biblioteca();
    if (!b.lib && error)
        *error = QStringLiteral("libmpv could not be loaded: ") + b.error;
    return b.lib != nullptr;
}

bool cargada() { return g_cargada; }

} // namespace vexto::mpvlib

// The functions of libmpv the program uses, each resolved once. Without the
// library they fail the way libmpv fails for a handle it cannot use.
#define VEXTO_MPV(ret, nombre, params, args, sinBiblioteca)                                       \
    extern "C" ret nombre params                                                                  \
    {                                                                                             \
        using Fn = ret(*) params;                                                                 \
        static const Fn fn = reinterpret_cast<Fn>(vexto::mpvlib::simbolo(#nombre));               \
        if (!fn)                                                                                  \
            return sinBiblioteca;                                                                 \
        return fn args;                                                                           \
    }
#define VEXTO_MPV_VOID(nombre, params, args)                                                      \
    extern "C" void nombre params                                                                 \
    {                                                                                             \
        using Fn = void(*) params;                                                                \
        static const Fn fn = reinterpret_cast<Fn>(vexto::mpvlib::simbolo(#nombre));               \
        if (fn)                                                                                   \
            fn args;                                                                              \
    }

namespace {
mpv_event *sinEventos()
{
    static mpv_event ninguno{};
    ninguno.event_id = MPV_EVENT_NONE;
    return &ninguno;
}
} // namespace

VEXTO_MPV(unsigned long, mpv_client_api_version, (void), (), 0)
VEXTO_MPV(const char *, mpv_error_string, (int error), (error), "libmpv is not available")
VEXTO_MPV(mpv_handle *, mpv_create, (void), (), nullptr)
VEXTO_MPV(int, mpv_initialize, (mpv_handle *ctx), (ctx), MPV_ERROR_UNINITIALIZED)
VEXTO_MPV_VOID(mpv_terminate_destroy, (mpv_handle *ctx), (ctx))
VEXTO_MPV_VOID(mpv_free, (void *data), (data))
VEXTO_MPV_VOID(mpv_free_node_contents, (mpv_node *node), (node))
VEXTO_MPV(int, mpv_set_option_string, (mpv_handle *ctx, const char *name, const char *data), (ctx, name, data),
          MPV_ERROR_UNINITIALIZED)
VEXTO_MPV(int, mpv_set_property_string, (mpv_handle *ctx, const char *name, const char *data), (ctx, name, data),
          MPV_ERROR_UNINITIALIZED)
VEXTO_MPV(int, mpv_set_property_async,
          (mpv_handle *ctx, uint64_t reply_userdata, const char *name, mpv_format format, void *data),
          (ctx, reply_userdata, name, format, data), MPV_ERROR_UNINITIALIZED)
VEXTO_MPV(int, mpv_get_property, (mpv_handle *ctx, const char *name, mpv_format format, void *data),
          (ctx, name, format, data), MPV_ERROR_UNINITIALIZED)
VEXTO_MPV(char *, mpv_get_property_string, (mpv_handle *ctx, const char *name), (ctx, name), nullptr)
VEXTO_MPV(int, mpv_get_property_async, (mpv_handle *ctx, uint64_t reply_userdata, const char *name, mpv_format format),
          (ctx, reply_userdata, name, format), MPV_ERROR_UNINITIALIZED)
VEXTO_MPV(int, mpv_observe_property, (mpv_handle *mpv, uint64_t reply_userdata, const char *name, mpv_format format),
          (mpv, reply_userdata, name, format), MPV_ERROR_UNINITIALIZED)
VEXTO_MPV(int, mpv_command_node, (mpv_handle *ctx, mpv_node *args, mpv_node *result), (ctx, args, result),
          MPV_ERROR_UNINITIALIZED)
VEXTO_MPV(int, mpv_command_async, (mpv_handle *ctx, uint64_t reply_userdata, const char **args),
          (ctx, reply_userdata, args), MPV_ERROR_UNINITIALIZED)
VEXTO_MPV(int, mpv_command_node_async, (mpv_handle *ctx, uint64_t reply_userdata, mpv_node *args),
          (ctx, reply_userdata, args), MPV_ERROR_UNINITIALIZED)
VEXTO_MPV(mpv_event *, mpv_wait_event, (mpv_handle *ctx, double timeout), (ctx, timeout), sinEventos())
VEXTO_MPV_VOID(mpv_set_wakeup_callback, (mpv_handle *ctx, void (*cb)(void *d), void *d), (ctx, cb, d))
VEXTO_MPV(int, mpv_render_context_create, (mpv_render_context **res, mpv_handle *mpv, mpv_render_param *params),
          (res, mpv, params), MPV_ERROR_UNINITIALIZED)
VEXTO_MPV(int, mpv_render_context_get_info, (mpv_render_context *ctx, mpv_render_param param), (ctx, param),
          MPV_ERROR_UNINITIALIZED)
VEXTO_MPV(int, mpv_render_context_render, (mpv_render_context *ctx, mpv_render_param *params), (ctx, params),
          MPV_ERROR_UNINITIALIZED)
VEXTO_MPV_VOID(mpv_render_context_set_update_callback,
               (mpv_render_context *ctx, mpv_render_update_fn callback, void *callback_ctx), (ctx, callback, callback_ctx))
VEXTO_MPV(uint64_t, mpv_render_context_update, (mpv_render_context *ctx), (ctx), 0)
VEXTO_MPV_VOID(mpv_render_context_report_swap, (mpv_render_context *ctx), (ctx))
VEXTO_MPV_VOID(mpv_render_context_free, (mpv_render_context *ctx), (ctx))
