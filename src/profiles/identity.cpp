/*
 * Derives the identity of titles and profiles from loosely shaped data: a type and content key
 * from a record, a progress id for movies and episodes, and a key suffix from a profile id.
 * Episode ids are negative numbers packing series, season and episode, which keeps them apart from
 * positive movie ids and lets them be unpacked again.
 */
#include "identity.h"

#include "profiles.h"

namespace vexto {

namespace {

// A member that is missing or JSON null counts as absent.
const Json *presente(const Json &registro, std::string_view clave)
{
    const Json *v = json::find(registro, clave);
    return (v && !v->is_null()) ? v : nullptr;
}

} // namespace

QString tipoContenido(const Json &registro)
{
    if (!registro.is_object())
        return QStringLiteral("movie");
    QString t;
    // "__media_type" counts only when "media_type" is absent or null. A present but unknown type,
    // such as "person", gives "movie" without looking further.
    if (const Json *v = presente(registro, "media_type"))
        t = json::textOf(*v).toLower();
    else if (const Json *v2 = presente(registro, "__media_type"))
        t = json::textOf(*v2).toLower();
    if (t == QLatin1String("tv") || t == QLatin1String("series"))
        return QStringLiteral("tv");
    return QStringLiteral("movie");
}

bool esSerie(const Json &registro) { return tipoContenido(registro) == QLatin1String("tv"); }

std::optional<QString> claveContenido(const Json &registro)
{
    const Json *id = json::find(registro, "id");
    if (!id || !id->is_number())
        return std::nullopt;
    const auto entero = json::truncToInt(*id);
    if (!entero)
        return std::nullopt;
    return tipoContenido(registro) + QLatin1Char(':') + QString::number(*entero);
}

bool mismoContenido(const Json &a, const Json &b)
{
    const auto claveA = claveContenido(a);
    // Two records without a key would compare equal as nullopt, so this case is refused first.
    if (!claveA)
        return false;
    return claveA == claveContenido(b);
}

std::optional<qint64> idProgresoContenido(const Json &registro)
{
    if (!registro.is_object())
        return std::nullopt;
    const Json *v = presente(registro, "__progress_id");
    if (!v)
        v = json::find(registro, "id");
    // A "__progress_id" that is present but not a number gives nullopt; "id" is not tried in its
    // place.
    if (!v || !v->is_number())
        return std::nullopt;
    return json::truncToInt(*v);
}

qint64 idProgresoEpisodio(qint64 serieId, int temporada, int episodio)
{
    // Unsigned arithmetic: an id from the network too large for the formula
    // wraps instead of being undefined; every real id gives the same value.
    const quint64 positivo = quint64(serieId) * 1'000'000u + quint64(qint64(temporada)) * 1000u + quint64(qint64(episodio));
    // Series 1399, season 1, episode 2 gives 1399001002, negated to -1399001002.
    return qint64(0u - positivo);
}

std::optional<EpisodioDeProgreso> episodioDeIdProgreso(qint64 idProgreso)
{
    if (idProgreso >= 0)
        return std::nullopt;
    // Undoes idProgresoEpisodio: 1399001002 splits into 1399, then 1002 into season 1 and episode
    // 2. This holds while season and episode are below 1000. Below 1000000 there is no series
    // part, so the id is refused.
    const quint64 n = 0u - quint64(idProgreso);
    if (n / 1'000'000u == 0)
        return std::nullopt;
    return EpisodioDeProgreso{qint64(n / 1'000'000u), int(n % 1'000'000u / 1000u), int(n % 1000u)};
}

QString idDatosPerfil(std::optional<QString> perfilId)
{
    // A given id wins even when blank, which then means the guest and not the active profile.
    const std::optional<QString> p = perfilId ? perfilId : perfilActivoId();
    if (!p || p->trimmed().isEmpty())
        return kIdDatosInvitado;
    QString seguro = *p;
    for (QChar &c : seguro) {
        const char16_t u = c.unicode();
        const bool valido = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')
                            || u == '_' || u == '-';
        if (!valido)
            c = QLatin1Char('_');
    }
    return seguro;
}

} // namespace vexto
