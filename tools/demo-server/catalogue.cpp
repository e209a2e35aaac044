#include "catalogue.h"

#include <algorithm>

namespace vexto::demo {
namespace {

std::string poster(int id) { return "/demo/poster/" + std::to_string(id) + ".jpg"; }
std::string backdrop(int id) { return "/demo/backdrop/" + std::to_string(id) + ".jpg"; }

CatalogueMovie movie(int id, std::string imdb, std::string title, std::string original, std::string date,
                     std::string overview, double vote, int votes, int runtime, double popularity,
                     std::vector<int> genres)
{
    CatalogueMovie m;
    m.tmdbId = id;
    m.imdbId = std::move(imdb);
    m.title = std::move(title);
    m.originalTitle = std::move(original);
    m.releaseDate = std::move(date);
    m.overview = std::move(overview);
    m.voteAverage = vote;
    m.voteCount = votes;
    m.runtime = runtime;
    m.popularity = popularity;
    m.genreIds = std::move(genres);
    m.posterPath = poster(id);
    m.backdropPath = backdrop(id);
    return m;
}

CatalogueSeries show(int id, std::string imdb, std::string name, std::string original, std::string date,
                     std::string overview, double vote, int votes, double popularity, std::vector<int> genres,
                     std::vector<CatalogueSeason> seasons)
{
    CatalogueSeries s;
    s.tmdbId = id;
    s.imdbId = std::move(imdb);
    s.name = std::move(name);
    s.originalName = std::move(original);
    s.firstAirDate = std::move(date);
    s.overview = std::move(overview);
    s.voteAverage = vote;
    s.voteCount = votes;
    s.popularity = popularity;
    s.genreIds = std::move(genres);
    s.posterPath = poster(id);
    s.backdropPath = backdrop(id);
    s.seasons = std::move(seasons);
    return s;
}

struct Genre {
    int id;
    const char *es;
    const char *en;
};

// TMDB's own genre ids, movies and series together.
constexpr Genre kGenres[] = {
    {28, "Acción", "Action"},
    {12, "Aventura", "Adventure"},
    {16, "Animación", "Animation"},
    {35, "Comedia", "Comedy"},
    {80, "Crimen", "Crime"},
    {99, "Documental", "Documentary"},
    {18, "Drama", "Drama"},
    {10751, "Familia", "Family"},
    {14, "Fantasía", "Fantasy"},
    {36, "Historia", "History"},
    {27, "Terror", "Horror"},
    {10402, "Música", "Music"},
    {9648, "Misterio", "Mystery"},
    {10749, "Romance", "Romance"},
    {878, "Ciencia ficción", "Science Fiction"},
    {53, "Suspense", "Thriller"},
    {10752, "Bélica", "War"},
    {37, "Western", "Western"},
    {10759, "Action & Adventure", "Action & Adventure"},
    {10765, "Sci-Fi & Fantasy", "Sci-Fi & Fantasy"},
    {10768, "War & Politics", "War & Politics"},
};

} // namespace

bool CatalogueSeries::hasEpisode(int season, int episode) const
{
    return std::any_of(seasons.begin(), seasons.end(), [&](const CatalogueSeason &s) {
        return s.seasonNumber == season && episode >= 1 && episode <= s.episodeCount;
    });
}

const std::vector<CatalogueMovie> &movies()
{
    static const std::vector<CatalogueMovie> all{
        movie(101, "tt9900101", "El Faro de Cristal", "The Glass Lighthouse", "2021-03-12",
              "Una farera descubre que la luz de su faro muestra los barcos que aún no han zarpado.", 7.6, 1843, 118,
              84.2, {18, 9648}),
        movie(102, "tt9900102", "La Ciudad Sumergida", "The Sunken City", "2019-07-04",
              "Tres buzos encuentran bajo el lago una ciudad con las luces todavía encendidas.", 6.9, 1207, 104, 61.5,
              {12, 878}),
        movie(103, "tt9900103", "Noches de Ámbar", "Amber Nights", "2022-10-21",
              "Un pianista de hotel recibe cada noche la misma petición de una mujer que nadie más ve.", 7.2, 960, 97,
              48.9, {18, 10749}),
        movie(104, "tt9900104", "El Último Cartógrafo", "The Last Cartographer", "2018-05-18",
              "El último cartógrafo del reino debe dibujar un país que cambia de forma cada mañana.", 7.9, 2310, 131,
              72.3, {12, 14}),
        movie(105, "tt9900105", "Viento del Norte", "North Wind Rising", "2020-11-06",
              "Una patrulla de montaña queda aislada por una tormenta que no aparece en ningún radar.", 6.4, 734, 109,
              39.7, {28, 53}),
        movie(106, "tt9900106", "Los Relojes de Arena", "The Hourglass Keepers", "2023-02-10",
              "Dos hermanos heredan un taller donde cada reloj de arena guarda un día perdido.", 7.4, 1522, 112, 95.1,
              {14, 10751}),
        movie(107, "tt9900107", "Ecos en la Niebla", "Echoes in the Fog", "2017-09-29",
              "Una detective sigue unas voces que solo se oyen cuando la niebla cubre el puerto.", 6.8, 1088, 101,
              33.4, {80, 9648, 53}),
        movie(108, "tt9900108", "La Orquesta Silenciosa", "The Silent Orchestra", "2016-12-02",
              "Una orquesta de pueblo ensaya para un concierto que se celebrará en completo silencio.", 7.1, 655, 94,
              21.8, {35, 10402}),
        movie(109, "tt9900109", "Código Aurora", "Aurora Protocol", "2024-04-19",
              "Una ingeniera de satélites descubre que la aurora boreal transmite un mensaje cifrado.", 6.6, 1977, 124,
              143.6, {878, 28}),
        // TMDB knows no IMDb id for this one, so no source can be asked for it.
        movie(110, "", "El Jardín de Papel", "The Paper Garden", "2015-08-14",
              "Un niño convierte los periódicos de su abuelo en un jardín que florece con las noticias.", 7.8, 412, 88,
              12.9, {16, 10751}),
        movie(111, "tt9900111", "Marea de Cobre", "Copper Tide", "2022-06-03",
              "Una pescadora y un contrabandista se disputan un cargamento que la marea devuelve cada año.", 6.2, 588,
              106, 27.6, {80, 18}),
        movie(112, "tt9900112", "Ñandú: Un Viaje al Sur", "Rhea: A Journey South", "2019-01-25",
              "Una bióloga cruza la Patagonia siguiendo a un ñandú que parece conocer el camino.", 7.3, 503, 99, 18.4,
              {99, 12}),
    };
    return all;
}

const std::vector<CatalogueSeries> &series()
{
    static const std::vector<CatalogueSeries> all{
        show(201, "tt9900201", "Los Guardianes del Valle", "Keepers of the Valley", "2020-01-15",
             "Una familia de guardabosques protege un valle donde los animales hablan una vez al año.", 8.1, 2204,
             88.3, {10759, 18}, {{1, 6}, {2, 8}}),
        show(202, "tt9900202", "Estación Polar", "Polar Station", "2021-09-10",
             "Nueve científicos pasan el invierno en una base antártica que recibe llamadas de sí misma.", 7.7, 1650,
             76.9, {10765, 9648}, {{1, 8}, {2, 6}}),
        show(203, "tt9900203", "Crónicas del Farol", "The Lantern Chronicles", "2019-03-03",
             "Un farolero de una ciudad sin electricidad investiga los apagones que nadie puede explicar.", 7.3,
             980, 41.2, {80, 9648}, {{1, 4}, {2, 5}}),
        show(204, "tt9900204", "El Barrio de los Espejos", "The Mirror Quarter", "2023-05-26",
             "Los vecinos de un barrio descubren que sus reflejos viven una vida un día por delante.", 7.0, 731, 57.0,
             {35, 10765}, {{1, 7}, {2, 3}}),
    };
    return all;
}

const std::vector<CataloguePerson> &people()
{
    static const std::vector<CataloguePerson> all = [] {
        const char *names[] = {"Lucía Arenal",  "Mateo Quiroga",  "Valeria Sosa",   "Tomás Eguren",
                               "Inés Calvet",   "Rodrigo Laínez", "Julia Ferrán",   "Bruno Taleb",
                               "Carmen Oyarzo", "Diego Almenar",  "Noa Villaseñor", "Samuel Brito"};
        std::vector<CataloguePerson> out;
        int id = 5001;
        for (const char *n : names) {
            out.push_back({id, n, "/demo/profile/" + std::to_string(id) + ".jpg"});
            ++id;
        }
        return out;
    }();
    return all;
}

const CatalogueMovie *findMovie(int tmdbId)
{
    for (const CatalogueMovie &m : movies())
        if (m.tmdbId == tmdbId)
            return &m;
    return nullptr;
}

const CatalogueMovie *findMovieByImdb(const std::string &imdbId)
{
    if (imdbId.empty())
        return nullptr;
    for (const CatalogueMovie &m : movies())
        if (m.imdbId == imdbId)
            return &m;
    return nullptr;
}

const CatalogueSeries *findSeries(int tmdbId)
{
    for (const CatalogueSeries &s : series())
        if (s.tmdbId == tmdbId)
            return &s;
    return nullptr;
}

const CatalogueSeries *findSeriesByImdb(const std::string &imdbId)
{
    if (imdbId.empty())
        return nullptr;
    for (const CatalogueSeries &s : series())
        if (s.imdbId == imdbId)
            return &s;
    return nullptr;
}

std::string genreName(int id, const std::string &language)
{
    const bool spanish = language.rfind("es", 0) == 0;
    for (const Genre &g : kGenres)
        if (g.id == id)
            return spanish ? g.es : g.en;
    return {};
}

} // namespace vexto::demo
