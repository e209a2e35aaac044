#pragma once

#include "json.h"

#include <QLatin1String>
#include <QString>

#include <optional>

namespace vexto {

// How a content record (a TMDB-shaped JSON object) is identified. Every
// function accepts any JSON value and never throws.

// "movie" or "tv".
QString tipoContenido(const Json &registro);
bool esSerie(const Json &registro);

// type + ":" + integer TMDB id (movie:550, tv:1399); nullopt when the record
// is not an object or its "id" is not a number.
std::optional<QString> claveContenido(const Json &registro);

// False when a has no content key; otherwise whether both keys are equal.
bool mismoContenido(const Json &a, const Json &b);

// The id watch progress is kept under: "__progress_id" when present (episodes,
// negative), else "id"; nullopt when the one consulted is not a number.
std::optional<qint64> idProgresoContenido(const Json &registro);

// Progress id of an episode: -(series x 1 000 000 + season x 1000 + episode).
qint64 idProgresoEpisodio(qint64 serieId, int temporada, int episodio);

// What an episode's progress id stands for; nullopt for any other id.
struct EpisodioDeProgreso
{
    qint64 serieId;
    int temporada;
    int episodio;
};
std::optional<EpisodioDeProgreso> episodioDeIdProgreso(qint64 idProgreso);

// The suffix of every per-profile storage key: the profile id with anything
// but ASCII letters, digits, "_" and "-" replaced by "_", or "invitado" when
// the id is absent or blank. Without an argument the active profile is used.
QString idDatosPerfil(std::optional<QString> perfilId = std::nullopt);

inline constexpr QLatin1String kIdDatosInvitado{"invitado"};

// Per-profile storage keys: prefix + profile data id.
inline constexpr QLatin1String kPrefijoHistorial{"vexto_historial_perfil_v2_"};
inline constexpr QLatin1String kPrefijoHistorialMeta{"vexto_historial_meta_perfil_v2_"};
// Running times of the titles in progress (progress id -> ms), as the player
// last reported them: the continue-watching bar measures against them.
inline constexpr QLatin1String kPrefijoHistorialDuracion{"vexto_historial_duracion_perfil_v2_"};
// The last episode finished of each series (series id -> the episode's
// progress id): its progress is gone by then, the series page goes on after it.
inline constexpr QLatin1String kPrefijoUltimoTerminado{"vexto_ultimo_terminado_perfil_v1_"};
inline constexpr QLatin1String kPrefijoMiLista{"vexto_mi_lista_perfil_v2_"};
inline constexpr QLatin1String kPrefijoPreferenciasReproduccion{"vexto_preferencias_reproduccion_perfil_v1_"};
inline constexpr QLatin1String kPrefijoIdioma{"vexto_idioma_perfil_v2_"};
// Live-TV favourites (see favoritos_tv.h).
inline constexpr QLatin1String kPrefijoFavoritosTv{"vexto_favoritos_tv_perfil_v1_"};

} // namespace vexto
