#pragma once

// Shared set-up of the local-data tests: a real store in a temporary
// directory and every service back at its start-up state.

#include "alert.h"
#include "history.h"
#include "json.h"
#include "language.h"
#include "my_list.h"
#include "preferences.h"
#include "profiles.h"
#include "store.h"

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

class AlmacenTemporal
{
public:
    AlmacenTemporal()
    {
        KeyValueStore::openAt(ruta());
        PerfilVextoService::reiniciarParaPruebas();
        HistorialProgresoService::reiniciarParaPruebas();
        MiListaService::reiniciarParaPruebas();
        PreferenciasVextoService::reiniciarParaPruebas();
        PreferenciasReproduccionPerfilService::reiniciarParaPruebas();
        AlertaVexto::instance()->ocultar();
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

// Runs a task to its end and returns its result or raises its error.
// (QCoro::waitFor never returns when the task fails.)
template <typename T>
T resultado(QCoro::Task<T> tarea)
{
    std::optional<T> valor;
    std::exception_ptr error;
    bool listo = false;
    auto envoltura = [](QCoro::Task<T> t, std::optional<T> &v, std::exception_ptr &e, bool &l) -> QCoro::Task<> {
        try {
            v = co_await std::move(t);
        } catch (...) {
            e = std::current_exception();
        }
        l = true;
    }(std::move(tarea), valor, error, listo);
    if (!QTest::qWaitFor([&listo] { return listo; }, 5000))
        throw std::runtime_error("the task did not finish");
    if (error)
        std::rethrow_exception(error);
    return std::move(*valor);
}

inline void esperar(QCoro::Task<> tarea)
{
    auto conValor = [](QCoro::Task<> t) -> QCoro::Task<bool> {
        co_await std::move(t);
        co_return true;
    }(std::move(tarea));
    resultado(std::move(conValor));
}

template <typename T>
void esperar(QCoro::Task<T> tarea)
{
    resultado(std::move(tarea));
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
