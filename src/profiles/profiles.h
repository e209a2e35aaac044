#pragma once

#include "json.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <stdexcept>

class QQmlEngine;
class QJSEngine;

namespace vexto {

// One viewer profile. Its JSON form is {"id", "nombre", "avatarIndex"}.
struct VextoProfile {
    QString id;          // microseconds since the epoch at creation, decimal
    QString nombre;      // trimmed
    int avatarIndex = 0;

    // "id" and "nombre" as text ("" when absent, the name trimmed),
    // "avatarIndex" truncated (0 when absent). Throws std::invalid_argument
    // when "avatarIndex" is there but not a number.
    static VextoProfile fromJson(const Json &objeto);
    Json toJson() const;
    QVariantMap toVariantMap() const;

    bool operator==(const VextoProfile &) const = default;
};

// The profiles of the stored list text: objects with an id and a name, at
// most five, up to the first damaged one; none for anything unreadable.
QList<VextoProfile> leerPerfiles(const std::optional<QString> &texto);

// guardar() with a blank name: what() is "nombre".
class ErrorArgumentoPerfil : public std::invalid_argument
{
public:
    using std::invalid_argument::invalid_argument;
};

// guardar() creating a sixth profile: what() is "limite".
class ErrorEstadoPerfil : public std::logic_error
{
public:
    using std::logic_error::logic_error;
};

// Counts changes of the profile list and of the active profile; starts at 0.
class RevisionPerfilesVexto : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int valor READ valor NOTIFY valorChanged)
public:
    int valor() const { return m_valor; }

Q_SIGNALS:
    void valorChanged(int valor);

private:
    friend class PerfilesVexto;
    explicit RevisionPerfilesVexto(QObject *parent = nullptr) : QObject(parent) {}
    int m_valor = 0;
};

// The profiles of this installation and which one is active (at most 5).
// Everything is stored in the key-value store; switching profiles saves the
// outgoing profile's local data and loads the incoming one's.
class PerfilVextoService
{
public:
    static constexpr int kMaximoPerfiles = 5;
    static constexpr QLatin1String kClavePerfiles{"vexto_perfiles_v1"};
    static constexpr QLatin1String kClavePerfilActivo{"vexto_perfil_activo_v1"};

    // Reads list and active id, writes both back and notifies. A damaged
    // stored list loads as empty (or as what was read before the damage).
    static QCoro::Task<> cargar();

    // Creates (id absent or unknown) or updates (id known, keeping its
    // place) a profile. Throws ErrorArgumentoPerfil("nombre") for a blank
    // name and ErrorEstadoPerfil("limite") for a sixth profile. The first
    // profile saved with none active becomes active (its data is not loaded).
    static QCoro::Task<VextoProfile> guardar(std::optional<QString> id, QString nombre, int avatarIndex);

    // Makes a profile active: saves the outgoing data, loads the incoming
    // data, hands the guest's data over to the only profile. Unknown id: no-op.
    static QCoro::Task<> seleccionar(QString id);

    // Deletes a profile and its local data; deleting the active one activates
    // the first remaining profile (or the guest) and loads its data.
    static QCoro::Task<> eliminar(QString id);

    // Back to the start-up state: no profiles, no active id, revision 0.
    static void reiniciarParaPruebas();

private:
    static void persistir();
    static void notificarCambioPerfilVexto();
};

// Process-wide holders.
const QList<VextoProfile> &perfilesVextoGlobal();
std::optional<QString> perfilActivoId();
RevisionPerfilesVexto *revisionPerfilesVextoNotifier();

// The profiles for QML. Each operation ends with terminado(operacion, error,
// perfil): error "" on success, else the message ("nombre", "limite", ...);
// perfil is the saved profile for "guardar". Screens run one at a time
// (ocupado is true meanwhile).
class PerfilesVexto : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(Perfiles)
    QML_SINGLETON
    Q_PROPERTY(QVariantList perfiles READ perfiles NOTIFY perfilesChanged)
    Q_PROPERTY(QString activoId READ activoId NOTIFY perfilesChanged)
    Q_PROPERTY(QVariantMap activo READ activo NOTIFY perfilesChanged)
    Q_PROPERTY(int cantidad READ cantidad NOTIFY perfilesChanged)
    Q_PROPERTY(int maximo READ maximo CONSTANT)
    Q_PROPERTY(int revision READ revision NOTIFY revisionChanged)
    Q_PROPERTY(bool ocupado READ ocupado NOTIFY ocupadoChanged)

public:
    static PerfilesVexto *instancia();
    static PerfilesVexto *create(QQmlEngine *, QJSEngine *);

    QVariantList perfiles() const;       // [{id, nombre, avatarIndex}], in list order
    QString activoId() const;            // "" when none
    QVariantMap activo() const;          // {} when none
    int cantidad() const { return int(m_perfiles.size()); }
    int maximo() const { return PerfilVextoService::kMaximoPerfiles; }
    int revision() const { return m_revision->valor(); }
    bool ocupado() const { return m_ocupado > 0; }

    // id "" creates a profile.
    Q_INVOKABLE void guardar(const QString &id, const QString &nombre, int avatarIndex);
    Q_INVOKABLE void seleccionar(const QString &id);
    Q_INVOKABLE void eliminar(const QString &id);

Q_SIGNALS:
    void perfilesChanged();
    void revisionChanged();
    void ocupadoChanged();
    void terminado(const QString &operacion, const QString &error, const QVariantMap &perfil);

private:
    friend class PerfilVextoService;
    friend const QList<VextoProfile> &perfilesVextoGlobal();
    friend std::optional<QString> perfilActivoId();
    friend RevisionPerfilesVexto *revisionPerfilesVextoNotifier();

    explicit PerfilesVexto(QObject *parent = nullptr);
    void establecer(QList<VextoProfile> perfiles, std::optional<QString> activoId);
    void incrementarRevision();
    void reiniciar();
    void ejecutar(const QString &operacion, QCoro::Task<VextoProfile> tarea);

    QList<VextoProfile> m_perfiles;
    std::optional<QString> m_activoId;
    RevisionPerfilesVexto *m_revision;
    int m_ocupado = 0;
};

} // namespace vexto
