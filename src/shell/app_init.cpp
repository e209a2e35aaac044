/*
 * Runs the secondary start-up work once: it prepares the media engine, runs the profile loader,
 * then four more loaders side by side, and finally raises the finished flag. Engine errors and
 * loader timeouts are logged and the sequence goes on. The loaders and the session reader are
 * replaceable functions in process-wide statics, read when they are needed. The greeting name is
 * built here too, without touching that state.
 */
#include "app_init.h"

#include "async.h"
#include "log.h"
#include "media_engine.h"

#include <QRegularExpression>

namespace vexto {

namespace {
bool g_ejecutada = false;
}

CargadoresVexto &InicializacionVexto::cargadores()
{
    static CargadoresVexto c;
    return c;
}

InicializacionVexto::RestaurarSesion &InicializacionVexto::restaurarSesion()
{
    static RestaurarSesion r = []() -> QCoro::Task<QVariantMap> {
        co_return QVariantMap{{QStringLiteral("autenticado"), false}};
    };
    return r;
}

bool InicializacionVexto::ejecutada() { return g_ejecutada; }

void InicializacionVexto::reiniciar()
{
    g_ejecutada = false;
    cargadores() = {};
    InicializacionTerminadaVexto::instancia()->establecer(false);
}

InicializacionTerminadaVexto *InicializacionTerminadaVexto::instancia()
{
    static auto *i = new InicializacionTerminadaVexto();
    return i;
}

void InicializacionTerminadaVexto::establecer(bool terminada)
{
    if (m_terminada == terminada)
        return;
    m_terminada = terminada;
    Q_EMIT terminadaChanged();
}

QCoro::Task<> InicializacionVexto::cargaSeguraVexto(QString etiqueta, Cargador cargador)
{
    if (!cargador)
        co_return;
    // The loader is passed as a parameter, not captured, so it lives in the coroutine's own frame.
    // A capture would die with the temporary lambda at the end of this statement, while the
    // coroutine may still be suspended.
    QCoro::Task<> tarea = [](Cargador c) -> QCoro::Task<> { co_await c(); }(std::move(cargador));
    auto limitada = runWithTimeout(std::move(tarea), kLimiteCargaMs);
    const TimedResult r = co_await std::move(limitada);
    if (r.outcome == TimedOutcome::Finished)
        log::line(QStringLiteral("[VEXTO BOOT] ") + etiqueta + QStringLiteral(" OK"));
    else
        log::line(QStringLiteral("[VEXTO BOOT] ") + etiqueta + QStringLiteral(" omitido: ") + r.error);
}

QCoro::Task<> InicializacionVexto::inicializarVextoDespuesDelLogin()
{
    if (g_ejecutada)
        co_return;
    // Set before the first suspension, so a second call made during the run returns at once,
    // without waiting for the first to finish.
    g_ejecutada = true;
    log::line(QStringLiteral("[VEXTO BOOT] inicialización secundaria después del login"));

    // Off the interface thread: the engine's library may have been released already.
    const QString motor = MediaEngine::engineName();
    auto preparacion = MediaEngine::ensureInitializedOffThread();
    const MediaResult listo = co_await std::move(preparacion);
    if (listo)
        log::line(QStringLiteral("[VEXTO BOOT] %1 listo").arg(motor));
    else
        log::line(QStringLiteral("[VEXTO BOOT] %1 omitido: %2").arg(motor, listo.error));

    // Copied after the engine wait, so loaders installed until then still count, and replacing
    // them during a later suspension does not disturb this run.
    const CargadoresVexto c = cargadores();
    auto perfil = cargaSeguraVexto(QStringLiteral("Perfil"), c.perfil);
    co_await std::move(perfil);

    // The four others run interleaved; each is bounded on its own.
    auto historial = cargaSeguraVexto(QStringLiteral("Historial"), c.historial);
    auto miLista = cargaSeguraVexto(QStringLiteral("Mi Lista"), c.miLista);
    auto reproduccion = cargaSeguraVexto(QStringLiteral("Preferencias de reproducción"), c.preferenciasReproduccion);
    auto preferencias = cargaSeguraVexto(QStringLiteral("Preferencias"), c.preferencias);
    // QCoro tasks start when they are called, so all four are already under way and these awaits
    // only collect them: the total wait is near one 4 s limit, not four.
    co_await std::move(historial);
    co_await std::move(miLista);
    co_await std::move(reproduccion);
    co_await std::move(preferencias);
    InicializacionTerminadaVexto::instancia()->establecer(true);
}

QString nombreSesionRestaurada(const QString &email, const QString *nombreGuardado)
{
    QString nombre = nombreGuardado ? nombreGuardado->trimmed() : QString();
    if (nombre.isEmpty()) {
        static const QRegularExpression separadores(QStringLiteral("[._-]+"));
        // Without a stored name, the part of the email before the @ serves: "gran.cine__2" becomes
        // "gran cine 2", since a run of separators gives one space. If only separators were there,
        // trimming leaves nothing and the result is "USER".
        nombre = email.section(QLatin1Char('@'), 0, 0).replace(separadores, QStringLiteral(" ")).trimmed();
    }
    if (nombre.isEmpty())
        return QStringLiteral("USER");
    static const QRegularExpression blancos(QStringLiteral("\\s+"));
    QStringList piezas = nombre.split(blancos, Qt::SkipEmptyParts);
    // The rest of each word is lowered as well, also in a stored name: "cineTV" becomes "Cinetv".
    for (QString &p : piezas)
        p = p.left(1).toUpper() + p.mid(1).toLower();
    return piezas.join(QLatin1Char(' '));
}

} // namespace vexto
