/*
 * Keeps the saved titles in one in-memory list inside the MiListaVexto singleton, where the static
 * service functions read and change them. cargar fills the list from the key-value store and
 * records whose data it is; alternar edits it, emits cambiado and writes it back under that
 * recorded id. Calls from QML go through MiListaVexto, which converts variants to Json and hands
 * over to the service. cargar has to run before an edit, because a write replaces the whole stored
 * text with what is in memory.
 */
#include "my_list.h"

#include "alert.h"
#include "async.h"
#include "identity.h"
#include "log.h"
#include "store.h"
#include "variante.h"

#include <QHash>
#include <QQmlEngine>

namespace vexto {

namespace {

MiListaVexto &estado() { return *MiListaVexto::instancia(); }

QString claveLista(const QString &idDatos) { return kPrefijoMiLista + idDatos; }

} // namespace

QList<Json> leerLista(const std::optional<QString> &texto)
{
    QList<Json> lista;
    if (!texto || texto->isEmpty())
        return lista;
    const Json raiz = json::decodeOrNull(*texto);
    if (!raiz.is_array())
        return lista;
    QHash<QString, qsizetype> posiciones;
    for (const Json &e : raiz) {
        if (!e.is_object())
            continue;
        const auto clave = claveContenido(e);
        if (!clave)
            continue;
        // A repeated key overwrites the record at its first position: entries A1, B, A2, where A1
        // and A2 share a key, give A2, B. The hash holds indexes, which stay right because the
        // list only grows here.
        const auto it = posiciones.constFind(*clave);
        if (it != posiciones.cend()) {
            lista[*it] = e;
        } else {
            posiciones.insert(*clave, lista.size());
            lista.append(e);
        }
    }
    return lista;
}

namespace {

// A copy of an object record with "media_type" set to "movie" or "tv".
Json conTipo(const Json &registro, std::optional<bool> serie)
{
    if (!registro.is_object())
        return registro;
    Json copia = registro;
    const bool esTv = serie ? *serie : esSerie(registro);
    copia["media_type"] = esTv ? "tv" : "movie";
    return copia;
}

// An empty text leaves the type to the record; other text than "tv" counts as a movie.
std::optional<bool> serieDeTipo(const QString &tipo)
{
    if (tipo.isEmpty())
        return std::nullopt;
    return tipo == QLatin1String("tv");
}

} // namespace

const QList<Json> &miListaGlobal() { return estado().m_lista; }

QCoro::Task<> MiListaService::cargar(std::optional<QString> perfilId)
{
    const QString idDatos = idDatosPerfil(perfilId);
    auto &store = KeyValueStore::instance();
    std::optional<QString> texto = store.getString(claveLista(idDatos));

    // The single-profile version's list goes to whichever profile loads first.
    const bool migrar = (!texto || texto->isEmpty()) && store.getBool(kClaveMigrada) != std::optional<bool>(true);
    // A profile that already has text of its own does not take the old list, and leaves the flag
    // as it was for the next profile.
    if (migrar)
        texto = store.getString(kClaveAntigua);

    estado().m_idDatos = idDatos;
    estado().m_lista = leerLista(texto);
    Q_EMIT estado().cambiado();

    if (migrar) {
        store.batch([&] {
            if (texto && !texto->isEmpty())
                store.setString(claveLista(idDatos), *texto);
            // Set even when the old key held nothing, so that the old list is claimed once and
            // later profiles start empty.
            store.setBool(kClaveMigrada, true);
        });
    }
    co_return;
}

QCoro::Task<> MiListaService::persistir()
{
    escribir();
    co_return;
}

QCoro::Task<> MiListaService::eliminarDatosPerfil(QString perfilId)
{
    KeyValueStore::instance().remove(claveLista(idDatosPerfil(perfilId)));
    co_return;
}

bool MiListaService::contiene(const Json &registro, std::optional<bool> serie)
{
    const Json titulo = conTipo(registro, serie);
    for (const Json &e : estado().m_lista)
        if (mismoContenido(e, titulo))
            return true;
    return false;
}

QCoro::Task<bool> MiListaService::alternar(Json registro, std::optional<bool> serie)
{
    if (!registro.is_object())
        co_return false;
    Json titulo = conTipo(registro, serie);
    QList<Json> &lista = estado().m_lista;
    const bool estaba = contiene(titulo);
    if (estaba) {
        lista.removeIf([&titulo](const Json &e) { return mismoContenido(e, titulo); });
        AlertaVexto::mostrarAlertaVexto(QStringLiteral("Eliminado de Mi Lista"));
    } else {
        lista.append(std::move(titulo));
        AlertaVexto::mostrarAlertaVexto(QStringLiteral("Añadido a Mi Lista"));
    }
    Q_EMIT estado().cambiado();
    escribir();
    co_return !estaba;
}

std::optional<QString> MiListaService::idDatosActual() { return estado().m_idDatos; }

void MiListaService::reiniciarParaPruebas()
{
    estado().m_idDatos.reset();
    estado().m_lista.clear();
    Q_EMIT estado().cambiado();
}

// Changes memory only and keeps the recorded profile id; the new list reaches the store when
// persistir or another write runs.
void MiListaService::reemplazar(QList<Json> lista)
{
    estado().m_lista = std::move(lista);
    Q_EMIT estado().cambiado();
}

// Under the loaded profile, or the active one before any load.
void MiListaService::escribir()
{
    const QString idDatos = estado().m_idDatos ? *estado().m_idDatos : idDatosPerfil();
    Json lista = Json::array();
    for (const Json &e : estado().m_lista)
        lista.push_back(e);
    KeyValueStore::instance().setString(claveLista(idDatos), json::dump(lista));
}

MiListaVexto *MiListaVexto::instancia()
{
    static MiListaVexto *m = new MiListaVexto();
    return m;
}

MiListaVexto *MiListaVexto::create(QQmlEngine *, QJSEngine *)
{
    auto *m = instancia();
    // QML would otherwise own and delete the object returned here, while the C++ code keeps using
    // the same pointer.
    QQmlEngine::setObjectOwnership(m, QQmlEngine::CppOwnership);
    return m;
}

QVariantList MiListaVexto::elementos() const
{
    QVariantList lista;
    lista.reserve(m_lista.size());
    for (const Json &e : m_lista)
        lista.append(jsonAVariant(e));
    return lista;
}

bool MiListaVexto::contiene(const QVariant &registro, const QString &tipo) const
{
    return MiListaService::contiene(variantAJson(registro), serieDeTipo(tipo));
}

bool MiListaVexto::alternar(const QVariant &registro, const QString &tipo)
{
    const Json r = variantAJson(registro);
    const std::optional<bool> serie = serieDeTipo(tipo);
    // Worked out before the toggle starts, since the toggle changes the list that contiene reads.
    const bool ahora = r.is_object() && !MiListaService::contiene(r, serie);
    // The lambda captures nothing and takes its data as parameters: these are copied into the
    // coroutine frame, while captures would be gone with the lambda object at the end of the
    // statement.
    auto t = [](Json registro, std::optional<bool> serie) -> QCoro::Task<> {
        auto a = MiListaService::alternar(std::move(registro), serie);
        co_await std::move(a);
    }(r, serie);
    startDetached(std::move(t), [](const QString &e) { log::line(QStringLiteral("[VEXTO MI LISTA] ") + e); });
    return ahora;
}

} // namespace vexto
