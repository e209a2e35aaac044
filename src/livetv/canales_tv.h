#pragma once

// Merging the channels of several playlists into one list, and the list the
// live-TV tab keeps in memory for the life of the process.
//
// The same channel often comes from several playlists (or twice from one):
// same address, the same tvg-id with a different "@" suffix, or the same name
// without any id. Merged, it becomes one channel whose addresses the TV player
// tries in turn.

#include "canal_tv.h"

#include <QObject>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vexto {

// The channels of one load in merge order, with the folded name of each (what
// a search compares against). Immutable once built; screens and the cache
// share it. The texts of all channels live in one buffer, so 100 000 channels
// cost a few tens of bytes each besides their texts.
class CatalogoCanalesTv
{
public:
    static constexpr std::uint32_t kSinGrupo = 0xFFFFFFFFu;

    size_t size() const { return m_canales.size(); }
    std::string_view tvgId(size_t i) const { return texto(m_canales[i].tvgId); }
    std::string_view nombre(size_t i) const { return texto(m_canales[i].nombre); }
    std::string_view logo(size_t i) const { return texto(m_canales[i].logo); }
    std::string_view nombreNormalizado(size_t i) const { return texto(m_canales[i].normalizado); }
    size_t totalFuentes(size_t i) const { return m_canales[i].fuentes; }
    std::string_view direccion(size_t i, size_t fuente) const
    {
        return texto(m_fuentes[m_canales[i].primeraFuente + fuente].url);
    }
    // The groups (group-title) in the order channels took them, one per
    // folded name, spelled as first taken; a channel's is an index into them
    // or kSinGrupo.
    size_t totalGrupos() const { return m_grupos.size(); }
    std::string_view grupo(size_t g) const { return texto(m_grupos[g]); }
    std::uint32_t grupoDe(size_t i) const { return m_canales[i].grupo; }
    // The whole record, for the player.
    CanalTv canal(size_t i) const;

    // Building (one load, before it is shared).
    void reservar(size_t canales, size_t bytes);
    std::uint32_t agregarGrupo(std::string_view nombre);
    void agregar(std::string_view tvgId, std::string_view nombre, std::string_view logo,
                 std::string_view normalizado, const std::vector<const FuenteTv *> &fuentes,
                 std::uint32_t grupo = kSinGrupo);
    // Its group joins the one of the same folded name, or comes last.
    void agregar(const CanalTv &canal);
    void cerrar();

private:
    struct Tramo
    {
        std::uint32_t inicio = 0;
        std::uint32_t largo = 0;
    };
    struct Registro
    {
        Tramo tvgId, nombre, logo, normalizado;
        std::uint32_t primeraFuente = 0;
        std::uint32_t fuentes = 0;
        std::uint32_t grupo = kSinGrupo;
    };
    struct Fuente
    {
        Tramo url;
        std::uint32_t primerHeader = 0;
        std::uint32_t headers = 0;
    };
    struct Header
    {
        Tramo clave, valor;
    };
    std::string_view texto(Tramo t) const { return std::string_view(m_texto).substr(t.inicio, t.largo); }
    Tramo guardar(std::string_view t);

    std::string m_texto;
    std::vector<Registro> m_canales;
    std::vector<Fuente> m_fuentes;
    std::vector<Header> m_headers;
    std::vector<Tramo> m_grupos;
};
using CatalogoCanalesTvPtr = std::shared_ptr<const CatalogoCanalesTv>;

// A channel list in display order: indices into the catalogue.
struct ListaCanalesTv
{
    CatalogoCanalesTvPtr catalogo;
    std::vector<std::uint32_t> orden;

    bool vacia() const { return orden.empty(); }
    // Index in the catalogue of the channel at a display position.
    size_t indice(size_t posicion) const { return orden[posicion]; }
};

namespace canales {

// Key of a tvg-id: up to its first "@", trimmed and lower-cased.
std::string claveId(std::string_view tvgId);
// Key of a name: cleaned, folded, white space collapsed.
std::string claveNombre(std::string_view nombre);

// Merges the parsed playlists, walked in order (see the .cpp for the rules).
// Near-linear in the number of entries, however many share a key.
std::vector<CanalTv> fusionarCanales(std::vector<std::vector<CanalTv>> listas);

// Asked now and then by the long steps of a load, on the thread doing them:
// true when the result is no longer wanted, and the work stops.
using DebeParar = std::function<bool()>;

// Parses, merges and folds the names: the pure work of one load, fit for a
// worker thread. Null when `parar` stopped it.
CatalogoCanalesTvPtr construirCatalogo(const QStringList &textos, const DebeParar &parar = {});

// A uniformly random order of 0..n-1, from a freshly seeded generator.
std::vector<std::uint32_t> ordenAleatorio(size_t n);

// Positions (into lista.orden) of the channels whose folded name contains the
// folded, trimmed text; every position for an empty query.
std::vector<std::uint32_t> filtrar(const ListaCanalesTv &lista, const QString &texto);

// A chip above the grid: every channel, the favourites, or one group.
struct ChipCanalesTv
{
    enum class Tipo { Todos, Favoritos, Grupo };
    Tipo tipo = Tipo::Todos;
    std::uint32_t grupo = 0; // with Grupo: an index into the catalogue's groups

    bool operator==(const ChipCanalesTv &) const = default;
};

// The channels a chip lets through, as a list in its own display order: the
// list's order for every channel and for a group, the favourites' own order
// (catalogue indices, see buscarFavoritos) for the favourites.
ListaCanalesTv listaDelChip(const ListaCanalesTv &lista, const ChipCanalesTv &chip,
                            const std::vector<std::uint32_t> &favoritos);

// A stored favourite: the key of its tvg id (claveId, may be empty) and the
// address it was playing from.
struct ClaveFavoritoTv
{
    std::string tvgId;
    std::string url;
};

// Where the favourites are in a catalogue. A favourite names the channels
// whose tvg id has its key, or, when no channel has it (or it has none), the
// one holding its address: a playlist reload that renames or moves a
// channel keeps it.
struct FavoritosEnCatalogo
{
    std::vector<std::uint32_t> orden;   // catalogue indices in the favourites' order, each once
    std::vector<std::uint8_t> marcado;  // per catalogue index: 1 for a favourite
    std::vector<std::uint8_t> porId;    // per favourite: 1 when it names channels by its tvg id
};
FavoritosEnCatalogo buscarFavoritos(const CatalogoCanalesTv &catalogo, const std::vector<ClaveFavoritoTv> &favoritos);
// Whether a favourite names channel i (porId as buscarFavoritos found it).
bool nombraCanal(const ClaveFavoritoTv &favorito, bool porId, const CatalogoCanalesTv &catalogo, size_t i);

} // namespace canales

// The merged channel list kept for the life of the process; the source
// service empties it whenever the sources or the account change. Interface
// thread only, but for generacion().
class CanalesTvEnMemoria : public QObject
{
    Q_OBJECT
public:
    static const ListaCanalesTv &lista();
    // Raised by every vaciar(): a list built from what was there before
    // belongs to an older generation. Any thread.
    static quint64 generacion();
    // Keeps the list when it belongs to the current generation; false (and
    // nothing kept) for an older one.
    static bool guardar(ListaCanalesTv lista, quint64 generacion);
    static void vaciar();
    // Registers vaciar() with the source service's playback caches. Once.
    static void install();
    // Emits vaciada() after every vaciar().
    static CanalesTvEnMemoria *avisos();

Q_SIGNALS:
    void vaciada();

private:
    using QObject::QObject;
};

} // namespace vexto
