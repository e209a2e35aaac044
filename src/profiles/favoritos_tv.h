#pragma once

// The live-TV favourites of each profile: the channels the user starred,
// oldest first, kept under kPrefijoFavoritosTv + the profile's data id as a
// JSON array of {"tvgId", "url", "nombre"}. The tvg id is the key the channel
// list compares (up to "@", lower case), the address the one the channel was
// playing from; what a favourite names in a playlist is the channel list's
// business (canales::buscarFavoritos).

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace vexto {

struct FavoritoTv
{
    QString tvgId;
    QString url;
    QString nombre;

    bool operator==(const FavoritoTv &) const = default;
};

// The stored text read back: entries with an id or an address, in order, a
// later one with the same id (or, without one, the same address) dropped;
// nothing for anything unreadable.
QList<FavoritoTv> leerFavoritosTv(const std::optional<QString> &texto);
QString escribirFavoritosTv(const QList<FavoritoTv> &favoritos);

class FavoritosTv : public QObject
{
    Q_OBJECT
public:
    static FavoritosTv *instancia();

    // Loads a profile's favourites (the active one by default); never raises
    // for damaged data.
    static QCoro::Task<> cargar(std::optional<QString> perfilId = std::nullopt);
    static QCoro::Task<> persistir();
    static QCoro::Task<> eliminarDatosPerfil(QString perfilId);
    // The favourites stored under a data id (idDatosPerfil), without loading them.
    static QList<FavoritoTv> guardadosDe(const QString &idDatos);

    // The active profile's favourites: loaded on first use, and again when
    // the active profile changed since.
    static const QList<FavoritoTv> &lista();
    // Replaces them and writes them under the loaded profile.
    static void guardar(QList<FavoritoTv> favoritos);
    static std::optional<QString> idDatosActual();

    static void reiniciarParaPruebas();

Q_SIGNALS:
    void cambiado();

private:
    friend class PerfilVextoService;
    explicit FavoritosTv(QObject *parent = nullptr) : QObject(parent) {}
    // Replaces them without writing (the hand-over writes afterwards).
    static void reemplazar(QList<FavoritoTv> favoritos);
    void cargarDe(const QString &idDatos);
    void escribir() const;

    QList<FavoritoTv> m_lista;
    std::optional<QString> m_idDatos;
};

} // namespace vexto
