#include "mpv_library.h"

#include "clock.h"
#include "log.h"

#include <mpv/client.h>
#include <mpv/render.h>

#include <QCoreApplication>
#include <QLibrary>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QThread>

#include <atomic>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace vexto::mpvlib {

namespace {

// One function of libmpv: resolved when the library opens, cleared when it
// closes, so that nothing calls into a closed library.
struct Ranura {
    explicit Ranura(const char *n);
    const char *nombre;
    std::atomic<QFunctionPointer> fn{nullptr};
};

std::vector<Ranura *> &ranuras()
{
    static std::vector<Ranura *> todas;
    return todas;
}

Ranura::Ranura(const char *n) : nombre(n) { ranuras().push_back(this); }

struct Biblioteca {
    QMutex mutex; // held while the library opens or closes, and around every use count change
    QLibrary *lib = nullptr;
    bool fallida = false; // it could not be opened: not tried again
    QString error;
    int usos = 0;
    int retrasoMs = kRetrasoLiberacionMs;
    int liberaciones = 0;
};

Biblioteca &biblioteca()
{
    static Biblioteca b;
    return b;
}

std::atomic<bool> g_abierta{false};

// The idle wait; lives on the interface thread, made on the clock current
// when it is armed (tests install theirs).
QPointer<Timer> &temporizador()
{
    static QPointer<Timer> t;
    return t;
}

bool abrirLocked(Biblioteca &b, QString *error)
{
    if (!b.lib && !b.fallida) {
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
                b.error = lib->errorString();
                b.fallida = true;
                delete lib;
                lib = nullptr;
            }
        }
        if (lib) {
            for (Ranura *r : ranuras())
                r->fn.store(lib->resolve(r->nombre), std::memory_order_release);
            b.lib = lib;
            g_abierta = true;
        }
    }
    if (!b.lib && error)
        *error = QStringLiteral("libmpv could not be loaded: ") + b.error;
    return b.lib != nullptr;
}

// Interface thread: arms the idle wait when nothing uses the open library,
// disarms it otherwise.
void revisar()
{
    Biblioteca &b = biblioteca();
    bool armar = false;
    int retraso = 0;
    {
        QMutexLocker lock(&b.mutex);
        armar = b.lib && b.usos == 0 && b.retrasoMs >= 0;
        retraso = b.retrasoMs;
    }
    QPointer<Timer> &t = temporizador();
    delete t.data();
    t = nullptr;
    if (!armar)
        return;
    t = new Timer(QCoreApplication::instance());
    t->setSingleShot(true);
    QObject::connect(t.data(), &Timer::timeout, t.data(), [] {
        if (liberar())
            log::line(QStringLiteral("[VEXTO VIDEO] libmpv closed: unused for %1 ms").arg(retrasoLiberacionMs()));
    });
    t->start(retraso);
}

// After a change of the use count or of the library's state, from any thread.
void programarRevision()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    if (QThread::currentThread() == app->thread())
        revisar();
    else
        QMetaObject::invokeMethod(app, &revisar, Qt::QueuedConnection);
}

void sumarUso()
{
    Biblioteca &b = biblioteca();
    {
        QMutexLocker lock(&b.mutex);
        if (b.usos++ > 0)
            return;
    }
    programarRevision();
}

void restarUso()
{
    Biblioteca &b = biblioteca();
    {
        QMutexLocker lock(&b.mutex);
        Q_ASSERT(b.usos > 0);
        if (--b.usos > 0)
            return;
    }
    programarRevision();
}

template <typename Fn>
Fn funcion(const Ranura &r)
{
    return reinterpret_cast<Fn>(r.fn.load(std::memory_order_acquire));
}

} // namespace

bool cargar(QString *error)
{
    Biblioteca &b = biblioteca();
    bool abierta = false, nueva = false;
    {
        QMutexLocker lock(&b.mutex);
        nueva = !b.lib;
        abierta = abrirLocked(b, error);
        nueva = nueva && abierta && b.usos == 0;
    }
    // Opened ahead with nothing using it yet: it closes again unless used.
    if (nueva)
        programarRevision();
    return abierta;
}

bool cargada() { return g_abierta; }

void retener() { sumarUso(); }

void soltar() { restarUso(); }

int usos()
{
    Biblioteca &b = biblioteca();
    QMutexLocker lock(&b.mutex);
    return b.usos;
}

void setRetrasoLiberacionMs(int ms)
{
    {
        Biblioteca &b = biblioteca();
        QMutexLocker lock(&b.mutex);
        b.retrasoMs = ms;
    }
    programarRevision();
}

int retrasoLiberacionMs()
{
    Biblioteca &b = biblioteca();
    QMutexLocker lock(&b.mutex);
    return b.retrasoMs;
}

bool liberar()
{
    Biblioteca &b = biblioteca();
    {
        QMutexLocker lock(&b.mutex);
        if (!b.lib || b.usos > 0)
            return false;
        // No handle is left, so no thread of libmpv runs and none of its
        // callbacks can come; the functions are cleared before the code goes.
        for (Ranura *r : ranuras())
            r->fn.store(nullptr, std::memory_order_release);
        g_abierta = false;
        b.lib->unload();
        delete b.lib;
        b.lib = nullptr;
        ++b.liberaciones;
    }
#if defined(__GLIBC__)
    // What libmpv's libraries had on the heap goes back to the system too.
    malloc_trim(0);
#endif
    return true;
}

int liberaciones()
{
    Biblioteca &b = biblioteca();
    QMutexLocker lock(&b.mutex);
    return b.liberaciones;
}

} // namespace vexto::mpvlib

// The functions of libmpv the program uses. Without the library they fail
// the way libmpv fails for a handle it cannot use. All but the few below
// take a handle or a render context, which keeps the library open.
#define VEXTO_MPV(ret, nombre, params, args, sinBiblioteca)                                       \
    namespace {                                                                                   \
    vexto::mpvlib::Ranura ranura_##nombre(#nombre);                                               \
    }                                                                                             \
    extern "C" ret nombre params                                                                  \
    {                                                                                             \
        using Fn = ret(*) params;                                                                 \
        const Fn fn = vexto::mpvlib::funcion<Fn>(ranura_##nombre);                                \
        if (!fn)                                                                                  \
            return sinBiblioteca;                                                                 \
        return fn args;                                                                           \
    }
#define VEXTO_MPV_VOID(nombre, params, args)                                                      \
    namespace {                                                                                   \
    vexto::mpvlib::Ranura ranura_##nombre(#nombre);                                               \
    }                                                                                             \
    extern "C" void nombre params                                                                 \
    {                                                                                             \
        using Fn = void(*) params;                                                                \
        if (const Fn fn = vexto::mpvlib::funcion<Fn>(ranura_##nombre))                            \
            fn args;                                                                              \
    }

namespace {
mpv_event *sinEventos()
{
    static mpv_event ninguno{};
    ninguno.event_id = MPV_EVENT_NONE;
    return &ninguno;
}

vexto::mpvlib::Ranura ranura_mpv_client_api_version("mpv_client_api_version");
vexto::mpvlib::Ranura ranura_mpv_error_string("mpv_error_string");
vexto::mpvlib::Ranura ranura_mpv_create("mpv_create");
vexto::mpvlib::Ranura ranura_mpv_terminate_destroy("mpv_terminate_destroy");
vexto::mpvlib::Ranura ranura_mpv_render_context_create("mpv_render_context_create");
vexto::mpvlib::Ranura ranura_mpv_render_context_free("mpv_render_context_free");
} // namespace

// Used without a handle: under the lock, so that the library cannot close meanwhile.
extern "C" unsigned long mpv_client_api_version(void)
{
    vexto::mpvlib::Biblioteca &b = vexto::mpvlib::biblioteca();
    QMutexLocker lock(&b.mutex);
    using Fn = unsigned long (*)(void);
    const Fn fn = vexto::mpvlib::funcion<Fn>(ranura_mpv_client_api_version);
    return fn ? fn() : 0;
}

extern "C" const char *mpv_error_string(int error)
{
    vexto::mpvlib::Biblioteca &b = vexto::mpvlib::biblioteca();
    QMutexLocker lock(&b.mutex);
    using Fn = const char *(*)(int);
    const Fn fn = vexto::mpvlib::funcion<Fn>(ranura_mpv_error_string);
    return fn ? fn(error) : "libmpv is not available";
}

// A new handle opens the library if it was closed (or waits for its close
// to end) and keeps it open until it is destroyed.
extern "C" mpv_handle *mpv_create(void)
{
    vexto::mpvlib::Biblioteca &b = vexto::mpvlib::biblioteca();
    bool primerUso = false;
    mpv_handle *h = nullptr;
    {
        QMutexLocker lock(&b.mutex);
        if (!vexto::mpvlib::abrirLocked(b, nullptr))
            return nullptr;
        using Fn = mpv_handle *(*)(void);
        if (const Fn fn = vexto::mpvlib::funcion<Fn>(ranura_mpv_create))
            h = fn();
        if (h)
            primerUso = b.usos++ == 0;
    }
    if (primerUso)
        vexto::mpvlib::programarRevision();
    return h;
}

extern "C" void mpv_terminate_destroy(mpv_handle *ctx)
{
    using Fn = void (*)(mpv_handle *);
    const Fn fn = vexto::mpvlib::funcion<Fn>(ranura_mpv_terminate_destroy);
    if (!fn || !ctx)
        return;
    // Returns once the core and its threads are gone.
    fn(ctx);
    vexto::mpvlib::restarUso();
}

extern "C" int mpv_render_context_create(mpv_render_context **res, mpv_handle *mpv, mpv_render_param *params)
{
    using Fn = int (*)(mpv_render_context **, mpv_handle *, mpv_render_param *);
    const Fn fn = vexto::mpvlib::funcion<Fn>(ranura_mpv_render_context_create);
    if (!fn)
        return MPV_ERROR_UNINITIALIZED;
    const int rc = fn(res, mpv, params);
    if (rc >= 0)
        vexto::mpvlib::sumarUso();
    return rc;
}

extern "C" void mpv_render_context_free(mpv_render_context *ctx)
{
    using Fn = void (*)(mpv_render_context *);
    const Fn fn = vexto::mpvlib::funcion<Fn>(ranura_mpv_render_context_free);
    if (!fn || !ctx)
        return;
    fn(ctx);
    vexto::mpvlib::restarUso();
}

VEXTO_MPV_VOID(mpv_free, (void *data), (data))
VEXTO_MPV_VOID(mpv_free_node_contents, (mpv_node *node), (node))
VEXTO_MPV(int, mpv_initialize, (mpv_handle *ctx), (ctx), MPV_ERROR_UNINITIALIZED)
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
VEXTO_MPV(int, mpv_render_context_get_info, (mpv_render_context *ctx, mpv_render_param param), (ctx, param),
          MPV_ERROR_UNINITIALIZED)
VEXTO_MPV(int, mpv_render_context_render, (mpv_render_context *ctx, mpv_render_param *params), (ctx, params),
          MPV_ERROR_UNINITIALIZED)
VEXTO_MPV_VOID(mpv_render_context_set_update_callback,
               (mpv_render_context *ctx, mpv_render_update_fn callback, void *callback_ctx), (ctx, callback, callback_ctx))
VEXTO_MPV(uint64_t, mpv_render_context_update, (mpv_render_context *ctx), (ctx), 0)
VEXTO_MPV_VOID(mpv_render_context_report_swap, (mpv_render_context *ctx), (ctx))
