#pragma once

#include "json.h"
#include "mapa_ordenado.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QQmlEngine;
class QJSEngine;

namespace vexto {

// Watch progress per profile: where playback stopped in each movie and
// episode (whole milliseconds, by progress id) and the records of those
// titles for the continue-watching row. Both maps keep insertion order.
// Beside them, the last episode finished of each series.
class HistorialProgresoService
{
public:
    static constexpr QLatin1String kClaveProgresoAntigua{"vexto_historial_progreso"};
    static constexpr QLatin1String kClavePeliculasAntigua{"vexto_historial_peliculas"};
    static constexpr QLatin1String kClaveMigrado{"vexto_historial_migrado_perfil_v2"};

    // Loads the maps of a profile (the active one by default). The first load
    // after an update from the single-profile version takes over its data.
    static QCoro::Task<> cargar(std::optional<QString> perfilId = std::nullopt);

    // Stores a position greater than zero; others are ignored. A running
    // time greater than zero is kept beside it.
    static QCoro::Task<> guardar(qint64 idProgreso, qint64 posicionMs, qint64 duracionMs = 0);
    // Keeps a playing position (> 0) in memory only, without writing or
    // telling listeners: the player reports positions many times a second and
    // writes them with guardar every few seconds.
    static void anotarPosicion(qint64 idProgreso, qint64 posicionMs);
    // Forgets the title: position and record.
    static QCoro::Task<> eliminar(qint64 idProgreso);
    // The title was watched to its end: forgotten as by eliminar, and an
    // episode becomes its series' last finished one.
    static QCoro::Task<> terminar(qint64 idProgreso);
    // The saved position (0 when none), re-read from the store so that a
    // write made elsewhere meanwhile is seen.
    static QCoro::Task<qint64> obtener(qint64 idProgreso);

    // Remembers records (objects with a progress id; others are ignored),
    // each in its first place; writes once.
    static QCoro::Task<> registrarPelicula(Json registro);
    static QCoro::Task<> registrarPeliculas(QList<Json> registros);

    static QCoro::Task<> eliminarDatosPerfil(QString perfilId);

    // Profile data id of the loaded maps; nullopt before the first load.
    static std::optional<QString> idDatosActual();

    static void reiniciarParaPruebas();

private:
    friend class PerfilVextoService;
    static void persistirTodo();
    static void persistirMetadatos();
    static void reemplazar(MapaOrdenado<qint64, qint64> progreso, MapaOrdenado<qint64, Json> registros,
                           MapaOrdenado<qint64, qint64> duraciones, MapaOrdenado<qint64, qint64> terminados);
    static QString idDatosEscritura();
    static bool guardarRegistroEnMemoria(const Json &registro);
};

// The stored progress text read back: any member that is not "integer name
// -> number" empties the whole map; nothing for anything unreadable.
MapaOrdenado<qint64, qint64> leerProgreso(const std::optional<QString> &texto);
// The stored records text read back: the objects with a progress id, the
// last record of an id in the first one's place.
MapaOrdenado<qint64, Json> leerRegistros(const std::optional<QString> &texto);

// Process-wide holders: progress id -> position in ms, progress id -> record,
// progress id -> running time in ms (only for titles the player measured),
// series id -> progress id of its last finished episode.
const MapaOrdenado<qint64, qint64> &historialProgresoGlobal();
const MapaOrdenado<qint64, Json> &peliculasHistorialGlobal();
const MapaOrdenado<qint64, qint64> &duracionesHistorialGlobal();
const MapaOrdenado<qint64, qint64> &ultimosTerminadosGlobal();

// The history for QML. entradas: [{id, posicionMs, registro}] in progress
// order (registro is {} when no record is known); registros: the records in
// their own order.
class HistorialVexto : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(Historial)
    QML_SINGLETON
    Q_PROPERTY(QVariantList entradas READ entradas NOTIFY cambiado)
    Q_PROPERTY(QVariantList registros READ registros NOTIFY cambiado)
    Q_PROPERTY(int cantidad READ cantidad NOTIFY cambiado)

public:
    static HistorialVexto *instancia();
    static HistorialVexto *create(QQmlEngine *, QJSEngine *);

    QVariantList entradas() const;
    QVariantList registros() const;
    int cantidad() const { return int(m_progreso.size()); }

    // From memory; 0 when none. Ids are JS numbers.
    Q_INVOKABLE double posicionMs(double idProgreso) const;
    Q_INVOKABLE void guardar(double idProgreso, double posicionMs);
    Q_INVOKABLE void eliminar(double idProgreso);
    Q_INVOKABLE void registrar(const QVariant &registro);

Q_SIGNALS:
    void cambiado();

private:
    friend class HistorialProgresoService;
    friend const MapaOrdenado<qint64, qint64> &historialProgresoGlobal();
    friend const MapaOrdenado<qint64, Json> &peliculasHistorialGlobal();
    friend const MapaOrdenado<qint64, qint64> &duracionesHistorialGlobal();
    friend const MapaOrdenado<qint64, qint64> &ultimosTerminadosGlobal();
    explicit HistorialVexto(QObject *parent = nullptr) : QObject(parent) {}

    MapaOrdenado<qint64, qint64> m_progreso;
    MapaOrdenado<qint64, Json> m_registros;
    MapaOrdenado<qint64, qint64> m_duraciones;
    MapaOrdenado<qint64, qint64> m_terminados;
    std::optional<QString> m_idDatos;
};

} // namespace vexto
