#pragma once

// Shared set-up of the local-data tests: a real store in a temporary
// directory and every service back at its start-up state.

#include "alert.h"
#include "favoritos_tv.h"
#include "history.h"
#include "json.h"
#include "language.h"
#include "my_list.h"
#include "preferences.h"
#include "profiles.h"
#include "store.h"
#include "tareas.h"

#include <QCoroTask>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>

namespace vexto::pruebas {

// Every local-data service back at its start-up state.
inline void reiniciarServicios()
{
    PerfilVextoService::reiniciarParaPruebas();
    HistorialProgresoService::reiniciarParaPruebas();
    MiListaService::reiniciarParaPruebas();
    PreferenciasVextoService::reiniciarParaPruebas();
    PreferenciasReproduccionPerfilService::reiniciarParaPruebas();
    FavoritosTv::reiniciarParaPruebas();
    AlertaVexto::instance()->ocultar();
}

class AlmacenTemporal
{
public:
    AlmacenTemporal()
    {
        KeyValueStore::openAt(ruta());
        reiniciarServicios();
    }

    QString ruta() const { return m_dir.filePath(QStringLiteral("vexto-store.sqlite3")); }
    QString directorio() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

inline KeyValueStore &almacen() { return KeyValueStore::instance(); }

inline void escribir(const QString &clave, const QString &valor) { almacen().setString(clave, valor); }
inline QString leer(const QString &clave) { return almacen().getString(clave).value_or(QStringLiteral("<ausente>")); }

// A write by another connection (another part of the program or another
// process) that this process's store has not seen yet.
inline void escribirDesdeOtraConexion(const QString &ruta, const QString &clave, const QString &valor)
{
    const QString nombre = QStringLiteral("otra-conexion");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nombre);
        db.setDatabaseName(ruta);
        QVERIFY(db.open());
        QSqlQuery q(db);
        q.prepare(QStringLiteral("INSERT OR REPLACE INTO kv (key, kind, value) VALUES (?, 0, ?)"));
        q.addBindValue(clave);
        q.addBindValue(valor);
        QVERIFY(q.exec());
        db.close();
    }
    QSqlDatabase::removeDatabase(nombre);
}

// Loads the active profile's data the way start-up does.
inline void cargarComoAlArrancar()
{
    esperar(PerfilVextoService::cargar());
    esperar(HistorialProgresoService::cargar());
    esperar(MiListaService::cargar());
    esperar(PreferenciasReproduccionPerfilService::cargar());
    esperar(PreferenciasVextoService::cargar());
}

inline VextoProfile crearPerfil(const QString &nombre, int avatar = 0)
{
    auto t = PerfilVextoService::guardar(std::nullopt, nombre, avatar);
    return resultado(std::move(t));
}

inline Json j(const char *texto) { return Json::parse(texto); }

} // namespace vexto::pruebas
