/*
 * Runs the profile service and the per-profile data services (list, watch history, preferences, TV
 * favourites) against a temporary store that is rebuilt around each test. A test usually creates
 * profiles, loads or selects one, saves data through the services, then compares both the
 * in-memory globals and the raw stored strings. The globals, the active profile id and the
 * revision counter are shared by the whole process, so absolute revision values hold only because
 * every test starts from a fresh state. Selecting a profile is what moves the services from one
 * owner's data to another's; creating one does not load anything. The last tests read the same
 * state through the QML-facing objects.
 */
#include "datos_locales.h"
#include "identity.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// A statically linked QML plugin has to be imported by its class name, or the engine in
// singletonsEnQml could not resolve "import Vexto.Profiles".
Q_IMPORT_QML_PLUGIN(Vexto_ProfilesPlugin)

using namespace vexto;
using namespace vexto::pruebas;

namespace {

// Keeps the order of the global list, so comparing the result checks position as well as
// membership.
QStringList ids()
{
    QStringList out;
    for (const VextoProfile &p : perfilesVextoGlobal())
        out << p.id;
    return out;
}

// Tests either compare this with a fixed number, counting from 0 at the start of the test, or take
// it before an action and check the difference.
int revision() { return revisionPerfilesVextoNotifier()->valor(); }

// One arg() call replaces every %1, so n = 3 gives {"id":"3","nombre":"P3","avatarIndex":3}. The
// id is a string while the avatar index stays a number, which the loader insists on.
QString perfilJson(int n) { return QStringLiteral(R"({"id":"%1","nombre":"P%1","avatarIndex":%1})").arg(n); }

// Returns just the ids that have progress, so a comparison with a full list also fails on a stray
// entry left over from another profile.
QList<qint64> clavesProgreso()
{
    return historialProgresoGlobal().keys();
}

} // namespace

// Qt Test runs the private slots in declaration order. They must not depend on each other, since
// the store is replaced between them.
class TestProfiles : public QObject
{
    Q_OBJECT

    std::unique_ptr<AlmacenTemporal> m_almacen;

private Q_SLOTS:
    // Runs before each test function and also before each data row of cargar, so rows never see
    // one another's keys.
    void init() { m_almacen = std::make_unique<AlmacenTemporal>(); }
    // The reset matters for order: make_unique in init builds the new object before the assignment
    // would release an old one, so without it two stores would overlap. Qt Test calls cleanup
    // after a failed test too.
    void cleanup() { m_almacen.reset(); }

    // Each row gives the two raw stored values and the state expected after loading. An invalid
    // QVariant means the key is never written, which is a different case from storing an empty
    // string.
    void cargar_data()
    {
        QTest::addColumn<QVariant>("lista");      // stored "vexto_perfiles_v1", null: absent
        QTest::addColumn<QVariant>("activo");     // stored "vexto_perfil_activo_v1", null: absent
        QTest::addColumn<QStringList>("idsEsperados");
        QTest::addColumn<QString>("activoEsperado");   // "" when none

        // Seven is two more than the five profiles that are kept, so the rows using it show that
        // the surplus is cut from the end.
        QStringList siete;
        for (int i = 1; i <= 7; ++i)
            siete << perfilJson(i);
        QTest::newRow("seven stored, five kept") << QVariant(QLatin1Char('[') + siete.join(QLatin1Char(',')) + QLatin1Char(']'))
                                                 << QVariant(QStringLiteral("3")) << QStringList{"1", "2", "3", "4", "5"}
                                                 << "3";
        // Profile 6 is in the stored list but falls beyond the first five, so the active id no
        // longer names a kept profile and the first one, "1", takes over.
        QTest::newRow("active id of a dropped profile -> first")
            << QVariant(QLatin1Char('[') + siete.join(QLatin1Char(',')) + QLatin1Char(']')) << QVariant(QStringLiteral("6"))
            << QStringList{"1", "2", "3", "4", "5"} << "1";
        QTest::newRow("unknown active id -> first") << QVariant(QStringLiteral("[%1,%2]").arg(perfilJson(1), perfilJson(2)))
                                                    << QVariant(QStringLiteral("99")) << QStringList{"1", "2"} << "1";
        QTest::newRow("no active id -> first") << QVariant(QStringLiteral("[%1,%2]").arg(perfilJson(1), perfilJson(2)))
                                               << QVariant() << QStringList{"1", "2"} << "1";
        // Of the five entries only "b" survives: two are not objects, one has an empty id and one
        // has a name that is blank once trimmed. The active id "a" belonged to a dropped entry, so
        // it falls back to "b".
        QTest::newRow("skips non-objects and empty ids or names")
            << QVariant(QStringLiteral(R"([1,"x",{"id":"","nombre":"A"},{"id":"a","nombre":"   "},{"id":"b","nombre":"B"}])"))
            << QVariant(QStringLiteral("a")) << QStringList{"b"} << "b";
        // Unlike the entries skipped in the row above, a string avatarIndex ends the reading:
        // profile 1, read before it, is kept and the valid profile 2 after it is lost. The stored
        // active id "2" therefore falls back to "1".
        QTest::newRow("a non-numeric avatar stops the walk")
            << QVariant(QStringLiteral(R"([%1,{"id":"x","nombre":"X","avatarIndex":"3"},%2])").arg(perfilJson(1), perfilJson(2)))
            << QVariant(QStringLiteral("2")) << QStringList{"1"} << "1";
        // A list that can't be parsed gives no profiles, and the stored active id "1" has nothing
        // to point to, so it is expected to be cleared as well.
        QTest::newRow("not JSON") << QVariant(QStringLiteral("[{")) << QVariant(QStringLiteral("1")) << QStringList{}
                                  << "";
        QTest::newRow("an object instead of a list") << QVariant(perfilJson(1)) << QVariant() << QStringList{} << "";
        QTest::newRow("nothing stored") << QVariant() << QVariant() << QStringList{} << "";
    }

    void cargar()
    {
        QFETCH(QVariant, lista);
        QFETCH(QVariant, activo);
        QFETCH(QStringList, idsEsperados);
        QFETCH(QString, activoEsperado);
        // Writing only valid variants leaves the key absent for the others. This has to happen
        // before the load, which reads both keys.
        if (lista.isValid())
            escribir(PerfilVextoService::kClavePerfiles, lista.toString());
        if (activo.isValid())
            escribir(PerfilVextoService::kClavePerfilActivo, activo.toString());
        // The spy must exist before loading starts, or the notification would be missed.
        QSignalSpy cambios(revisionPerfilesVextoNotifier(), &RevisionPerfilesVexto::valorChanged);

        esperar(PerfilVextoService::cargar());

        QCOMPARE(ids(), idsEsperados);
        QCOMPARE(perfilActivoId().value_or(QString()), activoEsperado);
        // A load counts as one change even when the result is an empty list, and the signal fires
        // once rather than once per profile.
        QCOMPARE(revision(), 1);
        QCOMPARE(cambios.size(), 1);
        // What was kept is written back at once, in list order.
        Json esperado = Json::array();
        for (const VextoProfile &p : perfilesVextoGlobal())
            esperado.push_back(p.toJson());
        QCOMPARE(leer(PerfilVextoService::kClavePerfiles), json::dump(esperado));
        // The active id is corrected in the store too: a fallback is written over the old value,
        // and with no profiles the key is removed, not left as an empty string.
        QCOMPARE(almacen().getString(PerfilVextoService::kClavePerfilActivo),
                 activoEsperado.isEmpty() ? std::nullopt : std::optional<QString>(activoEsperado));
    }

    // Pins the conversions a stored profile goes through: a numeric id becomes the string "12",
    // the name is trimmed, and 4.9 is cut to 4, not rounded to 5. Output has a fixed key order,
    // which the exact string comparisons elsewhere rely on. A missing avatarIndex means 0, but one
    // of the wrong type throws.
    void formaJson()
    {
        const VextoProfile p = VextoProfile::fromJson(j(R"({"avatarIndex":4.9,"nombre":"  Ana ","id":12})"));
        QCOMPARE(p.id, QStringLiteral("12"));
        QCOMPARE(p.nombre, QStringLiteral("Ana"));
        QCOMPARE(p.avatarIndex, 4);
        QCOMPARE(json::dump(p.toJson()), QStringLiteral(R"({"id":"12","nombre":"Ana","avatarIndex":4})"));
        QCOMPARE(VextoProfile::fromJson(j(R"({"id":"1","nombre":"A"})")).avatarIndex, 0);
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, VextoProfile::fromJson(j(R"({"avatarIndex":"2"})")));
    }

    void crearYActualizar()
    {
        const VextoProfile a = crearPerfil(QStringLiteral("  Ana  "), 3);
        QCOMPARE(a.nombre, QStringLiteral("Ana"));
        // The bound also checks the unit and the format: a millisecond clock would give about
        // 1.7e12, and an id that is not a number converts to 0, so both would fail.
        QVERIFY(a.id.toLongLong() > 1'600'000'000'000'000LL);   // microseconds since the epoch
        QCOMPARE(perfilActivoId(), std::optional<QString>(a.id));
        const VextoProfile b = crearPerfil(QStringLiteral("Beto"));
        const VextoProfile c = crearPerfil(QStringLiteral("Carla"));
        QCOMPARE(ids(), (QStringList{a.id, b.id, c.id}));
        QCOMPARE(perfilActivoId(), std::optional<QString>(a.id));   // only the first becomes active
        // Three creations, three steps: each save raises the revision by one.
        QCOMPARE(revision(), 3);

        auto t = PerfilVextoService::guardar(b.id, QStringLiteral(" Roberto "), 7);
        const VextoProfile b2 = resultado(std::move(t));
        QCOMPARE(b2, (VextoProfile{b.id, QStringLiteral("Roberto"), 7}));
        // An update replaces the profile in place, so b keeps index 1 and the order of the list
        // does not change.
        QCOMPARE(ids(), (QStringList{a.id, b.id, c.id}));
        QCOMPARE(perfilesVextoGlobal().at(1), b2);
        QCOMPARE(revision(), 4);

        // An id that names no profile creates one with a fresh id.
        auto t2 = PerfilVextoService::guardar(QStringLiteral("desconocido"), QStringLiteral("Dani"), 0);
        const VextoProfile d = resultado(std::move(t2));
        // The id passed in is not adopted: the caller has to take the new id from the returned
        // profile.
        QVERIFY(d.id != QLatin1String("desconocido"));
        QCOMPARE(ids(), (QStringList{a.id, b.id, c.id, d.id}));

        // The store holds the same list after a fresh start.
        PerfilVextoService::reiniciarParaPruebas();
        // Memory was just cleared, so whatever appears now came from the store. This shows that
        // the creations, the update and the active id had all been written without a separate save
        // step.
        esperar(PerfilVextoService::cargar());
        QCOMPARE(ids(), (QStringList{a.id, b.id, c.id, d.id}));
        QCOMPARE(perfilesVextoGlobal().at(1), b2);
        QCOMPARE(perfilActivoId(), std::optional<QString>(a.id));
    }

    void errores()
    {
        // Tabs and spaces trim to nothing, so this counts as an empty name. The call stands
        // outside the try block because the error is raised when the result is taken, not when
        // guardar is called.
        auto vacio = PerfilVextoService::guardar(std::nullopt, QStringLiteral("  \t "), 0);
        try {
            resultado(std::move(vacio));
            QFAIL("a blank name was accepted");
        } catch (const ErrorArgumentoPerfil &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("nombre"));
        }

        for (int i = 0; i < 5; ++i)
            crearPerfil(QStringLiteral("P%1").arg(i));
        // Taken once the five allowed profiles exist, so the check below shows that a refused
        // creation does not raise the revision or notify anyone.
        const int antes = revision();
        auto sexto = PerfilVextoService::guardar(std::nullopt, QStringLiteral("Sexto"), 0);
        try {
            resultado(std::move(sexto));
            QFAIL("a sixth profile was created");
        } catch (const ErrorEstadoPerfil &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("limite"));
        }
        QCOMPARE(perfilesVextoGlobal().size(), 5);
        QCOMPARE(revision(), antes);

        // Updating still works with five.
        auto t = PerfilVextoService::guardar(perfilesVextoGlobal().at(4).id, QStringLiteral("Quinto"), 1);
        QCOMPARE(resultado(std::move(t)).nombre, QStringLiteral("Quinto"));

        // The QML side reports the same message.
        QSignalSpy terminado(PerfilesVexto::instancia(), &PerfilesVexto::terminado);
        // An empty id names no profile, so this takes the creation path and hits the limit of
        // five. The QML object has no exception to give its caller; it emits terminado with the
        // operation's name and the error text.
        PerfilesVexto::instancia()->guardar(QString(), QStringLiteral("Sexto"), 0);
        // The call returns before the outcome is known, so the event loop has to run until the
        // signal arrives. The busy flag must be down again by then, even after a failure.
        QTRY_COMPARE(terminado.size(), 1);
        QCOMPARE(terminado.at(0).at(0).toString(), QStringLiteral("guardar"));
        QCOMPARE(terminado.at(0).at(1).toString(), QStringLiteral("limite"));
        QVERIFY(!PerfilesVexto::instancia()->ocupado());
    }

    void errorDeEscrituraLlegaAlLlamador()
    {
        // A plain file is placed where the store's path needs a directory. The database below it
        // can't be created, so writes fail without relying on file permissions.
        QFile bloqueo(m_almacen->directorio() + QStringLiteral("/bloqueo"));
        QVERIFY(bloqueo.open(QIODevice::WriteOnly));
        bloqueo.close();
        KeyValueStore::openAt(m_almacen->directorio() + QStringLiteral("/bloqueo/vexto-store.sqlite3"));

        auto t = PerfilVextoService::guardar(std::nullopt, QStringLiteral("Ana"), 0);
        // The failure has to travel through the task to whoever waits for it. A service that
        // swallowed it would let the caller believe the data was saved.
        QVERIFY_THROWS_EXCEPTION(StoreError, resultado(std::move(t)));
        auto h = HistorialProgresoService::guardar(550, 1000);
        QVERIFY_THROWS_EXCEPTION(StoreError, esperar(std::move(h)));
        // Loading damaged or missing data never raises, but writing it back does.
        auto l = MiListaService::cargar();
        QVERIFY_THROWS_EXCEPTION(StoreError, esperar(std::move(l)));
        // Even though the write-back failed, the load leaves a usable empty list in memory.
        QVERIFY(miListaGlobal().isEmpty());
    }

    // A fresh installation: the guest collects data, then the first profile is
    // created and selected and takes over whatever it has none of.
    void primerPerfilRecibeLosDatosDelInvitado()
    {
        // With no profiles yet, loading gives the services the data id "invitado", and what is
        // saved below goes under that id.
        cargarComoAlArrancar();
        QCOMPARE(MiListaService::idDatosActual(), std::optional<QString>(QStringLiteral("invitado")));
        auto a1 = MiListaService::alternar(j(R"({"id":550,"title":"Fight Club"})"));
        resultado(std::move(a1));
        esperar(HistorialProgresoService::guardar(550, 60'000));
        esperar(HistorialProgresoService::registrarPelicula(j(R"({"id":550,"media_type":"movie"})")));
        esperar(HistorialProgresoService::terminar(-1399001003));
        esperar(PreferenciasReproduccionPerfilService::guardarAudio(550, QStringLiteral("Español")));
        esperar(PreferenciasReproduccionPerfilService::guardarSubtitulo(550, QStringLiteral("en")));
        esperar(PreferenciasReproduccionPerfilService::guardarRetrasoSubtitulos(550, QStringLiteral("en"), 400));
        const QList<FavoritoTv> favoritos{{QStringLiteral("canal24.es"), QStringLiteral("http://tv/1"), QStringLiteral("Canal 24")}};
        FavoritosTv::guardar(favoritos);

        const VextoProfile ana = crearPerfil(QStringLiteral("Ana"));
        // The new profile is already active while the services still hold the guest's data. The
        // two only come together when the profile is selected.
        QCOMPARE(perfilActivoId(), std::optional<QString>(ana.id));
        // Creating does not load anything.
        QCOMPARE(MiListaService::idDatosActual(), std::optional<QString>(QStringLiteral("invitado")));

        // Ana already has a list of her own: that one stays.
        const QString listaAna = QStringLiteral(R"([{"id":1399,"media_type":"tv"}])");
        // Has to be written before seleccionar, which decides for each kind of data whether the
        // profile already has some.
        escribir(kPrefijoMiLista + ana.id, listaAna);
        const int antes = revision();

        esperar(PerfilVextoService::seleccionar(ana.id));

        // Several services reload during a selection, yet it counts as a single revision step.
        QCOMPARE(revision(), antes + 1);
        QCOMPARE(MiListaService::idDatosActual(), std::optional<QString>(ana.id));
        QCOMPARE(HistorialProgresoService::idDatosActual(), std::optional<QString>(ana.id));
        QCOMPARE(PreferenciasVextoService::idDatosActual(), std::optional<QString>(ana.id));
        QCOMPARE(miListaGlobal().size(), 1);
        QCOMPARE(claveContenido(miListaGlobal().first()), std::optional<QString>(QStringLiteral("tv:1399")));
        // The stored text must match exactly: the guest's entry 550 is neither merged into Ana's
        // list nor put in its place.
        QCOMPARE(leer(kPrefijoMiLista + ana.id), listaAna);

        QCOMPARE(clavesProgreso(), QList<qint64>{550});
        QCOMPARE(historialProgresoGlobal().at(550), qint64(60'000));
        QCOMPARE(peliculasHistorialGlobal().keys(), QList<qint64>{550});
        // Looking at the raw key shows that the guest's progress was saved under Ana's id, not
        // just held in memory.
        QCOMPARE(leer(kPrefijoHistorial + ana.id), QStringLiteral(R"({"550":60000})"));
        QCOMPARE(leer(kPrefijoHistorialMeta + ana.id), QStringLiteral(R"([{"id":550,"media_type":"movie"}])"));
        // The finished episode was passed as -1399001003 and is stored under 1399, the leading
        // digits of that number, with the full negative id as its value.
        QCOMPARE(leer(kPrefijoUltimoTerminado + ana.id), QStringLiteral(R"({"1399":-1399001003})"));
        // Audio names are lower-cased when saved: "Español" went in and "español" comes out, in
        // memory and in the store.
        QCOMPARE(PreferenciasReproduccionPerfilService::audioPara(550), std::optional<QString>(QStringLiteral("español")));
        QCOMPARE(PreferenciasReproduccionPerfilService::subtituloPara(550), std::optional<QString>(QStringLiteral("en")));
        QVERIFY(leer(kPrefijoPreferenciasReproduccion + ana.id).contains(QStringLiteral(R"("550":"español")")));
        QCOMPARE(PreferenciasReproduccionPerfilService::retrasoSubtitulosPara(550, QStringLiteral("en")), 400);
        QVERIFY(leer(kPrefijoPreferenciasReproduccion + ana.id).contains(QStringLiteral(R"("550":{"en":400})")));
        QCOMPARE(FavoritosTv::lista(), favoritos);
        // lista() is the loaded copy, while guardadosDe reads what is kept for a given data id, so
        // both sides of the hand-over are checked.
        QCOMPARE(FavoritosTv::guardadosDe(idDatosPerfil(ana.id)), favoritos);

        // The guest keeps its own copy.
        QCOMPARE(leer(kPrefijoHistorial + QStringLiteral("invitado")), QStringLiteral(R"({"550":60000})"));
        QCOMPARE(FavoritosTv::guardadosDe(QStringLiteral("invitado")), favoritos);

        // With a second profile there is no hand-over any more.
        const VextoProfile beto = crearPerfil(QStringLiteral("Beto"));
        // Beto has no data of his own and would qualify for the guest's, but there are now two
        // profiles. He must start empty, with neither the guest's data nor Ana's left in memory.
        esperar(PerfilVextoService::seleccionar(beto.id));
        QVERIFY(miListaGlobal().isEmpty());
        QVERIFY(historialProgresoGlobal().isEmpty());
        QVERIFY(ultimosTerminadosGlobal().isEmpty());
        QVERIFY(audioPreferidoPerfilGlobal().isEmpty());
        QVERIFY(FavoritosTv::lista().isEmpty());
    }

    // A first profile with favourites of its own keeps them.
    void primerPerfilConFavoritosPropiosLosConserva()
    {
        cargarComoAlArrancar();
        // Saved while no profile exists, so this favourite belongs to the guest and is the one
        // that must not reach Ana.
        FavoritosTv::guardar({{QStringLiteral("a"), QStringLiteral("http://tv/a"), QStringLiteral("A")}});
        const VextoProfile ana = crearPerfil(QStringLiteral("Ana"));
        const QString propios = QStringLiteral("[{\"tvgId\":\"\",\"url\":\"http://tv/b\",\"nombre\":\"B\"}]");
        escribir(kPrefijoFavoritosTv + ana.id, propios);
        esperar(PerfilVextoService::seleccionar(ana.id));
        QCOMPARE(FavoritosTv::lista(), (QList<FavoritoTv>{{QString(), QStringLiteral("http://tv/b"), QStringLiteral("B")}}));
        // The stored string is unchanged, so the guest's favourite was not added to it either.
        QCOMPARE(leer(kPrefijoFavoritosTv + ana.id), propios);
    }

    void seleccionarElActivoSoloNotifica()
    {
        const VextoProfile ana = crearPerfil(QStringLiteral("Ana"));
        cargarComoAlArrancar();
        esperar(HistorialProgresoService::guardar(550, 5000));
        // Written behind the services' back: a reload would show it.
        escribir(kPrefijoMiLista + ana.id, QStringLiteral(R"([{"id":1,"media_type":"movie"}])"));
        QSignalSpy perfiles(PerfilesVexto::instancia(), &PerfilesVexto::perfilesChanged);
        const int antes = revision();

        esperar(PerfilVextoService::seleccionar(ana.id));

        QCOMPARE(revision(), antes + 1);
        // An empty list proves that nothing was reloaded, because the entry written directly to
        // the store would otherwise show up here.
        QVERIFY(miListaGlobal().isEmpty());
        QCOMPARE(historialProgresoGlobal().at(550), qint64(5000));
        // Selecting the active profile again raises the revision but leaves perfilesChanged
        // silent, since neither the list nor the active id changed.
        QCOMPARE(perfiles.size(), 0);

        // An unknown id changes nothing at all.
        esperar(PerfilVextoService::seleccionar(QStringLiteral("nadie")));
        QCOMPARE(revision(), antes + 1);
        QCOMPARE(perfilActivoId(), std::optional<QString>(ana.id));
    }

    void cambiarDePerfilGuardaYCarga()
    {
        const VextoProfile ana = crearPerfil(QStringLiteral("Ana"));
        const VextoProfile beto = crearPerfil(QStringLiteral("Beto"));
        cargarComoAlArrancar();
        esperar(HistorialProgresoService::guardar(550, 5000));
        // Both values are the opposite of what a profile without settings reports, so Beto's
        // checks below would fail if Ana's settings leaked through.
        esperar(PreferenciasReproduccionPerfilService::guardarAjustesGenerales(true, false));

        esperar(PerfilVextoService::seleccionar(beto.id));
        QCOMPARE(perfilActivoId(), std::optional<QString>(beto.id));
        QCOMPARE(leer(PerfilVextoService::kClavePerfilActivo), beto.id);
        QVERIFY(historialProgresoGlobal().isEmpty());
        QVERIFY(!PreferenciasReproduccionPerfilService::continuarAutomaticamente());
        QVERIFY(PreferenciasReproduccionPerfilService::siguienteEpisodioAutomatico());
        esperar(HistorialProgresoService::guardar(13, 700));

        // Going back shows both directions: Ana's history and settings return from the store, and
        // Beto's entry for 13 remains under his own key.
        esperar(PerfilVextoService::seleccionar(ana.id));
        QCOMPARE(clavesProgreso(), QList<qint64>{550});
        QVERIFY(PreferenciasReproduccionPerfilService::continuarAutomaticamente());
        QVERIFY(!PreferenciasReproduccionPerfilService::siguienteEpisodioAutomatico());
        QCOMPARE(leer(kPrefijoHistorial + beto.id), QStringLiteral(R"({"13":700})"));
    }

    void eliminarElActivo()
    {
        const VextoProfile ana = crearPerfil(QStringLiteral("Ana"));
        const VextoProfile beto = crearPerfil(QStringLiteral("Beto"));
        const VextoProfile carla = crearPerfil(QStringLiteral("Carla"));
        // Data for a profile that is not being deleted, used to show that the removal goes by
        // exact id.
        escribir(kPrefijoHistorial + beto.id, QStringLiteral(R"({"7":100})"));
        esperar(PerfilVextoService::seleccionar(carla.id));
        esperar(HistorialProgresoService::guardar(550, 5000));
        auto a = MiListaService::alternar(j(R"({"id":550})"));
        resultado(std::move(a));
        esperar(PreferenciasVextoService::guardarIdioma(QStringLiteral("de")));
        esperar(PreferenciasReproduccionPerfilService::guardarAudio(550, QStringLiteral("de")));
        FavoritosTv::guardar({{QStringLiteral("x"), QStringLiteral("http://tv/x"), QStringLiteral("X")}});
        // Makes sure there is something to delete; otherwise the later check that the key is gone
        // would pass without proving anything.
        QVERIFY(almacen().contains(kPrefijoFavoritosTv + carla.id));
        const int antes = revision();

        esperar(PerfilVextoService::eliminar(carla.id));

        QCOMPARE(ids(), (QStringList{ana.id, beto.id}));
        // When the active profile goes, the first one left takes its place, and the services load
        // that profile's data as part of the same call.
        QCOMPARE(perfilActivoId(), std::optional<QString>(ana.id));
        // Removing the profile and switching to Ana together count as one change.
        QCOMPARE(revision(), antes + 1);
        QCOMPARE(MiListaService::idDatosActual(), std::optional<QString>(ana.id));
        QVERIFY(historialProgresoGlobal().isEmpty());
        QVERIFY(miListaGlobal().isEmpty());
        QVERIFY(FavoritosTv::lista().isEmpty());
        // A profile's data is spread over one key per prefix, so each is checked separately, and
        // the failure message names the prefix left behind. A new kind of per-profile data needs
        // its prefix added here.
        for (const QString &prefijo : {QString(kPrefijoHistorial), QString(kPrefijoHistorialMeta), QString(kPrefijoMiLista),
                                       QString(kPrefijoPreferenciasReproduccion), QString(kPrefijoIdioma),
                                       QString(kPrefijoFavoritosTv)})
            QVERIFY2(!almacen().contains(prefijo + carla.id), qPrintable(prefijo));
        QCOMPARE(leer(kPrefijoHistorial + beto.id), QStringLiteral(R"({"7":100})"));

        // Deleting one that is not active loads nothing.
        esperar(HistorialProgresoService::guardar(1, 10));
        esperar(PerfilVextoService::eliminar(beto.id));
        QCOMPARE(perfilActivoId(), std::optional<QString>(ana.id));
        // Ana's progress was saved just before and is still in memory, so deleting Beto did not
        // disturb the loaded data.
        QCOMPARE(clavesProgreso(), QList<qint64>{1});
        QVERIFY(!almacen().contains(kPrefijoHistorial + beto.id));
    }

    void eliminarElUltimoVuelveAlInvitado()
    {
        escribir(kPrefijoHistorial + QStringLiteral("invitado"), QStringLiteral(R"({"42":4200})"));
        const VextoProfile ana = crearPerfil(QStringLiteral("Ana"));
        cargarComoAlArrancar();
        // Ana is the only profile and the guest has progress, yet she starts empty: loading at
        // start-up does not hand over guest data, only selecting does.
        QVERIFY(historialProgresoGlobal().isEmpty());

        esperar(PerfilVextoService::eliminar(ana.id));

        QVERIFY(perfilesVextoGlobal().isEmpty());
        QCOMPARE(perfilActivoId(), std::nullopt);
        // Having no active profile is stored as a missing key, while the list is stored as an
        // explicit "[]".
        QVERIFY(!almacen().contains(PerfilVextoService::kClavePerfilActivo));
        QCOMPARE(leer(PerfilVextoService::kClavePerfiles), QStringLiteral("[]"));
        QCOMPARE(HistorialProgresoService::idDatosActual(), std::optional<QString>(QStringLiteral("invitado")));
        // The guest's entry from before Ana existed is loaded again, so deleting the last profile
        // falls back to guest data without clearing it.
        QCOMPARE(clavesProgreso(), QList<qint64>{42});
    }

    // The screens bind to these; a change must reach the bindings.
    void singletonsEnQml()
    {
        // Each property is bound to a singleton and is never assigned from C++. A change signal
        // that is not emitted would therefore leave the old value in place and fail a check below.
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData(R"(
            import QtQml
            import Vexto.Profiles
            QtObject {
                property int revision: Perfiles.revision
                property string activo: Perfiles.activoId
                property int enMiLista: MiLista.cantidad
                property int enHistorial: Historial.cantidad
                property string idioma: Preferencias.idioma
                property bool siguiente: PreferenciasReproduccion.siguienteEpisodioAutomatico
            })", QUrl());
        std::unique_ptr<QObject> o(component.create());
        // If the import or a property name is wrong, create() returns null, and the component's
        // error text says which one.
        QVERIFY2(o, qPrintable(component.errorString()));
        QCOMPARE(o->property("revision").toInt(), 0);

        const VextoProfile ana = crearPerfil(QStringLiteral("Ana"));
        cargarComoAlArrancar();
        esperar(MiListaService::alternar(j(R"({"id":550})")));
        esperar(HistorialProgresoService::guardar(550, 10));
        esperar(PreferenciasVextoService::guardarIdioma(QStringLiteral("pt")));
        // Only the second setting is given a value. False is the one to test with because the
        // setting is true by default, so the binding has to change.
        esperar(PreferenciasReproduccionPerfilService::guardarAjustesGenerales(std::nullopt, false));

        QCOMPARE(o->property("revision").toInt(), revision());
        QCOMPARE(o->property("activo").toString(), ana.id);
        QCOMPARE(o->property("enMiLista").toInt(), 1);
        QCOMPARE(o->property("enHistorial").toInt(), 1);
        QCOMPARE(o->property("idioma").toString(), QStringLiteral("pt"));
        QCOMPARE(o->property("siguiente").toBool(), false);
    }

    void perfilesParaQml()
    {
        const VextoProfile ana = crearPerfil(QStringLiteral("Ana"), 2);
        auto *qml = PerfilesVexto::instancia();
        QCOMPARE(qml->activoId(), ana.id);
        // QML receives plain maps with the same three names as the stored JSON. The avatar index
        // stays a number, so delegates can use it without converting.
        QCOMPARE(qml->perfiles(),
                 (QVariantList{QVariantMap{{"id", ana.id}, {"nombre", "Ana"}, {"avatarIndex", 2}}}));
        QCOMPARE(qml->activo().value(QStringLiteral("nombre")).toString(), QStringLiteral("Ana"));
        QCOMPARE(qml->revision(), revision());
    }
};

// Runs the tests under a QCoreApplication, which gives the asynchronous tasks and signals an event
// loop without needing a display. As the Q_OBJECT class lives in a .cpp file, its moc output has
// to be included after it.
QTEST_GUILESS_MAIN(TestProfiles)
#include "tst_profiles.moc"
