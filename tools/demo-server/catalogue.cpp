/*
 * Builds a made-up catalogue of movies, series and people in memory and answers lookups by id,
 * IMDb id, season and language. The first call that needs a title runs titles(), which takes the
 * hand-made entries, adds the generated ones and then indexes both lists; after that the data is
 * only read. Each generated title draws its fields from a generator seeded with its index, so
 * adding or moving a draw changes the fields drawn after it. Titles also share one book of used
 * names, which makes a generated title depend on those before it. Episodes are not stored:
 * seasonEpisodes() works them out on each call.
 */
#include "catalogue.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <set>
#include <unordered_map>

namespace vexto::demo {
namespace {

// ---- chance ------------------------------------------------------------------

std::uint64_t mix(std::uint64_t x)
{
    // The SplitMix64 step: add a constant, then alternate xor-shifts with multiplications. The
    // arithmetic is meant to wrap at 64 bits. Each stage is reversible, so two different inputs
    // cannot give the same output. Changing a constant redraws all generated data.
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

// A seeded sequence; the standard distributions differ between libraries, this does not.
struct Rng {
    std::uint64_t state;
    // The state is a plain counter and the hash does the scrambling, so a value depends on the
    // seed and on how many draws came before it.
    std::uint64_t next() { return mix(state++); }
    // Gives 0 to n - 1. n must be above zero, since the remainder by zero is undefined.
    int below(int n) { return int(next() % std::uint64_t(n)); }
    // Keeps the top 53 bits, as many as a double holds exactly, and scales them by 2^-53. The
    // result is at least 0 and below 1, which the int() casts further down rely on for their upper
    // bounds.
    double unit() { return double(next() >> 11) * 0x1.0p-53; }
    template <class T, size_t N> const T &pick(const T (&list)[N]) { return list[below(int(N))]; }
};

// Rounds to three decimals, halves away from zero: 7.6184 becomes 7618.4, then 7618, then 7.618.
double round3(double v) { return std::round(v * 1000.0) / 1000.0; }

std::string twoDigits(unsigned v) { return (v < 10 ? "0" : "") + std::to_string(v); }

std::string dateText(int year, unsigned month, unsigned day)
{
    return std::to_string(year) + "-" + twoDigits(month) + "-" + twoDigits(day);
}

// "YYYY-MM-DD" plus some days; "" stays "".
std::string addDays(const std::string &date, int days)
{
    // Without this an empty date would make std::stoi throw. Series without a first air date do
    // reach this point through dateSeasons().
    if (date.size() < 10)
        return date;
    using namespace std::chrono;
    // Reads fixed positions: year at 0, month at 5, day at 8.
    const year_month_day ymd{year{std::stoi(date.substr(0, 4))}, month{unsigned(std::stoi(date.substr(5, 2)))},
                             day{unsigned(std::stoi(date.substr(8, 2)))}};
    // Converting to sys_days makes the sum count real days, so month ends and leap years carry
    // over. 2020-01-15 plus 365 days is 2021-01-14, because 2020 has 366.
    const year_month_day later{sys_days{ymd} + std::chrono::days{days}};
    return dateText(int(later.year()), unsigned(later.month()), unsigned(later.day()));
}

// ---- words -------------------------------------------------------------------

struct Noun {
    // Stored without its article; fem later picks "La" or "El", the adjective's form, and "de la"
    // or "del".
    const char *es;
    bool fem;
    const char *en;
};
// Holds both Spanish forms so that the adjective can agree with its noun. English needs neither
// the second form nor the position flag, as its adjective goes before the noun either way.
struct Adjective {
    const char *m;
    const char *f;
    const char *en;
    bool before = false;  // Spanish puts it before the noun
};
struct Word {
    const char *es;
    const char *en;
};

// pick() turns a draw into a position using the table's size, so adding, removing or reordering
// entries here or in the tables below gives existing ids other titles and texts.
constexpr Noun kNouns[] = {
    {"Sombra", true, "Shadow"},      {"Llama", true, "Flame"},         {"Isla", true, "Island"},
    {"Ciudad", true, "City"},        {"Torre", true, "Tower"},         {"Noche", true, "Night"},
    {"Puerta", true, "Door"},        {"Estrella", true, "Star"},       {"Tormenta", true, "Storm"},
    {"Promesa", true, "Promise"},    {"Máscara", true, "Mask"},        {"Brújula", true, "Compass"},
    {"Corona", true, "Crown"},       {"Huella", true, "Footprint"},    {"Memoria", true, "Memory"},
    {"Canción", true, "Song"},       {"Ventana", true, "Window"},      {"Carta", true, "Letter"},
    {"Llave", true, "Key"},          {"Señal", true, "Signal"},        {"Cosecha", true, "Harvest"},
    {"Marea", true, "Tide"},         {"Frontera", true, "Frontier"},   {"Travesía", true, "Crossing"},
    {"Faro", false, "Lighthouse"},   {"Puente", false, "Bridge"},      {"Jardín", false, "Garden"},
    {"Espejo", false, "Mirror"},     {"Silencio", false, "Silence"},   {"Camino", false, "Road"},
    {"Reino", false, "Kingdom"},     {"Secreto", false, "Secret"},     {"Invierno", false, "Winter"},
    {"Verano", false, "Summer"},     {"Horizonte", false, "Horizon"},  {"Guardián", false, "Guardian"},
    {"Viajero", false, "Traveler"},  {"Laberinto", false, "Labyrinth"}, {"Eco", false, "Echo"},
    {"Tren", false, "Train"},        {"Muelle", false, "Pier"},        {"Relámpago", false, "Lightning"},
    {"Latido", false, "Heartbeat"},  {"Umbral", false, "Threshold"},   {"Sueño", false, "Dream"},
    {"Refugio", false, "Refuge"},    {"Testigo", false, "Witness"},    {"Archivo", false, "Archive"},
    {"Mapa", false, "Map"},          {"Juramento", false, "Oath"},     {"Naufragio", false, "Shipwreck"},
    {"Hilo", false, "Thread"},
};

constexpr Adjective kAdjectives[] = {
    {"Perdido", "Perdida", "Lost"},         {"Oculto", "Oculta", "Hidden"},
    {"Último", "Última", "Last", true},     {"Eterno", "Eterna", "Eternal"},
    {"Dorado", "Dorada", "Golden"},         {"Roto", "Rota", "Broken"},
    {"Salvaje", "Salvaje", "Wild"},         {"Silencioso", "Silenciosa", "Silent"},
    {"Olvidado", "Olvidada", "Forgotten"},  {"Lejano", "Lejana", "Distant"},
    {"Oscuro", "Oscura", "Dark"},           {"Helado", "Helada", "Frozen"},
    {"Prohibido", "Prohibida", "Forbidden"}, {"Dormido", "Dormida", "Sleeping"},
    {"Errante", "Errante", "Wandering"},    {"Invisible", "Invisible", "Invisible"},
    {"Primer", "Primera", "First", true},   {"Escarlata", "Escarlata", "Scarlet"},
    {"Infinito", "Infinita", "Endless"},    {"Robado", "Robada", "Stolen"},
};

constexpr Word kMaterials[] = {
    {"Plata", "Silver"}, {"Cristal", "Glass"}, {"Cobre", "Copper"}, {"Ceniza", "Ash"},    {"Ámbar", "Amber"},
    {"Hierro", "Iron"},  {"Papel", "Paper"},   {"Humo", "Smoke"},   {"Sal", "Salt"},      {"Arena", "Sand"},
    {"Niebla", "Fog"},   {"Hielo", "Ice"},     {"Seda", "Silk"},    {"Piedra", "Stone"},  {"Oro", "Gold"},
    {"Jade", "Jade"},    {"Marfil", "Ivory"},  {"Bronce", "Bronze"}, {"Acero", "Steel"},  {"Cera", "Wax"},
};

// Places are nouns with a gender because ofPlace() has to choose between "del Río" and "de la
// Luna".
constexpr Noun kPlaces[] = {
    {"Río", false, "River"},     {"Norte", false, "North"},    {"Puerto", false, "Harbor"},
    {"Valle", false, "Valley"},  {"Lago", false, "Lake"},      {"Mar", false, "Sea"},
    {"Páramo", false, "Moor"},   {"Acantilado", false, "Cliff"}, {"Montaña", true, "Mountain"},
    {"Bahía", true, "Bay"},      {"Colina", true, "Hill"},     {"Selva", true, "Jungle"},
    {"Pradera", true, "Prairie"}, {"Luna", true, "Moon"},      {"Llanura", true, "Plain"},
};

// Overviews: who, what, and what goes wrong meanwhile.
constexpr Word kWho[] = {
    {"Una joven cartógrafa", "A young mapmaker"},     {"Un detective retirado", "A retired detective"},
    {"Una hermana mayor", "An older sister"},         {"Un músico sin suerte", "A luckless musician"},
    {"Una capitana de barco", "A ship captain"},      {"Un grupo de estudiantes", "A group of students"},
    {"Una científica obstinada", "A stubborn scientist"}, {"Un viejo relojero", "An old watchmaker"},
    {"Una familia de granjeros", "A family of farmers"}, {"Un ladrón arrepentido", "A reformed thief"},
    {"Una piloto de carreras", "A racing driver"},    {"Un maestro rural", "A country teacher"},
};
// Each phrase starts with a verb in the third person singular, so it fits after any entry of kWho,
// whose subjects are singular too. A new entry in either table has to keep to that.
constexpr Word kWhat[] = {
    {"descubre un mapa que nadie debería haber dibujado", "discovers a map nobody should have drawn"},
    {"recibe cartas enviadas desde el futuro", "receives letters sent from the future"},
    {"hereda una casa que cambia de lugar cada noche", "inherits a house that moves every night"},
    {"busca a un testigo que desapareció hace veinte años", "searches for a witness who vanished twenty years ago"},
    {"intenta salvar el último cine del pueblo", "tries to save the town's last cinema"},
    {"sigue la pista de un tren que nunca llegó a su destino", "follows the trail of a train that never arrived"},
    {"acepta un trabajo en una isla sin nombre", "takes a job on an island with no name"},
    {"encuentra una radio que capta voces del pasado", "finds a radio that picks up voices from the past"},
    {"se une a una expedición hacia el norte helado", "joins an expedition to the frozen north"},
    {"debe proteger un secreto que podría cambiarlo todo", "must protect a secret that could change everything"},
    {"prepara un último golpe con su antigua banda", "plans one last heist with the old crew"},
    {"regresa a casa para un funeral inesperado", "returns home for an unexpected funeral"},
};
// Whole clauses in lower case without a full stop; overviewPair() puts them after "mientras" or
// "while" and adds the stop.
constexpr Word kMeanwhile[] = {
    {"una tormenta aísla la ciudad", "a storm cuts the town off"},
    {"el invierno se niega a terminar", "winter refuses to end"},
    {"alguien borra sus recuerdos", "someone erases their memories"},
    {"las mareas dejan de obedecer a la luna", "the tides stop obeying the moon"},
    {"un viejo enemigo vuelve a la ciudad", "an old enemy returns to town"},
    {"las luces del puerto se apagan una a una", "the harbor lights go out one by one"},
    {"el pueblo entero guarda silencio", "the whole village keeps quiet"},
    {"una elección decide el destino del país", "an election decides the country's fate"},
};

// 14 first names and 13 last names give 182 combinations, well above the 48 that people() has to
// find.
constexpr const char *kFirstNames[] = {"Alba",  "Marcos", "Elena", "Iván",   "Sofía", "Joaquín", "Clara",
                                       "Hugo",  "Irene",  "Pablo", "Lorena", "Martín", "Adela",  "Gael"};
constexpr const char *kLastNames[] = {"Roldán", "Esparza", "Mendía", "Ulloa",  "Cabral", "Ibarra", "Sanjurjo",
                                      "Vidal",  "Etxeberri", "Lozano", "Padrón", "Quintana", "Orduña"};

std::string withArticle(const Noun &n) { return std::string(n.fem ? "La " : "El ") + n.es; }

// "La Sombra Perdida", "El Último Faro"
std::string describedNoun(const Noun &n, const Adjective &a)
{
    // The form follows the noun's gender: Puerta with Roto gives "La Puerta Rota", Faro gives "El
    // Faro Roto".
    const std::string adjective = n.fem ? a.f : a.m;
    if (a.before)
        return std::string(n.fem ? "La " : "El ") + adjective + " " + n.es;
    return withArticle(n) + " " + adjective;
}
// Spanish contracts "de el" to "del", so only the feminine form keeps a separate article.
std::string ofPlace(const Noun &p) { return std::string(p.fem ? "de la " : "del ") + p.es; }

struct TitlePair {
    std::string es;
    std::string en;
};

// Draws one title in both languages from the same words, so the two stay translations of each
// other. Out of 20 patterns, 8 use a material, 6 an adjective, 4 a place, and one each makes "Más
// Allá" and "Operación". Titles may repeat between calls; TitleBook::fresh() rejects the repeats.
TitlePair movieTitle(Rng &r)
{
    // Drawn before the pattern, even though the last two patterns do not use it. Moving it into
    // the branches would shift the later draws of every generated movie.
    const Noun &n = r.pick(kNouns);
    const int pattern = r.below(20);
    if (pattern < 8) {
        const Word &m = r.pick(kMaterials);
        return {withArticle(n) + " de " + m.es, std::string("The ") + m.en + " " + n.en};
    }
    if (pattern < 14) {
        const Adjective &a = r.pick(kAdjectives);
        return {describedNoun(n, a), std::string("The ") + a.en + " " + n.en};
    }
    if (pattern < 18) {
        const Noun &p = r.pick(kPlaces);
        return {withArticle(n) + " " + ofPlace(p), std::string("The ") + n.en + " of the " + p.en};
    }
    if (pattern == 18) {
        const Noun &p = r.pick(kPlaces);
        return {"Más Allá " + ofPlace(p), std::string("Beyond the ") + p.en};
    }
    const Word &m = r.pick(kMaterials);
    return {std::string("Operación ") + m.es, std::string("Operation ") + m.en};
}

// Three patterns in ten borrow a movie title. The other shapes can give only 102 different titles
// (15 places twice, 52 nouns, 20 materials), fewer than the generated series, so the movie shapes
// have to supply the rest when fresh() draws again.
TitlePair seriesTitle(Rng &r)
{
    const int pattern = r.below(10);
    if (pattern < 3)
        return movieTitle(r);
    if (pattern < 5) {
        const Noun &p = r.pick(kPlaces);
        return {"Crónicas " + ofPlace(p), std::string(p.en) + " Chronicles"};
    }
    if (pattern < 7) {
        const Noun &n = r.pick(kNouns);
        return {std::string("Expediente ") + n.es, std::string("The ") + n.en + " Files"};
    }
    if (pattern < 9) {
        const Word &m = r.pick(kMaterials);
        return {std::string("Distrito ") + m.es, std::string(m.en) + " District"};
    }
    const Noun &p = r.pick(kPlaces);
    return {"La Casa " + ofPlace(p), std::string("The ") + p.en + " House"};
}

// Joins three independent picks into one sentence per language. There are 12 * 12 * 8 = 1152
// combinations and no check for repeats, so two titles may share an overview.
TitlePair overviewPair(Rng &r)
{
    const Word &who = r.pick(kWho);
    const Word &what = r.pick(kWhat);
    const Word &meanwhile = r.pick(kMeanwhile);
    return {std::string(who.es) + " " + what.es + " mientras " + meanwhile.es + ".",
            std::string(who.en) + " " + what.en + " while " + meanwhile.en + "."};
}

// Titles are unique in both languages across movies and series, so a search
// or a chart names one title only.
class TitleBook {
public:
    bool take(const TitlePair &t)
    {
        // Compares folded text, so titles that differ just in case, accents or punctuation count
        // as the same. Both languages go into one set, so a Spanish title also clashes with
        // another entry's English one.
        const std::string es = foldTitle(t.es), en = foldTitle(t.en);
        // Both keys are checked before either is stored, so a rejected pair leaves the book as it
        // was.
        if (m_seen.count(es) || m_seen.count(en))
            return false;
        m_seen.insert(es);
        m_seen.insert(en);
        return true;
    }
    // Draws until a pair is free and records it. Each rejected pair uses up draws from r, so a
    // clash also changes the fields the caller draws next. The loop ends only if make can still
    // produce an unused pair; keep the word tables large enough when raising the number of
    // generated titles.
    TitlePair fresh(Rng &r, TitlePair (*make)(Rng &))
    {
        for (;;) {
            TitlePair t = make(r);
            if (take(t))
                return t;
        }
    }

private:
    std::set<std::string> m_seen;
};

TitleBook &titleBook()
{
    // Has no lock of its own. It is used just while titles() builds its static data, which C++
    // lets one thread do while others wait.
    static TitleBook book;
    return book;
}

std::string imdbOf(int tmdbId)
{
    // Holds the longest case: four letters and digits, up to 11 characters for an int, and the
    // terminator. Id 1001 gives "tt9901001", the same shape as the hand-made ids.
    char buf[16];
    std::snprintf(buf, sizeof buf, "tt99%05d", tmdbId);
    return buf;
}

std::string imagePath(const char *kind, int id, const char *suffix)
{
    // For example "/movie/101-p.jpg" for a poster and "-b" for a backdrop; people pass an empty
    // suffix and get "/person/5001.jpg".
    return std::string("/") + kind + "/" + std::to_string(id) + suffix + ".jpg";
}

std::vector<int> genresFor(Rng &r, int primary, const std::vector<int> &pool)
{
    // The primary genre stays in front; generatedSeries() reads front() to tell whether a series
    // is a comedy.
    std::vector<int> out{primary};
    // About 45% of titles get no extra genre, 40% one and 15% two (0.55 * 0.27). The second number
    // is drawn only when the first is below 0.55.
    const int extra = r.unit() < 0.55 ? (r.unit() < 0.27 ? 2 : 1) : 0;
    // Draws again on a duplicate, so the pool must hold at least two genres besides the primary
    // one or this could loop forever.
    while (int(out.size()) < 1 + extra) {
        const int g = pool[size_t(r.below(int(pool.size())))];
        if (std::find(out.begin(), out.end(), g) == out.end())
            out.push_back(g);
    }
    return out;
}

// ---- hand-made titles --------------------------------------------------------

CatalogueMovie movie(int id, std::string imdb, std::string title, std::string english, std::string date,
                     std::string overview, std::string overviewEn, double vote, int votes, int runtime,
                     double popularity, std::vector<int> genres)
{
    CatalogueMovie m;
    m.tmdbId = id;
    m.imdbId = std::move(imdb);
    m.title = std::move(title);
    m.englishTitle = std::move(english);
    // Copies from the member, not from the parameter, which was moved from on the line above and
    // no longer holds the title.
    m.originalTitle = m.englishTitle;
    m.releaseDate = std::move(date);
    m.overview = std::move(overview);
    m.overviewEn = std::move(overviewEn);
    m.voteAverage = vote;
    m.voteCount = votes;
    m.runtime = runtime;
    m.popularity = popularity;
    m.genreIds = std::move(genres);
    m.posterPath = imagePath("movie", id, "-p");
    m.backdropPath = imagePath("movie", id, "-b");
    return m;
}

// Call it once firstAirDate and seasons are both set. It replaces any date a season already has,
// and an empty first air date gives every season an empty one.
void dateSeasons(CatalogueSeries &s)
{
    for (CatalogueSeason &season : s.seasons) {
        // Seasons start 365 days apart: season 1 on the first air date, season 3 after 730 days.
        // Season 0 starts after 200 days, since the formula would put it a year before the series.
        const int offset = season.seasonNumber == 0 ? 200 : (season.seasonNumber - 1) * 365;
        season.airDate = addDays(s.firstAirDate, offset);
    }
}

CatalogueSeries show(int id, std::string imdb, std::string name, std::string english, std::string date,
                     std::string overview, std::string overviewEn, double vote, int votes, double popularity,
                     std::vector<int> genres, std::vector<CatalogueSeason> seasons, bool onAir)
{
    CatalogueSeries s;
    s.tmdbId = id;
    s.imdbId = std::move(imdb);
    s.name = std::move(name);
    s.englishName = std::move(english);
    s.originalName = s.englishName;
    s.firstAirDate = std::move(date);
    s.overview = std::move(overview);
    s.overviewEn = std::move(overviewEn);
    s.voteAverage = vote;
    s.voteCount = votes;
    s.popularity = popularity;
    s.genreIds = std::move(genres);
    s.posterPath = imagePath("tv", id, "-p");
    s.backdropPath = imagePath("tv", id, "-b");
    s.seasons = std::move(seasons);
    s.onTheAir = onAir;
    // Last, because it needs both the date and the seasons that were moved in above.
    dateSeasons(s);
    return s;
}

// Ids must differ from each other and from the generated range that starts at 1001; on a duplicate
// the index in titles() would keep just the later movie.
std::vector<CatalogueMovie> handMadeMovies()
{
    return {
        movie(101, "tt9900101", "El Faro de Cristal", "The Glass Lighthouse", "2021-03-12",
              "Una farera descubre que la luz de su faro muestra los barcos que aún no han zarpado.",
              "A lighthouse keeper finds that her beam shows the ships that have not yet set sail.", 7.6, 1843, 118,
              84.2, {18, 9648}),
        movie(102, "tt9900102", "La Ciudad Sumergida", "The Sunken City", "2019-07-04",
              "Tres buzos encuentran bajo el lago una ciudad con las luces todavía encendidas.",
              "Three divers find a city under the lake with its lights still on.", 6.9, 1207, 104, 61.5, {12, 878}),
        movie(103, "tt9900103", "Noches de Ámbar", "Amber Nights", "2022-10-21",
              "Un pianista de hotel recibe cada noche la misma petición de una mujer que nadie más ve.",
              "A hotel pianist gets the same request every night from a woman nobody else can see.", 7.2, 960, 97,
              48.9, {18, 10749}),
        movie(104, "tt9900104", "El Último Cartógrafo", "The Last Cartographer", "2018-05-18",
              "El último cartógrafo del reino debe dibujar un país que cambia de forma cada mañana.",
              "The kingdom's last cartographer must map a country that changes shape every morning.", 7.9, 2310,
              131, 72.3, {12, 14}),
        movie(105, "tt9900105", "Viento del Norte", "North Wind Rising", "2020-11-06",
              "Una patrulla de montaña queda aislada por una tormenta que no aparece en ningún radar.",
              "A mountain patrol is cut off by a storm that shows on no radar.", 6.4, 734, 109, 39.7, {28, 53}),
        movie(106, "tt9900106", "Los Relojes de Arena", "The Hourglass Keepers", "2023-02-10",
              "Dos hermanos heredan un taller donde cada reloj de arena guarda un día perdido.",
              "Two siblings inherit a workshop where every hourglass holds a lost day.", 7.4, 1522, 112, 95.1,
              {14, 10751}),
        movie(107, "tt9900107", "Ecos en la Niebla", "Echoes in the Fog", "2017-09-29",
              "Una detective sigue unas voces que solo se oyen cuando la niebla cubre el puerto.",
              "A detective follows voices that can only be heard when fog covers the harbor.", 6.8, 1088, 101, 33.4,
              {80, 9648, 53}),
        movie(108, "tt9900108", "La Orquesta Silenciosa", "The Silent Orchestra", "2016-12-02",
              "Una orquesta de pueblo ensaya para un concierto que se celebrará en completo silencio.",
              "A village orchestra rehearses for a concert to be played in complete silence.", 7.1, 655, 94, 21.8,
              {35, 10402}),
        movie(109, "tt9900109", "Código Aurora", "Aurora Protocol", "2024-04-19",
              "Una ingeniera de satélites descubre que la aurora boreal transmite un mensaje cifrado.",
              "A satellite engineer discovers that the northern lights carry a coded message.", 6.6, 1977, 124,
              143.6, {878, 28}),
        // TMDB knows no IMDb id for this one, so no source can be asked for it.
        movie(110, "", "El Jardín de Papel", "The Paper Garden", "2015-08-14",
              "Un niño convierte los periódicos de su abuelo en un jardín que florece con las noticias.",
              "A boy turns his grandfather's newspapers into a garden that blooms with the news.", 7.8, 412, 88,
              12.9, {16, 10751}),
        movie(111, "tt9900111", "Marea de Cobre", "Copper Tide", "2022-06-03",
              "Una pescadora y un contrabandista se disputan un cargamento que la marea devuelve cada año.",
              "A fisherwoman and a smuggler fight over a cargo the tide brings back every year.", 6.2, 588, 106, 27.6,
              {80, 18}),
        movie(112, "tt9900112", "Ñandú: Un Viaje al Sur", "Rhea: A Journey South", "2019-01-25",
              "Una bióloga cruza la Patagonia siguiendo a un ñandú que parece conocer el camino.",
              "A biologist crosses Patagonia following a rhea that seems to know the way.", 7.3, 503, 99, 18.4,
              {99, 12}),
    };
}

// Series 203 gathers the unusual cases: a season 0, a season 3 without episodes and a marked
// episode in season 1. For its season 3, season() finds an entry while seasonEpisodes() returns an
// empty list, the same list as for an unknown season.
std::vector<CatalogueSeries> handMadeSeries()
{
    return {
        show(201, "tt9900201", "Los Guardianes del Valle", "Keepers of the Valley", "2020-01-15",
             "Una familia de guardabosques protege un valle donde los animales hablan una vez al año.",
             "A family of rangers guards a valley where the animals speak once a year.", 8.1, 2204, 88.3,
             {10759, 18}, {{1, 6}, {2, 8}}, false),
        show(202, "tt9900202", "Estación Polar", "Polar Station", "2021-09-10",
             "Nueve científicos pasan el invierno en una base antártica que recibe llamadas de sí misma.",
             "Nine scientists winter at an Antarctic base that keeps getting calls from itself.", 7.7, 1650, 76.9,
             {10765, 9648}, {{1, 8}, {2, 6}}, true),
        show(203, "tt9900203", "Crónicas del Farol", "The Lantern Chronicles", "2019-03-03",
             "Un farolero de una ciudad sin electricidad investiga los apagones que nadie puede explicar.",
             "A lamplighter in a city without electricity investigates blackouts nobody can explain.", 7.3, 980,
             41.2, {80, 9648},
             {{0, 2}, {1, 4, {}, true, 3}, {2, 5}, {3, 0}, {4, 3, {}, false}}, false),
        show(204, "tt9900204", "El Barrio de los Espejos", "The Mirror Quarter", "2023-05-26",
             "Los vecinos de un barrio descubren que sus reflejos viven una vida un día por delante.",
             "The residents of a neighbourhood find their reflections living one day ahead.", 7.0, 731, 57.0,
             {35, 10765}, {{1, 7}, {2, 3}}, true),
    };
}

// ---- generated titles --------------------------------------------------------

constexpr int kFirstGeneratedMovie = 1001;
// Gives ids 1001 to 1500, and the series below 3001 to 3356. generatedMovie() and
// generatedSeries() single out some ids in these ranges, such as 1234 and 3099, so lower counts
// could drop those cases.
constexpr int kGeneratedMovies = 500;
constexpr int kFirstGeneratedSeries = 3001;
constexpr int kGeneratedSeries = 356;

// The genres of the home rows come first: every row genre gets its share of titles.
const std::vector<int> kMovieRowGenres{28, 12, 878, 35, 16, 18, 80, 53, 27, 10749, 99, 10751};
// The row genres plus six more, which a generated movie can get only as an extra genre. These
// vectors are filled during program start-up, so titles() must not be called from another file's
// static initialiser.
const std::vector<int> kMovieGenres{28, 12, 878, 35, 16, 18, 80, 53, 27, 10749, 99, 10751, 14, 36, 9648, 10402, 10752, 37};
const std::vector<int> kSeriesRowGenres{10759, 18, 35, 80, 9648, 10765, 16, 99, 10751, 10764, 10768};
// Adds four genres to the row genres; for generated series these too come up only as extras.
const std::vector<int> kSeriesGenres{10759, 18, 35, 80, 9648, 10765, 16, 99, 10751, 10764, 10768, 10762, 10766, 10767, 37};

CatalogueMovie generatedMovie(int index)
{
    // Seeds lie 7919 apart, so the counters of two neighbouring movies do not meet as long as each
    // makes fewer draws than that.
    Rng r{std::uint64_t(index) * 7919 + 17};
    CatalogueMovie m;
    m.tmdbId = kFirstGeneratedMovie + index;
    const TitlePair t = titleBook().fresh(r, movieTitle);
    m.title = t.es;
    m.englishTitle = t.en;
    // Indexes 4, 13, 22 and so on are Spanish originals; the others use the English title as the
    // original one.
    if (index % 9 == 4) {
        m.originalLanguage = "es";
        m.originalTitle = t.es;
    } else {
        m.originalTitle = t.en;
    }
    const bool recent = index % 7 == 0;
    // Recent movies fall in 2024 or 2025. The rest run from 2023 back to 1976, and the power
    // crowds them towards the later years: a draw of 0.5 gives 48 * 0.33 = 15.8, cut to 15, so
    // 2008.
    int year = recent ? 2024 + r.below(2) : 2023 - int(48 * std::pow(r.unit(), 1.6));
    // Days stop at 28 so that the date exists in every month.
    m.releaseDate = dateText(year, unsigned(1 + r.below(12)), unsigned(1 + r.below(28)));
    if (m.tmdbId == 1077)
        m.releaseDate = "";
    else if (m.tmdbId == 1234)
        m.releaseDate = "202";
    // Drawn even when the next test drops it, so a movie without an overview keeps the same later
    // fields.
    const TitlePair o = overviewPair(r);
    if (index % 89 != 30) {
        m.overview = o.es;
        m.overviewEn = o.en;
    }
    // The cube keeps most values low with a few high ones: a draw of 0.5 gives 2 + 900 * 0.125 =
    // 114.5, or 171.75 for a recent movie.
    m.popularity = round3((2.0 + 900.0 * std::pow(r.unit(), 3.0)) * (recent ? 1.5 : 1.0));
    // A movie nobody has voted on, such as index 5. This branch makes no draws, so its runtime and
    // genres come from earlier values in the sequence than they otherwise would.
    if (index % 97 == 5) {
        m.voteAverage = 0;
        m.voteCount = 0;
    } else {
        m.voteAverage = round3(4.5 + 4.3 * r.unit());
        // Votes grow with popularity: at 100 and a draw of 0.5 this is 20 + 100 * 15 = 1520.
        // Popularity must therefore be set first.
        m.voteCount = 20 + int(m.popularity * (5.0 + 20.0 * r.unit()));
    }
    m.runtime = 82 + r.below(84);
    // Goes round the row genres by index, so 500 movies give each of the 12 genres 41 or 42 as its
    // primary one.
    m.genreIds = genresFor(r, kMovieRowGenres[size_t(index) % kMovieRowGenres.size()], kMovieGenres);
    // Index 50 and every 101st after it have no IMDb id, so findMovieByImdb() cannot reach them.
    // The tests below leave out posters and backdrops in the same way, with other steps so that
    // the gaps mostly fall on different movies.
    if (index % 101 != 50)
        m.imdbId = imdbOf(m.tmdbId);
    if (index % 61 != 13)
        m.posterPath = imagePath("movie", m.tmdbId, "-p");
    if (index % 43 != 20)
        m.backdropPath = imagePath("movie", m.tmdbId, "-b");
    return m;
}

CatalogueSeries generatedSeries(int index)
{
    Rng r{std::uint64_t(index) * 104729 + 5};
    CatalogueSeries s;
    s.tmdbId = kFirstGeneratedSeries + index;
    const TitlePair t = titleBook().fresh(r, seriesTitle);
    s.name = t.es;
    s.englishName = t.en;
    if (s.tmdbId == 3005) {
        // Its English name carries a country, as TMDB does for remakes; the chart names it without.
        s.englishName += " (US)";
    }
    if (index % 9 == 7) {
        s.originalLanguage = "es";
        s.originalName = t.es;
    } else {
        s.originalName = s.englishName;
    }
    s.onTheAir = index % 4 == 0;
    // Runs from 2025 back to 1991, with more series in the later years.
    const int year = 2025 - int(35 * std::pow(r.unit(), 1.8));
    s.firstAirDate = dateText(year, unsigned(1 + r.below(12)), unsigned(1 + r.below(28)));
    // Its seasons and episodes end up without dates as well, because addDays() passes an empty
    // date through.
    if (s.tmdbId == 3099)
        s.firstAirDate = "";
    const TitlePair o = overviewPair(r);
    if (index % 71 != 12) {
        s.overview = o.es;
        s.overviewEn = o.en;
    }
    s.popularity = round3((2.0 + 700.0 * std::pow(r.unit(), 3.0)) * (s.onTheAir ? 1.4 : 1.0));
    // Puts this series above all others: generated series stay below 702 * 1.4 = 982.8 and
    // generated movies below 1353. Set before the vote count, which is worked out from it.
    if (s.tmdbId == 3005)
        s.popularity = 1850.5;
    s.voteAverage = round3(5.5 + 3.6 * r.unit());
    s.voteCount = 10 + int(s.popularity * (3.0 + 10.0 * r.unit()));
    s.genreIds = genresFor(r, kSeriesRowGenres[size_t(index) % kSeriesRowGenres.size()], kSeriesGenres);
    // Looks at the primary genre alone; a series with comedy as an extra genre keeps the longer
    // episodes and shorter seasons.
    const bool comedy = s.genreIds.front() == 35;
    s.episodeRuntime = comedy ? 22 + r.below(9) : 40 + r.below(21);
    // Every sixth series gets a season 0 with one to three episodes, placed ahead of the numbered
    // seasons.
    if (index % 6 == 0)
        s.seasons.push_back({0, 1 + r.below(3), {}});
    // Gives one to five seasons, with fewer more likely: a draw of 0.5 gives 5 * 0.25 = 1.25, cut
    // to 1, so two seasons.
    const int seasons = 1 + int(5.0 * std::pow(r.unit(), 2.0));
    for (int n = 1; n <= seasons; ++n)
        s.seasons.push_back({n, comedy ? 10 + r.below(12) : 6 + r.below(8), {}});
    dateSeasons(s);
    if (index % 97 != 40)
        s.imdbId = imdbOf(s.tmdbId);
    if (index % 53 != 17)
        s.posterPath = imagePath("tv", s.tmdbId, "-p");
    if (index % 47 != 9)
        s.backdropPath = imagePath("tv", s.tmdbId, "-b");
    return s;
}

// Titles are drawn in this order, so the title book sees the hand-made ones first.
struct Titles {
    std::vector<CatalogueMovie> movies;
    std::vector<CatalogueSeries> series;
    // The maps hold positions in the vectors, not pointers, so they stay right when the whole
    // struct is moved.
    std::unordered_map<int, size_t> movieById, seriesById;
    std::unordered_map<std::string, size_t> movieByImdb, seriesByImdb;
};

const Titles &titles()
{
    // Built once, on the first call, and not changed afterwards. References and pointers handed
    // out by the lookups therefore stay valid while the program runs.
    static const Titles all = [] {
        Titles t;
        t.movies = handMadeMovies();
        t.series = handMadeSeries();
        // The result is ignored: a hand-made title stays in the list even if it clashes. Recording
        // these first makes the generated ones avoid them.
        for (const CatalogueMovie &m : t.movies)
            titleBook().take({m.title, m.englishTitle});
        for (const CatalogueSeries &s : t.series)
            titleBook().take({s.name, s.englishName});
        // Movies come before series because they share the title book; changing the number of
        // movies can change the series' titles.
        for (int i = 0; i < kGeneratedMovies; ++i)
            t.movies.push_back(generatedMovie(i));
        for (int i = 0; i < kGeneratedSeries; ++i)
            t.series.push_back(generatedSeries(i));
        for (size_t i = 0; i < t.movies.size(); ++i) {
            t.movieById[t.movies[i].tmdbId] = i;
            // Titles without an IMDb id are left out, otherwise they would overwrite each other
            // under the empty key and a lookup for "" would find one of them.
            if (!t.movies[i].imdbId.empty())
                t.movieByImdb[t.movies[i].imdbId] = i;
        }
        for (size_t i = 0; i < t.series.size(); ++i) {
            t.seriesById[t.series[i].tmdbId] = i;
            if (!t.series[i].imdbId.empty())
                t.seriesByImdb[t.series[i].imdbId] = i;
        }
        return t;
    }();
    return all;
}

struct Genre {
    int id;
    const char *es;
    const char *en;
};

// TMDB's own genre ids and names, movies and series together.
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
    {10770, "Película de TV", "TV Movie"},
    {53, "Suspense", "Thriller"},
    {10752, "Bélica", "War"},
    {37, "Western", "Western"},
    {10759, "Action & Adventure", "Action & Adventure"},
    {10762, "Kids", "Kids"},
    {10763, "News", "News"},
    {10764, "Reality", "Reality"},
    {10765, "Sci-Fi & Fantasy", "Sci-Fi & Fantasy"},
    {10766, "Soap", "Soap"},
    {10767, "Talk", "Talk"},
    {10768, "War & Politics", "War & Politics"},
};

} // namespace

// Tests the start of the text, so "en" and "en-US" both count. It is case-sensitive, and an empty
// language is not English, which makes genreName() fall back to Spanish.
bool isEnglish(const std::string &language) { return language.rfind("en", 0) == 0; }

double unitHash(std::uint64_t id, std::uint64_t salt)
{
    // Depends on nothing but id and salt, so calls can come in any order. Hashing the salt first
    // gives each salt its own unrelated set of values. The result is at least 0 and below 1, as in
    // Rng::unit().
    return double(mix(mix(salt) ^ (id * 0x100000001b3ULL)) >> 11) * 0x1.0p-53;
}

bool CatalogueSeries::hasEpisode(int season, int episode) const
{
    const CatalogueSeason *s = this->season(season);
    // Episodes count from 1. An unknown season, or one with no episodes, gives false.
    return s && episode >= 1 && episode <= s->episodeCount;
}

// Returns a pointer into seasons, valid until that vector changes, or null when the number is not
// there.
const CatalogueSeason *CatalogueSeries::season(int number) const
{
    for (const CatalogueSeason &s : seasons)
        if (s.seasonNumber == number)
            return &s;
    return nullptr;
}

int CatalogueSeries::episodeTotal() const
{
    int n = 0;
    for (const CatalogueSeason &s : seasons)
        if (s.seasonNumber > 0)
            n += s.episodeCount;
    return n;
}

const std::vector<CatalogueMovie> &movies() { return titles().movies; }
const std::vector<CatalogueSeries> &series() { return titles().series; }

const std::vector<CataloguePerson> &people()
{
    static const std::vector<CataloguePerson> all = [] {
        std::vector<std::string> names = {"Lucía Arenal",  "Mateo Quiroga",  "Valeria Sosa",   "Tomás Eguren",
                                          "Inés Calvet",   "Rodrigo Laínez", "Julia Ferrán",   "Bruno Taleb",
                                          "Carmen Oyarzo", "Diego Almenar",  "Noa Villaseñor", "Samuel Brito"};
        // A generator of its own, so changes to the titles do not touch the people.
        Rng r{4242};
        std::set<std::string> seen(names.begin(), names.end());
        while (names.size() < 60) {
            std::string n = std::string(r.pick(kFirstNames)) + " " + r.pick(kLastNames);
            // insert() reports whether the name was new; a repeat is dropped and another one
            // drawn.
            if (seen.insert(n).second)
                names.push_back(n);
        }
        std::vector<CataloguePerson> out;
        for (size_t i = 0; i < names.size(); ++i) {
            // Ids follow the position without gaps. findPerson() counts on that to turn an id back
            // into an index.
            const int id = 5001 + int(i);
            // A few generated people have no photo, as on TMDB.
            const bool photo = i < 12 || i % 9 != 4;
            // Popularity, from 1 up to 61, is hashed from the id instead of drawn from r, so it
            // does not depend on how many names were rejected.
            out.push_back({id, names[i], photo ? imagePath("person", id, "") : std::string(),
                           round3(1.0 + 60.0 * unitHash(std::uint64_t(id), 77))});
        }
        return out;
    }();
    return all;
}

namespace {

// The entry of vec that index names for key, or null.
template <typename Index, typename Key, typename T>
const T *lookUp(const Index &index, const Key &key, const std::vector<T> &vec)
{
    auto it = index.find(key);
    // The index must have been built for this same vector; its positions are used without a bounds
    // check.
    return it == index.end() ? nullptr : &vec[it->second];
}

} // namespace

const CatalogueMovie *findMovie(int tmdbId) { return lookUp(titles().movieById, tmdbId, titles().movies); }

const CatalogueMovie *findMovieByImdb(const std::string &imdbId)
{
    return lookUp(titles().movieByImdb, imdbId, titles().movies);
}

const CatalogueSeries *findSeries(int tmdbId) { return lookUp(titles().seriesById, tmdbId, titles().series); }

const CatalogueSeries *findSeriesByImdb(const std::string &imdbId)
{
    return lookUp(titles().seriesByImdb, imdbId, titles().series);
}

const CataloguePerson *findPerson(int id)
{
    const auto &all = people();
    // Accepts 5001 to 5060 for the present 60 people. The check must come before the subtraction,
    // whose result is used as an unsigned index.
    if (id < 5001 || id >= 5001 + int(all.size()))
        return nullptr;
    return &all[size_t(id - 5001)];
}

std::vector<CatalogueEpisode> seasonEpisodes(const CatalogueSeries &show, int season)
{
    std::vector<CatalogueEpisode> out;
    const CatalogueSeason *s = show.season(season);
    if (!s)
        return out;
    for (int e = 1; e <= s->episodeCount; ++e) {
        // One generator per episode, so its details do not depend on how many draws the episodes
        // before it made.
        Rng r{std::uint64_t(show.tmdbId) * 1000003 + std::uint64_t(season) * 1009 + std::uint64_t(e)};
        CatalogueEpisode ep;
        // Packs the three numbers into one id: series 203, season 1, episode 3 gives 2030103. Ids
        // stay distinct as long as season and episode numbers are below 100.
        ep.id = show.tmdbId * 10000 + season * 100 + e;
        ep.seasonNumber = season;
        ep.episodeNumber = e;
        // Applies to the last episode of some seasons: for series 203 season 2 the sum is 205, so
        // its episode 5 becomes "Episodio 5". No words are drawn here, so the overview uses
        // earlier draws than in a named episode.
        if (e == s->episodeCount && (show.tmdbId + season) % 5 == 0) {
            // TMDB's placeholder for an episode nobody named yet.
            ep.name = "Episodio " + std::to_string(e);
            ep.nameEn = "Episode " + std::to_string(e);
        } else {
            const Noun &n = r.pick(kNouns);
            const Adjective &a = r.pick(kAdjectives);
            ep.name = describedNoun(n, a);
            ep.nameEn = std::string("The ") + a.en + " " + n.en;
        }
        // Comes after the naming so that it also clears a placeholder, and so that the draws below
        // stay the same either way.
        if (e == s->bareEpisode) {
            // Announced but not yet described: TMDB gives an empty name.
            ep.name.clear();
            ep.nameEn.clear();
        }
        const TitlePair o = overviewPair(r);
        ep.overview = o.es;
        ep.overviewEn = o.en;
        // Episodes follow weekly, so the third airs 14 days after the season starts; in season 0
        // they are 30 days apart.
        ep.airDate = addDays(s->airDate, season == 0 ? 30 * (e - 1) : 7 * (e - 1));
        // Varies the series' usual length by up to three minutes either way.
        ep.runtime = show.episodeRuntime + r.below(7) - 3;
        ep.voteAverage = round3(6.0 + 3.0 * r.unit());
        ep.voteCount = 3 + r.below(200);
        // Leaves some episodes without a still: for series 3001, season 1, episode 5 the sum is
        // 3013, which is 131 * 23. The bare episode has none either.
        if ((show.tmdbId + season * 7 + e) % 23 != 0 && e != s->bareEpisode)
            ep.stillPath = "/tv/" + std::to_string(show.tmdbId) + "-s" + std::to_string(season) + "e"
                           + std::to_string(e) + ".jpg";
        out.push_back(std::move(ep));
    }
    return out;
}

std::string genreName(int id, const std::string &language)
{
    // An id missing from the table gives an empty name. The series-only genres have the same text
    // in both languages, so for them the language makes no difference.
    for (const Genre &g : kGenres)
        if (g.id == id)
            return isEnglish(language) ? g.en : g.es;
    return {};
}

// Makes the key titles are compared by: lower-case letters and digits, with words parted by single
// spaces. "Ñandú: Un Viaje al Sur" becomes "nandu un viaje al sur".
std::string foldTitle(const std::string &text)
{
    std::string out;
    bool gap = false;
    // A separator just sets gap, and the space is written with the next character. Runs of
    // separators thus shrink to one space, and none appears at the start or end.
    auto put = [&](char c) {
        if (gap && !out.empty())
            out += ' ';
        gap = false;
        out += c;
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if (c >= 'A' && c <= 'Z')
                put(char(c - 'A' + 'a'));
            else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
                put(char(c));
            else
                gap = true;
            continue;
        }
        // Two-byte Latin letters (U+00C0..U+00FF) lose their accents; anything else separates.
        if (c == 0xC3 && i + 1 < text.size()) {
            // Steps over the second byte and clears the bit that tells the cases apart: é is C3 A9
            // and É is C3 89, and both become 89, so "e".
            const unsigned char d = static_cast<unsigned char>(text[++i]) & 0xDF;  // upper and lower alike
            char base = 0;
            if (d >= 0x80 && d <= 0x85)
                base = 'a';
            else if (d == 0x87)
                base = 'c';
            else if (d >= 0x88 && d <= 0x8B)
                base = 'e';
            else if (d >= 0x8C && d <= 0x8F)
                base = 'i';
            else if (d == 0x91)
                base = 'n';
            else if (d >= 0x92 && d <= 0x96)
                base = 'o';
            else if (d >= 0x99 && d <= 0x9C)
                base = 'u';
            else if (d == 0x9D)
                base = 'y';
            // Letters without a base here, such as ß, æ and ø, part words as punctuation does.
            if (base)
                put(base);
            else
                gap = true;
            continue;
        }
        gap = true;
        // Skips the remaining bytes of a longer UTF-8 character, so that it counts as one
        // separator and the loop resumes on the next character.
        while (i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80)
            ++i;
    }
    return out;
}

} // namespace vexto::demo
