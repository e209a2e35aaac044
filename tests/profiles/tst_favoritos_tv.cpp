// The live-TV favourites each profile keeps: the stored text read back, and
// the list following the active profile across switches and restarts.
#include "datos_locales.h"
#include "favoritos_tv.h"
#include "identity.h"

#include <QSignalSpy>
#include <QTest>

using namespace vexto;
using namespace vexto::pruebas;

namespace {

// The name defaults to empty, which is also what a stored entry without a "nombre" member must
// compare equal to.
FavoritoTv fav(const char *id, const char *url, const char *nombre = "")
{
    return {QString::fromUtf8(id), QString::fromUtf8(url), QString::fromUtf8(nombre)};
}

} // namespace

// QTest keeps table cells by metatype, so the list has to be one before it can be a column. The
// macro specialises a global template and therefore stands outside any namespace.
Q_DECLARE_METATYPE(QList<vexto::FavoritoTv>)

class TstFavoritosTv : public QObject
{
    Q_OBJECT

    std::unique_ptr<AlmacenTemporal> m_almacen;

private Q_SLOTS:
    // Each test, and each row of leer(), gets its own store file, so nothing saved by one can
    // reach the next.
    void init() { m_almacen = std::make_unique<AlmacenTemporal>(); }
    void cleanup() { m_almacen.reset(); }

    void leer_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QList<FavoritoTv>>("esperado");
        QTest::newRow("vacio") << QString() << QList<FavoritoTv>{};
        QTest::newRow("no_es_lista") << json::dump(Json{{"tvgId", "a"}}) << QList<FavoritoTv>{};
        QTest::newRow("roto") << QStringLiteral("[{\"tvgId\":\"a\"") << QList<FavoritoTv>{};
        // The id is trimmed, so " b " becomes "b". An entry with an empty id still counts because
        // it has an address, and the stored order is kept.
        QTest::newRow("orden_y_espacios")
            << QStringLiteral("[{\"tvgId\":\" b \",\"url\":\"http://tv/2\",\"nombre\":\"B\"},{\"tvgId\":\"\",\"url\":\"http://tv/1\"}]")
            << QList<FavoritoTv>{fav("b", "http://tv/2", "B"), fav("", "http://tv/1")};
        // An entry needs an id or an address that is text: the numeric tvgId 3 reads as empty but
        // its address keeps it, while an address given as an array counts as none and the entry is
        // dropped.
        QTest::newRow("sin_id_ni_direccion_y_otros_tipos")
            << json::dump(Json::array({7, "x", Json{{"nombre", "N"}}, Json{{"tvgId", 3}, {"url", "http://tv/3"}},
                                       Json{{"url", Json::array({"http://tv/4"})}}}))
            << QList<FavoritoTv>{fav("", "http://tv/3")};
        // The same id twice, or without ids the same address: the first stays.
        QTest::newRow("repetidos")
            << json::dump(Json::array({Json{{"tvgId", "a"}, {"url", "http://tv/1"}}, Json{{"tvgId", "a"}, {"url", "http://tv/2"}},
                                       Json{{"url", "http://tv/3"}}, Json{{"url", "http://tv/3"}, {"nombre", "otra"}},
                                       Json{{"tvgId", "c"}, {"url", "http://tv/3"}}}))
            << QList<FavoritoTv>{fav("a", "http://tv/1"), fav("", "http://tv/3"), fav("c", "http://tv/3")};
    }
    void leer()
    {
        QFETCH(QString, texto);
        QFETCH(QList<FavoritoTv>, esperado);
        const QList<FavoritoTv> leidos = leerFavoritosTv(texto);
        QCOMPARE(leidos, esperado);
        // Writing a cleaned list and reading it again must change nothing.
        QCOMPARE(leerFavoritosTv(escribirFavoritosTv(leidos)), leidos);
    }

    void sigueAlPerfilActivo()
    {
        const VextoProfile ana = crearPerfil(QStringLiteral("Ana"));
        const VextoProfile beto = crearPerfil(QStringLiteral("Beto"));
        cargarComoAlArrancar();
        // Attached after loading, so the single signal expected below can only come from
        // guardar().
        QSignalSpy cambios(FavoritosTv::instancia(), &FavoritosTv::cambiado);
        const QList<FavoritoTv> deAna{fav("canal24.es", "http://tv/24", "Canal 24"), fav("", "http://tv/9", "Nueve")};
        FavoritosTv::guardar(deAna);
        QCOMPARE(cambios.size(), 1);
        // The qualifier is needed: inside this class a plain leer would find the test slot of that
        // name.
        QCOMPARE(leerFavoritosTv(pruebas::leer(kPrefijoFavoritosTv + ana.id)), deAna);

        esperar(PerfilVextoService::seleccionar(beto.id));
        // The switch itself must signal at least once more; how many times is left open.
        QVERIFY(cambios.size() >= 2);
        QVERIFY(FavoritosTv::lista().isEmpty());
        // Beto's list differs from Ana's, so the checks below can tell whose list is showing.
        FavoritosTv::guardar({fav("b", "http://tv/b")});
        esperar(PerfilVextoService::seleccionar(ana.id));
        QCOMPARE(FavoritosTv::lista(), deAna);

        // A restart: nothing in memory, the active profile's come back on first use.
        reiniciarServicios();
        // The store stays open on the same file, so what comes back can only have been read from
        // it.
        cargarComoAlArrancar();
        QCOMPARE(FavoritosTv::lista(), deAna);
        QCOMPARE(FavoritosTv::idDatosActual(), std::optional<QString>(ana.id));
        // The active profile changed behind the list (set at start-up): it follows.
        escribir(PerfilVextoService::kClavePerfilActivo, beto.id);
        // Resetting after the write makes the services forget Ana, so the next load has to take
        // the active profile from the store.
        reiniciarServicios();
        esperar(PerfilVextoService::cargar());
        QCOMPARE(FavoritosTv::lista(), (QList<FavoritoTv>{fav("b", "http://tv/b")}));
    }
};

QTEST_GUILESS_MAIN(TstFavoritosTv)
#include "tst_favoritos_tv.moc"
