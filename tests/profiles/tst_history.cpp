/*
 * Checks how watch progress is kept for each profile: positions, title records, running times and
 * the last finished episode of a series. The tests drive the service's coroutines to completion
 * with esperar() or resultado(), then compare the in-memory maps with the JSON text in the store.
 * Resetting the service and loading again stands for a restart, since the store outlives the
 * reset. cargar() comes first in the tests, because it decides which profile's data the later
 * calls work on.
 */
#include "datos_locales.h"
#include "identity.h"

#include <QSignalSpy>
#include <QTest>

using namespace vexto;
using namespace vexto::pruebas;

namespace {

// With no profile chosen, cargar() works under this id, so the keys built from it are the ones the
// tests without a profile look at.
const QString kInvitado = QStringLiteral("invitado");
QString claveProgreso(const QString &d = kInvitado) { return kPrefijoHistorial + d; }
QString claveRegistros(const QString &d = kInvitado) { return kPrefijoHistorialMeta + d; }

// Keys come in the map's own order, so comparing them checks the order of the records as well as
// their presence.
QList<qint64> idsRegistros() { return peliculasHistorialGlobal().keys(); }

} // namespace

class TestHistory : public QObject
{
    Q_OBJECT

    std::unique_ptr<AlmacenTemporal> m_almacen;

private Q_SLOTS:
    void init()
    {
        // The store has to be open before the flag can be written, and the flag has to be set
        // before any cargar(), which would otherwise look at the old keys.
        m_almacen = std::make_unique<AlmacenTemporal>();
        // The single-profile data is not the subject here.
        almacen().setBool(HistorialProgresoService::kClaveMigrado, true);
    }
    void cleanup() { m_almacen.reset(); }

    void ordenDeInsercion()
    {
        esperar(HistorialProgresoService::cargar());
        // An episode's id is negative and packs series, season and episode: 1399, 2 and 5 give
        // -(1399 * 1000000 + 2 * 1000 + 5) = -1399002005. Movies keep their positive id, so the
        // two can't collide.
        const qint64 episodio = idProgresoEpisodio(1399, 2, 5);
        esperar(HistorialProgresoService::guardar(550, 3'723'456));   // 1 h 2 min 3.456 s
        esperar(HistorialProgresoService::guardar(episodio, 1000));
        esperar(HistorialProgresoService::guardar(13, 2000));
        esperar(HistorialProgresoService::guardar(550, 4000));        // replaced in place
        esperar(HistorialProgresoService::guardar(77, 0));            // zero is never stored
        esperar(HistorialProgresoService::guardar(78, -5));

        QCOMPARE(historialProgresoGlobal().keys(), (QList<qint64>{550, episodio, 13}));
        // The stored members follow the order of first saving, not numeric order: 550 keeps its
        // first place although its value was replaced last.
        QCOMPARE(leer(claveProgreso()), QStringLiteral(R"({"550":4000,"-1399002005":1000,"13":2000})"));

        // A record is filed under "__progress_id" when it has one, otherwise under "id". The
        // series record therefore lands under the episode, and the last two are skipped for having
        // no numeric id or not being an object.
        const QList<Json> registros{j(R"({"id":13,"title":"a"})"),
                                    j(R"({"id":1399,"media_type":"tv","__progress_id":-1399002005})"),
                                    j(R"({"id":"sin número"})"), j("[1]")};
        esperar(HistorialProgresoService::registrarPeliculas(registros));
        // Registering 13 again replaces the record but keeps its place ahead of the episode.
        esperar(HistorialProgresoService::registrarPelicula(j(R"({"id":13,"title":"b"})")));
        QCOMPARE(idsRegistros(), (QList<qint64>{13, episodio}));
        QCOMPARE(json::textOfMember(peliculasHistorialGlobal().at(13), "title"), QStringLiteral("b"));

        // A reload keeps both orders.
        HistorialProgresoService::reiniciarParaPruebas();
        esperar(HistorialProgresoService::cargar());
        QCOMPARE(historialProgresoGlobal().keys(), (QList<qint64>{550, episodio, 13}));
        QCOMPARE(historialProgresoGlobal().at(550), qint64(4000));
        QCOMPARE(idsRegistros(), (QList<qint64>{13, episodio}));

        // Forgetting removes position and record.
        esperar(HistorialProgresoService::eliminar(13));
        QCOMPARE(historialProgresoGlobal().keys(), (QList<qint64>{550, episodio}));
        QCOMPARE(idsRegistros(), (QList<qint64>{episodio}));
        QCOMPARE(leer(claveRegistros()), QStringLiteral(R"([{"id":1399,"media_type":"tv","__progress_id":-1399002005}])"));
    }

    void registrarSinNadaQueGuardarNoEscribe()
    {
        esperar(HistorialProgresoService::cargar());
        // An id given as text is refused even when it is all digits, so none of these three
        // records can be filed and the key must not be created, not even with an empty list.
        esperar(HistorialProgresoService::registrarPeliculas({j(R"({"id":"550"})"), j("null")}));
        esperar(HistorialProgresoService::registrarPelicula(j(R"({"title":"sin id"})")));
        QVERIFY(!almacen().contains(claveRegistros()));
    }

    void cargarValoresGuardados_data()
    {
        QTest::addColumn<QString>("progreso");
        QTest::addColumn<QString>("registros");
        QTest::addColumn<QList<qint64>>("idsProgreso");
        QTest::addColumn<QList<qint64>>("posiciones");
        QTest::addColumn<QList<qint64>>("idsRegistros");

        // Fractions are cut towards zero, so -1001001.7 becomes -1001001. The last record is
        // dropped although its "id" is a number: a "__progress_id" of the wrong type does not fall
        // back to "id".
        const QString dos = QStringLiteral(R"([{"id":550.0},{"id":1,"__progress_id":-1001001.7},"x",{"id":"2"},{"__progress_id":"3","id":3}])");
        QTest::newRow("floating ids and positions") << QStringLiteral(R"({"550":1500.9,"-1001001":20})") << dos
                                                    << QList<qint64>{550, -1001001} << QList<qint64>{1500, 20}
                                                    << QList<qint64>{550, -1001001};
        // One bad name discards the valid 550 too, yet the records still load: the two texts are
        // judged separately.
        QTest::newRow("a member name that is not an integer empties the progress")
            << QStringLiteral(R"({"550":1500,"abc":3})") << dos << QList<qint64>{} << QList<qint64>{}
            << QList<qint64>{550, -1001001};
        QTest::newRow("a value that is not a number empties the progress")
            << QStringLiteral(R"({"550":"1500"})") << QString() << QList<qint64>{} << QList<qint64>{} << QList<qint64>{};
        QTest::newRow("records as an object load as none")
            << QStringLiteral(R"({"7":70})") << QStringLiteral(R"({"id":550})") << QList<qint64>{7} << QList<qint64>{70}
            << QList<qint64>{};
        QTest::newRow("not JSON") << QStringLiteral("{") << QStringLiteral("[") << QList<qint64>{} << QList<qint64>{}
                                  << QList<qint64>{};
        QTest::newRow("progress as an array") << QStringLiteral("[1]") << QString() << QList<qint64>{}
                                              << QList<qint64>{} << QList<qint64>{};
    }

    void cargarValoresGuardados()
    {
        QFETCH(QString, progreso);
        QFETCH(QString, registros);
        QFETCH(QList<qint64>, idsProgreso);
        QFETCH(QList<qint64>, posiciones);
        QFETCH(QList<qint64>, idsRegistros);
        escribir(claveProgreso(), progreso);
        escribir(claveRegistros(), registros);

        esperar(HistorialProgresoService::cargar());

        QCOMPARE(historialProgresoGlobal().keys(), idsProgreso);
        QList<qint64> leidas;
        // Positions are collected in key order so that they line up with the expected ids.
        for (const qint64 id : historialProgresoGlobal().keys())
            leidas << historialProgresoGlobal().at(id);
        QCOMPARE(leidas, posiciones);
        // The leading :: reaches the helper above; the fetched column of the same name hides it
        // here.
        QCOMPARE(::idsRegistros(), idsRegistros);
        // Loading writes nothing back.
        QCOMPARE(leer(claveProgreso()), progreso);
    }

    void migracionUnaSolaVez()
    {
        // Undoes the flag set in init(), so that this load does migrate.
        almacen().remove(HistorialProgresoService::kClaveMigrado);
        const QString progresoAntiguo = QStringLiteral(R"({"550":9000})");
        const QString registrosAntiguos = QStringLiteral(R"([{"id":550,"title":"Fight Club"}])");
        escribir(HistorialProgresoService::kClaveProgresoAntigua, progresoAntiguo);
        escribir(HistorialProgresoService::kClavePeliculasAntigua, registrosAntiguos);
        // The first profile already has progress of its own, but no records.
        escribir(claveProgreso(QStringLiteral("1")), QStringLiteral(R"({"13":100})"));

        // Progress and records migrate separately: the profile's own progress stays as it is,
        // without the old 550 merged in, while its missing records are filled with the old text
        // unchanged.
        esperar(HistorialProgresoService::cargar(QStringLiteral("1")));
        QCOMPARE(historialProgresoGlobal().keys(), QList<qint64>{13});
        QCOMPARE(idsRegistros(), QList<qint64>{550});
        QCOMPARE(leer(claveRegistros(QStringLiteral("1"))), registrosAntiguos);
        QCOMPARE(almacen().getBool(HistorialProgresoService::kClaveMigrado), std::optional<bool>(true));

        // The flag is now set, so a second profile starts empty and gets no copy of the old data.
        esperar(HistorialProgresoService::cargar(QStringLiteral("2")));
        QVERIFY(historialProgresoGlobal().isEmpty());
        QVERIFY(peliculasHistorialGlobal().isEmpty());
        QVERIFY(!almacen().contains(claveProgreso(QStringLiteral("2"))));
        // The old keys stay where they were.
        QCOMPARE(leer(HistorialProgresoService::kClaveProgresoAntigua), progresoAntiguo);
        QCOMPARE(leer(HistorialProgresoService::kClavePeliculasAntigua), registrosAntiguos);
    }

    void obtenerLeeElAlmacen()
    {
        esperar(HistorialProgresoService::cargar());
        esperar(HistorialProgresoService::guardar(550, 1000));
        QSignalSpy cambios(HistorialVexto::instancia(), &HistorialVexto::cambiado);

        // Another connection saves a newer position and a new title.
        escribirDesdeOtraConexion(m_almacen->ruta(), claveProgreso(), QStringLiteral(R"({"550":8000,"99":10})"));
        // Memory still holds 1000, so 8000 shows that obtener() reads the store again and brings
        // the in-memory position up to date.
        QCOMPARE(resultado(HistorialProgresoService::obtener(550)), qint64(8000));
        QCOMPARE(historialProgresoGlobal().at(550), qint64(8000));
        // Known only to the store until now; asking for it also adds it to memory, after 550.
        QCOMPARE(resultado(HistorialProgresoService::obtener(99)), qint64(10));
        QCOMPARE(historialProgresoGlobal().keys(), (QList<qint64>{550, 99}));
        QVERIFY(cambios.size() >= 1);

        // Not stored (or stored damaged): the in-memory position, else zero.
        escribirDesdeOtraConexion(m_almacen->ruta(), claveProgreso(), QStringLiteral("{"));
        // The damaged text neither wipes nor changes the 8000 taken over before.
        QCOMPARE(resultado(HistorialProgresoService::obtener(550)), qint64(8000));
        QCOMPARE(resultado(HistorialProgresoService::obtener(12345)), qint64(0));
    }

    // The running time the player measured is kept with the position,
    // survives a restart and goes with the title.
    void duracionJuntoALaPosicion()
    {
        esperar(HistorialProgresoService::cargar());
        // The third argument is the running time: ten minutes into a title of ninety.
        esperar(HistorialProgresoService::guardar(550, 600'000, 5'400'000));
        esperar(HistorialProgresoService::guardar(13, 2000));              // not measured
        esperar(HistorialProgresoService::guardar(550, 700'000));          // the measure stays
        QCOMPARE(leer(kPrefijoHistorialDuracion + kInvitado), QStringLiteral(R"({"550":5400000})"));

        HistorialProgresoService::reiniciarParaPruebas();
        esperar(HistorialProgresoService::cargar());
        QCOMPARE(duracionesHistorialGlobal().keys(), (QList<qint64>{550}));
        QCOMPARE(duracionesHistorialGlobal().at(550), qint64(5'400'000));

        esperar(HistorialProgresoService::eliminar(550));
        QVERIFY(duracionesHistorialGlobal().isEmpty());
        // Forgetting the last title leaves an empty object under the key; only deleting the
        // profile's data, below, removes the key itself.
        QCOMPARE(leer(kPrefijoHistorialDuracion + kInvitado), QStringLiteral("{}"));

        esperar(HistorialProgresoService::guardar(1, 10, 20));
        esperar(HistorialProgresoService::eliminarDatosPerfil(kInvitado));
        QVERIFY(!almacen().contains(kPrefijoHistorialDuracion + kInvitado));
    }

    // An episode watched to its end is forgotten like any title and becomes
    // its series' last finished one (a movie's end records nothing); that
    // survives a reload, stays with its profile and goes with its data.
    void episodioTerminado()
    {
        const qint64 s1e3 = idProgresoEpisodio(1399, 1, 3);
        const qint64 s2e1 = idProgresoEpisodio(1399, 2, 1);
        const qint64 otra = idProgresoEpisodio(42, 1, 1);
        const QString perfil = QStringLiteral("p1");
        const QString clave = kPrefijoUltimoTerminado + perfil;
        esperar(HistorialProgresoService::cargar(perfil));
        esperar(HistorialProgresoService::guardar(s1e3, 2'500'000, 2'600'000));
        // The literal must equal s1e3, or the record would be filed under another id and
        // terminar(s1e3) would leave it behind.
        esperar(HistorialProgresoService::registrarPelicula(j(R"({"id":1399,"__progress_id":-1399001003})")));
        esperar(HistorialProgresoService::guardar(550, 7'000'000));

        // The series comes from the id alone: -1399001003 belongs to 1399. The third call has no
        // saved position or record and still counts as a finish, while 550 is positive, hence a
        // movie, and leaves no entry.
        esperar(HistorialProgresoService::terminar(s1e3));
        esperar(HistorialProgresoService::terminar(550));
        esperar(HistorialProgresoService::terminar(otra));
        QVERIFY(historialProgresoGlobal().isEmpty());
        QVERIFY(peliculasHistorialGlobal().isEmpty());
        QVERIFY(duracionesHistorialGlobal().isEmpty());
        QCOMPARE(ultimosTerminadosGlobal().keys(), (QList<qint64>{1399, 42}));
        QCOMPARE(ultimosTerminadosGlobal().at(1399), s1e3);
        // A later one replaces it; forgetting a title is no finish.
        esperar(HistorialProgresoService::terminar(s2e1));
        // This episode was never saved. Removing it must leave the series' entry at s2e1.
        esperar(HistorialProgresoService::eliminar(idProgresoEpisodio(1399, 3, 1)));
        QCOMPARE(leer(clave), QStringLiteral(R"({"1399":-1399002001,"42":-42001001})"));

        HistorialProgresoService::reiniciarParaPruebas();
        esperar(HistorialProgresoService::cargar(perfil));
        QCOMPARE(ultimosTerminadosGlobal().keys(), (QList<qint64>{1399, 42}));
        QCOMPARE(ultimosTerminadosGlobal().at(1399), s2e1);
        // Loading another profile replaces the map in memory rather than adding to it.
        esperar(HistorialProgresoService::cargar(QStringLiteral("p2")));
        QVERIFY(ultimosTerminadosGlobal().isEmpty());

        // p2 is the loaded profile here, so the deletion has to go by the id it is given, not by
        // the one in memory.
        esperar(HistorialProgresoService::eliminarDatosPerfil(perfil));
        QVERIFY(!almacen().contains(clave));
        esperar(HistorialProgresoService::cargar(perfil));
        QVERIFY(ultimosTerminadosGlobal().isEmpty());
    }

    void eliminarDatosDePerfil()
    {
        // A slash in a profile id becomes an underscore in the key, so "a/b" is stored under
        // "a_b". Deleting has to apply the same change or it would miss the data.
        esperar(HistorialProgresoService::cargar(QStringLiteral("a/b")));
        esperar(HistorialProgresoService::guardar(1, 10));
        esperar(HistorialProgresoService::registrarPelicula(j(R"({"id":1})")));
        QVERIFY(almacen().contains(claveProgreso(QStringLiteral("a_b"))));

        esperar(HistorialProgresoService::eliminarDatosPerfil(QStringLiteral("a/b")));
        QVERIFY(!almacen().contains(claveProgreso(QStringLiteral("a_b"))));
        QVERIFY(!almacen().contains(claveRegistros(QStringLiteral("a_b"))));
        QCOMPARE(historialProgresoGlobal().size(), 1);   // memory is left alone
    }

    void historialParaQml()
    {
        esperar(HistorialProgresoService::cargar());
        esperar(HistorialProgresoService::registrarPelicula(j(R"({"id":550,"title":"Fight Club"})")));
        auto *qml = HistorialVexto::instancia();
        // QML numbers are doubles, which hold ids of this size exactly, the negative episode ones
        // included. Nothing is awaited here, so the position must be readable as soon as the call
        // returns.
        qml->guardar(550.0, 1234.0);
        qml->guardar(-1399002005.0, 50.0);
        QCOMPARE(qml->posicionMs(550), 1234.0);
        const QVariantList entradas = qml->entradas();
        // Entries follow the saved positions, in order. The episode is listed although it has no
        // record, and 550 carries the one registered above.
        QCOMPARE(entradas.size(), 2);
        QCOMPARE(entradas.at(1).toMap().value(QStringLiteral("id")).toDouble(), -1399002005.0);
        QCOMPARE(entradas.at(0).toMap().value(QStringLiteral("registro")).toMap().value(QStringLiteral("title")).toString(),
                 QStringLiteral("Fight Club"));
    }
};

// The tests run on a core application without a GUI, so no display is needed.
QTEST_GUILESS_MAIN(TestHistory)
#include "tst_history.moc"
