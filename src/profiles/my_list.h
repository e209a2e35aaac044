#pragma once

#include "json.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QQmlEngine;
class QJSEngine;

namespace vexto {

// "My List" per profile: saved movies and series, oldest first, no two with
// the same content key.
class MiListaService
{
public:
    static constexpr QLatin1String kClaveAntigua{"vexto_mi_lista"};
    static constexpr QLatin1String kClaveMigrada{"vexto_mi_lista_migrada_perfil_v2"};

    // Loads the list of a profile (the active one by default); never raises
    // for damaged data.
    static QCoro::Task<> cargar(std::optional<QString> perfilId = std::nullopt);
    // Writes the list under the loaded profile's key.
    static QCoro::Task<> persistir();
    static QCoro::Task<> eliminarDatosPerfil(QString perfilId);

    // Whether a title's record is in the list (same content key). serie, when
    // given, says what the title is (a banner record may lack "media_type");
    // otherwise the record's own type counts.
    static bool contiene(const Json &registro, std::optional<bool> serie = std::nullopt);

    // Adds the title (a copy with "media_type" set to "movie" or "tv") or
    // removes every entry of it, shows "Añadido a Mi Lista" / "Eliminado de
    // Mi Lista" and writes the list. Returns whether it is now in the list.
    // A record that is not an object changes nothing.
    static QCoro::Task<bool> alternar(Json registro, std::optional<bool> serie = std::nullopt);

    static std::optional<QString> idDatosActual();

    static void reiniciarParaPruebas();

private:
    friend class PerfilVextoService;
    static void reemplazar(QList<Json> lista);
    static void escribir();
};

// The stored list text read back: one object per content key, in the order
// of first appearance (a later duplicate replaces the record but keeps the
// earlier place); nothing for anything unreadable.
QList<Json> leerLista(const std::optional<QString> &texto);

// Process-wide holder.
const QList<Json> &miListaGlobal();

// My List for QML.
class MiListaVexto : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(MiLista)
    QML_SINGLETON
    Q_PROPERTY(QVariantList elementos READ elementos NOTIFY cambiado)
    Q_PROPERTY(int cantidad READ cantidad NOTIFY cambiado)

public:
    static MiListaVexto *instancia();
    static MiListaVexto *create(QQmlEngine *, QJSEngine *);

    QVariantList elementos() const;
    int cantidad() const { return int(m_lista.size()); }

    // tipo: "movie", "tv", or "" for the record's own type.
    Q_INVOKABLE bool contiene(const QVariant &registro, const QString &tipo = QString()) const;
    // Toggle with its alert; returns whether the title is now in the list.
    Q_INVOKABLE bool alternar(const QVariant &registro, const QString &tipo = QString());

Q_SIGNALS:
    void cambiado();

private:
    friend class MiListaService;
    friend const QList<Json> &miListaGlobal();
    explicit MiListaVexto(QObject *parent = nullptr) : QObject(parent) {}

    QList<Json> m_lista;
    std::optional<QString> m_idDatos;
};

} // namespace vexto
