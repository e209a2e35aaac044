/*
 * Holds one profile's live-TV favourites in memory and mirrors them to the key-value store as
 * JSON. A single instance keeps the list together with the data id it was loaded for, and the
 * static methods work on it. lista() compares that id with the active profile's and reloads on a
 * mismatch, while guardar() replaces the list, emits cambiado and then writes under the loaded id.
 */
#include "favoritos_tv.h"

#include "identity.h"
#include "json.h"
#include "store.h"

#include <QSet>

namespace vexto {

namespace {

QString claveFavoritos(const QString &idDatos) { return kPrefijoFavoritosTv + idDatos; }

// Missing and non-string members both read as empty, so leerFavoritosTv needs a single emptiness
// test.
QString textoDe(const Json &objeto, const char *nombre)
{
    const Json *v = json::find(objeto, nombre);
    return v && v->is_string() ? json::textOf(*v).trimmed() : QString();
}

} // namespace

QList<FavoritoTv> leerFavoritosTv(const std::optional<QString> &texto)
{
    QList<FavoritoTv> lista;
    if (!texto || texto->isEmpty())
        return lista;
    const Json raiz = json::decodeOrNull(*texto);
    if (!raiz.is_array())
        return lista;
    QSet<QString> ids, direcciones;
    for (const Json &e : raiz) {
        if (!e.is_object())
            continue;
        FavoritoTv f{textoDe(e, "tvgId"), textoDe(e, "url"), textoDe(e, "nombre")};
        if (f.tvgId.isEmpty() && f.url.isEmpty())
            continue;
        // An entry with an id is compared by id alone and its address is not recorded, so an entry
        // without an id but with the same address is kept as well.
        const bool repetido = f.tvgId.isEmpty() ? direcciones.contains(f.url) : ids.contains(f.tvgId);
        if (repetido)
            continue;
        if (!f.tvgId.isEmpty())
            ids.insert(f.tvgId);
        else
            direcciones.insert(f.url);
        lista.append(std::move(f));
    }
    return lista;
}

QString escribirFavoritosTv(const QList<FavoritoTv> &favoritos)
{
    Json lista = Json::array();
    for (const FavoritoTv &f : favoritos)
        lista.push_back(Json{{"tvgId", json::toStd(f.tvgId)}, {"url", json::toStd(f.url)},
                             {"nombre", json::toStd(f.nombre)}});
    return json::dump(lista);
}

FavoritosTv *FavoritosTv::instancia()
{
    static auto *f = new FavoritosTv();
    return f;
}

void FavoritosTv::cargarDe(const QString &idDatos)
{
    m_idDatos = idDatos;
    m_lista = leerFavoritosTv(KeyValueStore::instance().getString(claveFavoritos(idDatos)));
}

QCoro::Task<> FavoritosTv::cargar(std::optional<QString> perfilId)
{
    instancia()->cargarDe(idDatosPerfil(perfilId));
    Q_EMIT instancia()->cambiado();
    co_return;
}

QCoro::Task<> FavoritosTv::persistir()
{
    instancia()->escribir();
    co_return;
}

QCoro::Task<> FavoritosTv::eliminarDatosPerfil(QString perfilId)
{
    KeyValueStore::instance().remove(claveFavoritos(idDatosPerfil(perfilId)));
    co_return;
}

QList<FavoritoTv> FavoritosTv::guardadosDe(const QString &idDatos)
{
    return leerFavoritosTv(KeyValueStore::instance().getString(claveFavoritos(idDatos)));
}

const QList<FavoritoTv> &FavoritosTv::lista()
{
    FavoritosTv *f = instancia();
    const QString activo = idDatosPerfil();
    // An unset id differs from any string, so the first call loads too. This reload emits no
    // cambiado, unlike cargar().
    if (f->m_idDatos != activo)
        f->cargarDe(activo);
    return f->m_lista;
}

void FavoritosTv::guardar(QList<FavoritoTv> favoritos)
{
    FavoritosTv *f = instancia();
    if (!f->m_idDatos)
        f->m_idDatos = idDatosPerfil();
    f->m_lista = std::move(favoritos);
    // Listeners run before the write, so they find the new list in memory but the old text in the
    // store.
    Q_EMIT f->cambiado();
    f->escribir();
}

void FavoritosTv::reemplazar(QList<FavoritoTv> favoritos)
{
    // Needs a loaded profile: while m_idDatos is unset or not the active one, the next lista()
    // reads the store again and this list is lost.
    instancia()->m_lista = std::move(favoritos);
    Q_EMIT instancia()->cambiado();
}

std::optional<QString> FavoritosTv::idDatosActual() { return instancia()->m_idDatos; }

void FavoritosTv::reiniciarParaPruebas()
{
    instancia()->m_idDatos.reset();
    instancia()->m_lista.clear();
    Q_EMIT instancia()->cambiado();
}

// Under the loaded profile, or the active one before any load.
void FavoritosTv::escribir() const
{
    const QString idDatos = m_idDatos ? *m_idDatos : idDatosPerfil();
    KeyValueStore::instance().setString(claveFavoritos(idDatos), escribirFavoritosTv(m_lista));
}

} // namespace vexto
