// The profile tab, the profile editor and the settings screens: busy flags in
// virtual time, the editor's paths against the real local-data services, the
// language screen's order of events, the storage screen and the web pages.

#include "datos_locales.h"

#include "app_init.h"
#include "arranque.h"
#include "async.h"
#include "clock.h"
#include "profile_tab_state.h"
#include "selector_perfil.h"
#include "settings.h"
#include "settings_screens_state.h"
#include "variante.h"

#include <QSignalSpy>
#include <QtTest>

using namespace vexto;
using namespace vexto::pruebas;

namespace {

// A hidden alert reads as an empty text, so comparing with QString() means that no alert is
// showing, even if the shared instance still holds an earlier message.
QString alerta() { return AlertaVexto::instance()->visible() ? AlertaVexto::instance()->texto() : QString(); }

// A task that ends when the completion is set (or raises when asked to).
QCoro::Task<> hasta(Completion *fin, bool fallar = false)
{
    // Suspends until the test completes fin, which lets it look at the screen in the middle of an
    // operation. Only the pointer is kept, so the Completion must outlive the task. With fallar
    // the error is raised after the wait, like a failure that arrives late, not at the call.
    co_await fin->wait();
    if (fallar)
        throw std::runtime_error("fallo");
}

} // namespace

// The screens call the services through the replaceable functions in
// ServiciosPerfilVexto::actuales(). A test swaps in only those it wants to hold back, count or
// break; the rest reach the real services on a temporary store. Screens start their work from
// plain methods, while the methods ending in Tarea return the task so that a test can wait for it.
class ProfileScreensTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<AlmacenTemporal> m_almacen;
    // Clock keeps only the bare pointer, so this object must stay alive for as long as it is
    // installed.
    std::unique_ptr<VirtualClock> m_reloj;

private Q_SLOTS:
    // The alerts and titles below are compared with their Spanish wording.
    void initTestCase() { IdiomaVexto::establecer(QStringLiteral("es")); }

    // The order matters: the store comes first because the loaders read it, and the clock is
    // installed before a test creates any screen.
    void init()
    {
        m_almacen = std::make_unique<AlmacenTemporal>();
        cargarComoAlArrancar();
        // Set after the load, not before: loading language preferences from a new store settles on
        // English, and the Spanish texts expected below would not match.
        IdiomaVexto::establecer(QStringLiteral("es"));
        ServiciosPerfilVexto::restaurar();
        m_reloj = std::make_unique<VirtualClock>();
        Clock::setInstance(m_reloj.get());
    }

    void cleanup()
    {
        // Uninstalled before it is destroyed, or Clock would be left with a dangling pointer.
        Clock::setInstance(nullptr);
        m_reloj.reset();
        // The fakes capture locals of the test that has just ended by reference, so none of them
        // may stay installed.
        ServiciosPerfilVexto::restaurar();
        Settings::reset();
        m_almacen.reset();
    }

    // ---- profile tab ----------------------------------------------------------------------

    void switchIsBusyUntilItEndsAndIgnoresTapsMeanwhile()
    {
        // Declared before the fake and the screen that use it, so it is destroyed after the
        // screen.
        Completion fin;
        QStringList pedidos;
        // Notes the id at once and then hangs, so the list shows which taps reached the service
        // while the first switch is still running.
        ServiciosPerfilVexto::actuales().seleccionar = [&](QString id) {
            pedidos << id;
            return hasta(&fin);
        };
        ProfileScreenState tab;
        QSignalSpy cambios(&tab, &ProfileScreenState::ocupadoChanged);

        tab.seleccionarPerfil(QStringLiteral("a"));
        QVERIFY(tab.ocupado());
        tab.seleccionarPerfil(QStringLiteral("b"));
        // Five seconds of virtual time change nothing: the flag follows the end of the task, and
        // no timeout clears it.
        m_reloj->advance(5'000);
        QVERIFY(tab.ocupado());
        QCOMPARE(pedidos, QStringList{QStringLiteral("a")});

        fin.complete();
        // The screen may only go on once the event loop runs, so the flag is polled instead of
        // read straight after complete().
        QTRY_VERIFY(!tab.ocupado());
        // One change to busy and one back; the ignored tap sent no signal of its own.
        QCOMPARE(cambios.count(), 2);

        // A failing switch clears the flag too.
        Completion otro;
        // This task throws when it is completed. If the flag were cleared only on success, the tab
        // would refuse every later switch.
        ServiciosPerfilVexto::actuales().seleccionar = [&](QString) { return hasta(&otro, true); };
        tab.seleccionarPerfil(QStringLiteral("c"));
        QVERIFY(tab.ocupado());
        otro.complete();
        QTRY_VERIFY(!tab.ocupado());
    }

    // The limit of five is checked before the editor opens. With four profiles a new one is
    // allowed and no alert shows; with the fifth in place the alert appears instead.
    void limitAlertInsteadOfTheEditor()
    {
        ProfileScreenState tab;
        for (int i = 0; i < 4; ++i)
            crearPerfil(QStringLiteral("P%1").arg(i));
        QVERIFY(tab.puedeAbrirEditor(true));
        QCOMPARE(alerta(), QString());
        crearPerfil(QStringLiteral("P4"));
        QVERIFY(!tab.puedeAbrirEditor(true));
        QCOMPARE(alerta(), QStringLiteral("Puedes crear un máximo de 5 perfiles."));
        QVERIFY(tab.puedeAbrirEditor(false));   // editing is always possible
    }

    // Takes one tab through the source count, the account page and the sign-out, each against a
    // fake.
    void sourceCountSignOutAndAccountPage()
    {
        int fuentes = 1;
        // The lambda is itself a coroutine, so it reads its captures from the stored function
        // object; that object must not be replaced while a call is still running.
        ServiciosPerfilVexto::actuales().contarFuentes = [&]() -> QCoro::Task<int> { co_return fuentes; };
        QList<QUrl> abiertas;
        bool abre = false;
        ServiciosPerfilVexto::actuales().abrirUrl = [&](const QUrl &url) {
            abiertas << url;
            return abre;
        };
        Completion salida;
        ServiciosPerfilVexto::actuales().cerrarSesion = [&] { return hasta(&salida); };
        Settings::current().webOrigin = QStringLiteral("https://vexto.example");

        auto tab = std::make_unique<ProfileScreenState>();
        // Creating the tab does not fill in the count by the time the constructor returns; it is 0
        // until a refresh has finished.
        QCOMPARE(tab->cantidadFuentes(), 0);
        esperar(tab->refrescarFuentesTarea());
        QCOMPARE(tab->cantidadFuentes(), 1);

        // The fake reports that the page did not open. The address is still asked for once, built
        // from the configured origin, and the user gets the alert.
        tab->abrirEliminarCuenta();
        QCOMPARE(abiertas, QList<QUrl>{QUrl(QStringLiteral("https://vexto.example/delete-account/"))});
        QCOMPARE(alerta(), QStringLiteral("No se pudo abrir la página para eliminar la cuenta."));

        QSignalSpy cerrada(tab.get(), &ProfileScreenState::sesionCerrada);
        tab->cerrarSesion();
        // The tab must not leave while the sign-out is still running, so the signal waits for its
        // end.
        QCOMPARE(cerrada.count(), 0);
        salida.complete();
        QTRY_COMPARE(cerrada.count(), 1);

        // A tab that is gone when the sign-out ends does not navigate.
        Completion tarde;
        ServiciosPerfilVexto::actuales().cerrarSesion = [&] { return hasta(&tarde); };
        tab->cerrarSesion();
        // Destroyed while its sign-out is suspended. What remains of the task must notice that
        // when it resumes.
        tab.reset();
        tarde.complete();
        // Gives the event loop a chance to resume the task, so any use of the destroyed tab would
        // happen here, inside the test, and not in a later one.
        QTest::qWait(10);
    }

    // ---- profile editor -------------------------------------------------------------------

    void firstProfileIsActiveAndReceivesTheGuestsData()
    {
        // Saved while there is no profile, so the title goes into the guest's list, and the first
        // profile has to take it over.
        auto alta = MiListaService::alternar(j(R"({"id":550,"title":"Fight Club"})"));
        QVERIFY(resultado(std::move(alta)));
        EditarPerfilState editor;
        QVERIFY(!editor.editando());
        QSignalSpy cierre(&editor, &EditarPerfilState::cerrar);
        editor.setNombre(QStringLiteral("  Ana  "));
        editor.setAvatarIndex(40);
        // Avatar indexes run from 0 to 35; 40 is cut to the last one as soon as it is set, not
        // only on saving.
        QCOMPARE(editor.avatarIndex(), 35);

        esperar(editor.guardarTarea());

        QCOMPARE(cierre.count(), 1);
        // The signal carries true after a save that went through.
        QCOMPARE(cierre.first().first().toBool(), true);
        QCOMPARE(perfilesVextoGlobal().size(), 1);
        const VextoProfile ana = perfilesVextoGlobal().first();
        // The name is trimmed on its way to the store, although the field was given the spaces.
        QCOMPARE(ana.nombre, QStringLiteral("Ana"));
        QCOMPARE(ana.avatarIndex, 35);
        QCOMPARE(perfilActivoId(), std::optional<QString>(ana.id));
        // The list service has moved from the guest to the new id, and the title saved before is
        // still in it.
        QCOMPARE(MiListaService::idDatosActual(), std::optional<QString>(ana.id));
        QCOMPARE(miListaGlobal().size(), 1);
        QVERIFY(!editor.guardando());
    }

    void editingANonActiveProfileMakesItActive()
    {
        const VextoProfile ana = crearPerfil(QStringLiteral("Ana"));
        const VextoProfile beto = crearPerfil(QStringLiteral("Beto"), 3);
        // The first profile created became active and the second did not change that, so Ana is
        // active while Beto is edited.
        QCOMPARE(perfilActivoId(), std::optional<QString>(ana.id));

        EditarPerfilState editor;
        // The editor takes a profile as a variant map; having one in it is what turns the screen
        // from creating to editing.
        editor.setPerfil(beto.toVariantMap());
        QVERIFY(editor.editando());
        QCOMPARE(editor.nombre(), QStringLiteral("Beto"));
        QCOMPARE(editor.avatarIndex(), 3);
        editor.setNombre(QStringLiteral("Bruno"));
        esperar(editor.guardarTarea());

        QCOMPARE(perfilActivoId(), std::optional<QString>(beto.id));
        QCOMPARE(perfilesVextoGlobal().size(), 2);
        // Still in second place: an edit changes the entry where it stands instead of adding a new
        // one.
        QCOMPARE(perfilesVextoGlobal().at(1).nombre, QStringLiteral("Bruno"));
    }

    // A new profile starts with the first avatar no profile uses; editing
    // keeps the profile's own.
    void newProfileStartsWithTheFirstUnusedAvatar_data()
    {
        QTest::addColumn<QList<int>>("usados");
        QTest::addColumn<int>("esperado");
        QTest::newRow("no profile") << QList<int>{} << 0;
        QTest::newRow("first taken") << QList<int>{0} << 1;
        QTest::newRow("a gap") << QList<int>{0, 1, 3} << 2;
        QTest::newRow("first free") << QList<int>{1, 2} << 0;
        // The stored 40 counts as 35, so 0, 1, 2 and 35 are taken and the first free index is 3.
        QTest::newRow("out of range counts as the last") << QList<int>{0, 40, 1, 2} << 3;
    }
    void newProfileStartsWithTheFirstUnusedAvatar()
    {
        QFETCH(QList<int>, usados);
        QFETCH(int, esperado);
        for (int i = 0; i < usados.size(); ++i)
            crearPerfil(QStringLiteral("P%1").arg(i), usados[i]);
        EditarPerfilState nuevo;
        // An empty map stands for a new profile and triggers the search for a free avatar.
        nuevo.setPerfil({});
        QVERIFY(!nuevo.editando());
        QCOMPARE(nuevo.avatarIndex(), esperado);
        if (!usados.isEmpty()) {
            EditarPerfilState editor;
            // The profile's own avatar is in use by definition, so running the same search here
            // would wrongly replace it. It is only brought into range, so a stored 40 shows as 35.
            editor.setPerfil(perfilesVextoGlobal().first().toVariantMap());
            QCOMPARE(editor.avatarIndex(), EditarPerfilState::indiceAvatarValido(usados.first()));
        }
    }

    // With two or more profiles the shell asks who is watching once the
    // profile's data has loaded, unless the question was turned off (kept
    // across starts); decided once per shell.
    void whoIsWatchingAtStart_data()
    {
        QTest::addColumn<int>("perfiles");
        QTest::addColumn<bool>("activada");
        QTest::addColumn<bool>("pregunta");
        QTest::newRow("no profile") << 0 << true << false;
        QTest::newRow("one profile") << 1 << true << false;
        QTest::newRow("two profiles") << 2 << true << true;
        QTest::newRow("five profiles") << 5 << true << true;
        QTest::newRow("two, turned off") << 2 << false << false;
    }
    void whoIsWatchingAtStart()
    {
        QFETCH(int, perfiles);
        QFETCH(bool, activada);
        QFETCH(bool, pregunta);
        for (int i = 0; i < perfiles; ++i)
            crearPerfil(QStringLiteral("P%1").arg(i));
        // Saved before the reset below, so the value checked later has to come from the store.
        esperar(PreferenciasVextoService::guardarPreguntarPerfil(activada));
        // As at the next start: the holders empty, then loaded from the store.
        reiniciarServicios();
        // Forgets that the start-up work has been done; otherwise the call below might not load
        // anything again.
        InicializacionVexto::reiniciar();

        // Created before the load on purpose: it must wait, and decide when the data arrives.
        PreguntaPerfilInicioState shell;
        QVERIFY(!shell.preguntar());   // nothing is decided before the data is in
        // The profile loaders have to be in place before the start-up runs, since it is what calls
        // them.
        instalarCargadoresPerfil();
        esperar(InicializacionVexto::inicializarVextoDespuesDelLogin());
        QCOMPARE(int(perfilesVextoGlobal().size()), perfiles);
        QCOMPARE(PreferenciasVextoService::preguntarPerfil(), activada);
        QCOMPARE(shell.preguntar(), pregunta);
        // Once answered, the question does not come back for this shell.
        shell.hecho();
        QVERIFY(!shell.preguntar());

        // A shell made once the data is in decides at once; a profile
        // added afterwards does not ask again.
        PreguntaPerfilInicioState despues;
        QCOMPARE(despues.preguntar(), pregunta);
        // Skipped at five, where no further profile can be created. The row with one profile
        // matters most: it now has two, and the shell must still not ask.
        if (perfiles < 5)
            crearPerfil(QStringLiteral("Otro"));
        QCOMPARE(despues.preguntar(), pregunta);
        // Start-up state is shared by the whole program, so it is put back for the tests that
        // follow.
        InicializacionVexto::reiniciar();
    }

    // Picking a profile: the active one only closes the page; another is
    // made active first, and the page closes even when that fails.
    void pickerSwitchesThenCloses()
    {
        const VextoProfile ana = crearPerfil(QStringLiteral("Ana"));
        const VextoProfile beto = crearPerfil(QStringLiteral("Beto"));
        Completion fin;
        QStringList pedidos;
        // The fake never changes the active profile, so Ana stays active throughout and Beto
        // always counts as a real switch.
        ServiciosPerfilVexto::actuales().seleccionar = [&](QString id) {
            pedidos << id;
            return hasta(&fin);
        };
        SelectorPerfilState selector;
        QSignalSpy listo(&selector, &SelectorPerfilState::listo);

        // Ana is already active, so the page closes at once and no switch is requested.
        selector.elegir(ana.id);
        QCOMPARE(listo.count(), 1);
        QVERIFY(pedidos.isEmpty());

        selector.elegir(beto.id);
        QVERIFY(selector.ocupado());
        // Even the active profile, which would normally close the page at once, is ignored here;
        // the count of 1 below shows it.
        selector.elegir(ana.id);   // ignored while the switch runs
        QCOMPARE(pedidos, QStringList{beto.id});
        QCOMPARE(listo.count(), 1);
        fin.complete();
        QTRY_COMPARE(listo.count(), 2);
        QVERIFY(!selector.ocupado());

        Completion otro;
        ServiciosPerfilVexto::actuales().seleccionar = [&](QString) { return hasta(&otro, true); };
        selector.elegir(beto.id);   // still not active: the fake switch changed nothing
        // The switch fails, but the page must still close, or the user would be stuck on it.
        otro.complete();
        QTRY_COMPARE(listo.count(), 3);
        QVERIFY(!selector.ocupado());
    }

    // Each row has its own message. The first two are refused by the real service, and the last
    // replaces the save with one that fails.
    void savingFailures_data()
    {
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<int>("perfilesAntes");
        QTest::addColumn<bool>("escrituraRota");
        QTest::addColumn<QString>("mensaje");
        QTest::newRow("blank name") << "   " << 0 << false << "Escribe un nombre para el perfil.";
        // The name is valid and five profiles exist, so only the limit can be the cause.
        QTest::newRow("sixth profile") << "Sexto" << 5 << false << "Puedes crear un máximo de 5 perfiles.";
        QTest::newRow("other failure") << "Ana" << 0 << true << "No se pudo guardar el perfil.";
    }

    void savingFailures()
    {
        QFETCH(QString, nombre);
        QFETCH(int, perfilesAntes);
        QFETCH(bool, escrituraRota);
        QFETCH(QString, mensaje);
        for (int i = 0; i < perfilesAntes; ++i)
            crearPerfil(QStringLiteral("P%1").arg(i));
        if (escrituraRota)
            ServiciosPerfilVexto::actuales().guardar = [](std::optional<QString>, QString, int) -> QCoro::Task<VextoProfile> {
                throw std::runtime_error("disco lleno");
                // Not reached, but the keyword makes the lambda a coroutine: the error is then
                // stored in the returned task and appears when the editor awaits it, as with a
                // real failure. Without it the error would be thrown by the call itself.
                co_return VextoProfile{};
            };

        EditarPerfilState editor;
        QSignalSpy cierre(&editor, &EditarPerfilState::cerrar);
        editor.setNombre(nombre);
        esperar(editor.guardarTarea());

        QCOMPARE(alerta(), mensaje);
        // After a failure the editor stays open for another try, the profiles are unchanged and
        // the busy flag is clear.
        QCOMPARE(cierre.count(), 0);
        QCOMPARE(int(perfilesVextoGlobal().size()), perfilesAntes);
        QVERIFY(!editor.guardando());
    }

    void secondSaveWhileSavingIsIgnored()
    {
        Completion fin;
        int guardados = 0;
        ServiciosPerfilVexto::actuales().guardar = [&](std::optional<QString>, QString nombre, int) -> QCoro::Task<VextoProfile> {
            // Counted before the wait, so a second save that slipped through would show even while
            // the first is suspended.
            ++guardados;
            co_await fin.wait();
            co_return VextoProfile{QStringLiteral("1"), nombre, 0};
        };
        // The profile returned above exists only in the fake, so the selection that follows a save
        // is replaced as well and does not look for id "1" in the store.
        ServiciosPerfilVexto::actuales().seleccionar = [](QString) -> QCoro::Task<> { co_return; };
        EditarPerfilState editor;
        QSignalSpy cierre(&editor, &EditarPerfilState::cerrar);
        editor.setNombre(QStringLiteral("Ana"));
        editor.guardar();
        QVERIFY(editor.guardando());
        // Ignored because the first save is still running; otherwise a double tap could create two
        // profiles.
        editor.guardar();
        fin.complete();
        QTRY_COMPARE(cierre.count(), 1);
        QCOMPARE(guardados, 1);
    }

    void deletingClosesWithTrue()
    {
        const VextoProfile ana = crearPerfil(QStringLiteral("Ana"));
        const VextoProfile beto = crearPerfil(QStringLiteral("Beto"));
        // Makes Beto active, so the profile deleted is the one in use and another has to take its
        // place.
        esperar(PerfilVextoService::seleccionar(beto.id));
        EditarPerfilState editor;
        editor.setPerfil(beto.toVariantMap());
        QCOMPARE(EditarPerfilState::preguntaEliminar(beto.nombre), QStringLiteral("¿Quieres eliminar el perfil Beto?"));
        QSignalSpy cierre(&editor, &EditarPerfilState::cerrar);
        esperar(editor.eliminarTarea());
        QCOMPARE(cierre.count(), 1);
        QCOMPARE(perfilesVextoGlobal().size(), 1);
        // Ana, the only one left, becomes active; the program is not left without an active
        // profile while one exists.
        QCOMPARE(perfilActivoId(), std::optional<QString>(ana.id));
    }

    void nameFieldFormatting_data()
    {
        QTest::addColumn<QString>("tecleado");
        QTest::addColumn<QString>("mostrado");
        QTest::newRow("words capitalised") << "ana maría" << "Ana María";
        // Only the first letter of a word is raised and the others stay as typed, so "mcDonald"
        // keeps its inner capital.
        QTest::newRow("rest kept") << "mcDonald jr" << "McDonald Jr";
        // 26 letters are cut to 24, which leaves out y and z.
        QTest::newRow("24 characters at most") << "abcdefghijklmnopqrstuvwxyz" << "Abcdefghijklmnopqrstuvwx";
        // The emoji takes two UTF-16 units, so code that goes through the text unit by unit could
        // split it. It has no upper case, and the word after it still gets its capital.
        QTest::newRow("emoji counted once") << QString::fromUtf8("😀 ana") << QString::fromUtf8("😀 Ana");
    }

    void nameFieldFormatting()
    {
        QFETCH(QString, tecleado);
        QFETCH(QString, mostrado);
        QCOMPARE(EditarPerfilState::formatearNombre(tecleado), mostrado);
    }

    // ---- settings screens -----------------------------------------------------------------

    void languageSwitchesTextsBeforeTheWrite()
    {
        Completion fin;
        QStringList idiomaAlGuardar;
        // Notes the language in force at the moment of the call next to the one requested. "fr>fr"
        // proves that the texts had already changed; writing first would give "es>fr".
        ServiciosPerfilVexto::actuales().guardarIdioma = [&](QString codigo) {
            idiomaAlGuardar << idiomaActualVexto() + QLatin1Char('>') + codigo;
            return hasta(&fin);
        };
        IdiomaScreenState pantalla;
        QSignalSpy idioma(IdiomaVexto::idiomaAplicacionVextoNotifier(), &IdiomaVexto::codigoChanged);

        // Picking the language in use neither writes nor marks anything as being saved.
        pantalla.seleccionarIdioma(QStringLiteral("es"));   // the current language
        QCOMPARE(idiomaAlGuardar, QStringList());
        QCOMPARE(pantalla.guardando(), QString());

        pantalla.seleccionarIdioma(QStringLiteral("fr"));
        QCOMPARE(idioma.count(), 1);
        QCOMPARE(idiomaActualVexto(), QStringLiteral("fr"));
        QCOMPARE(traducirTextoVexto(QStringLiteral("Perfil")), QStringLiteral("Profil"));
        QCOMPARE(idiomaAlGuardar, QStringList{QStringLiteral("fr>fr")});
        // This holds the code being saved, so the screen can mark that row; an empty text means
        // that nothing is running.
        QCOMPARE(pantalla.guardando(), QStringLiteral("fr"));

        // Ignored altogether: neither the texts nor the store may move to German while French is
        // being written.
        pantalla.seleccionarIdioma(QStringLiteral("de"));   // ignored while saving
        QCOMPARE(idiomaActualVexto(), QStringLiteral("fr"));
        QCOMPARE(idiomaAlGuardar.size(), 1);

        fin.complete();
        QTRY_COMPARE(pantalla.guardando(), QString());

        // A failing write clears the mark and keeps the language chosen.
        Completion roto;
        ServiciosPerfilVexto::actuales().guardarIdioma = [&](QString) { return hasta(&roto, true); };
        pantalla.seleccionarIdioma(QStringLiteral("it"));
        roto.complete();
        QTRY_COMPARE(pantalla.guardando(), QString());
        // The texts are not rolled back after a failed write; Italian stays in force although it
        // was not saved.
        QCOMPARE(idiomaActualVexto(), QStringLiteral("it"));
    }

    // The same screen without a fake, to check that its default path ends in the real preferences
    // service and its store key.
    void languageWriteReachesTheProfile()
    {
        const VextoProfile ana = crearPerfil(QStringLiteral("Ana"));
        esperar(PerfilVextoService::seleccionar(ana.id));
        IdiomaScreenState pantalla;
        esperar(pantalla.seleccionarIdiomaTarea(QStringLiteral("pt")));
        QCOMPARE(PreferenciasVextoService::idioma(), QStringLiteral("pt"));
        QVERIFY(leer(QString(PreferenciasVextoService::kClaveIdiomaUltimo)).contains(QStringLiteral("pt")));
    }

    void notificationsSwitch()
    {
        NotificacionesScreenState pantalla;
        QVERIFY(!PreferenciasVextoService::notificacionesActivas());
        // The first change goes through the real service. The second, further down, is held back
        // to observe the busy flag while it runs.
        pantalla.cambiarNotificaciones(true);
        QTRY_VERIFY(!pantalla.guardando());
        QVERIFY(PreferenciasVextoService::notificacionesActivas());

        Completion fin;
        ServiciosPerfilVexto::actuales().guardarNotificaciones = [&](bool) { return hasta(&fin); };
        pantalla.cambiarNotificaciones(false);
        QVERIFY(pantalla.guardando());
        fin.complete();
        QTRY_VERIFY(!pantalla.guardando());
    }

    // Each switch passes only its own value and nullopt for the other, so a screen with an
    // outdated view of one switch cannot overwrite it when the other is changed.
    void playbackSwitchesWriteOnlyTheirValue()
    {
        QList<QPair<std::optional<bool>, std::optional<bool>>> escrito;
        // The pair follows the service's parameter order: continuation first, next episode second.
        ServiciosPerfilVexto::actuales().guardarAjustesGenerales = [&](std::optional<bool> c, std::optional<bool> s) -> QCoro::Task<> {
            escrito.append({c, s});
            co_return;
        };
        ReproduccionScreenState pantalla;
        QVERIFY(pantalla.siguiente());
        QVERIFY(!pantalla.continuar());
        pantalla.cambiarSiguiente(false);
        pantalla.cambiarContinuar(true);
        // The fake stores nothing, so these values come from the screen itself, which shows a
        // change without waiting for the service to confirm it.
        QVERIFY(!pantalla.siguiente());
        QVERIFY(pantalla.continuar());
        QCOMPARE(escrito.size(), 2);
        QVERIFY(escrito[0].first == std::nullopt && escrito[0].second == std::optional<bool>(false));
        QVERIFY(escrito[1].first == std::optional<bool>(true) && escrito[1].second == std::nullopt);
    }

    // The subtitle look and the decoding reach an open player's signals
    // before anything is written, are written once per real change, and are
    // what the next screen (and the next player) starts from.
    void playbackLookAndDecodingApplyAtOnce()
    {
        auto &preferencias = *PreferenciasReproduccionVexto::instancia();
        QSignalSpy estilos(&preferencias, &PreferenciasReproduccionVexto::estiloSubtitulosCambiado);
        QSignalSpy decodificaciones(&preferencias, &PreferenciasReproduccionVexto::decodificacionHardwareCambiada);
        QList<SubtitleStyle> escritos;
        QList<HardwareDecoding> modos;
        Completion fin;
        auto &servicios = ServiciosPerfilVexto::actuales();
        // Counts the calls and lets the real service apply the look, then stays suspended on fin.
        // Everything checked before complete() therefore happens while the save is still under
        // way.
        servicios.guardarEstiloSubtitulos = [&](SubtitleStyle estilo) -> QCoro::Task<> {
            escritos.append(estilo);
            // The real service applies it before it writes; the write takes its time.
            auto aplicar = PreferenciasReproduccionPerfilService::guardarEstiloSubtitulos(estilo);
            co_await std::move(aplicar);
            co_await fin.wait();
        };
        // Passed straight on to the real service; only the number and order of the calls are of
        // interest here.
        servicios.guardarDecodificacionHardware = [&](HardwareDecoding modo) {
            modos.append(modo);
            return PreferenciasReproduccionPerfilService::guardarDecodificacionHardware(modo);
        };

        ReproduccionScreenState pantalla;
        QCOMPARE(pantalla.tamanoSubtitulos(), int(SubtitleStyle::Size::Normal));
        QVERIFY(!pantalla.fondoSubtitulos());
        QVERIFY(pantalla.decodificacionAutomatica());
        // Four sizes, chosen by index 0 to 3, where 3 is VeryLarge. This is why 4 and -1 are
        // refused below.
        QCOMPARE(pantalla.tamanos().size(), 4);

        pantalla.cambiarTamanoSubtitulos(3);
        QCOMPARE(pantalla.tamanoSubtitulos(), 3);
        QCOMPARE(estilos.count(), 1);
        // The service already has the new size although the save has not returned.
        QCOMPARE(PreferenciasReproduccionPerfilService::estiloSubtitulos(),
                 (SubtitleStyle{SubtitleStyle::Size::VeryLarge, false}));
        // None of these three calls may reach the service: the first changes nothing and the other
        // two are out of range.
        pantalla.cambiarTamanoSubtitulos(3);   // the current one
        pantalla.cambiarTamanoSubtitulos(4);   // not a size
        pantalla.cambiarTamanoSubtitulos(-1);
        // Accepted while the size is still being saved, and it keeps that size; the look is always
        // passed on as a whole.
        pantalla.cambiarFondoSubtitulos(true);
        QCOMPARE(PreferenciasReproduccionPerfilService::estiloSubtitulos(),
                 (SubtitleStyle{SubtitleStyle::Size::VeryLarge, true}));
        pantalla.cambiarFondoSubtitulos(true);
        // Two real changes, two calls, in the order they were made; the repeated and invalid ones
        // left no trace.
        QCOMPARE(escritos, (QList<SubtitleStyle>{{SubtitleStyle::Size::VeryLarge, false},
                                                 {SubtitleStyle::Size::VeryLarge, true}}));
        QCOMPARE(estilos.count(), 2);

        pantalla.cambiarDecodificacionHardware(false);
        // Repeated on purpose: one call and one signal are expected for the two.
        pantalla.cambiarDecodificacionHardware(false);
        QVERIFY(!pantalla.decodificacionAutomatica());
        QCOMPARE(modos, QList<HardwareDecoding>{HardwareDecoding::Off});
        QCOMPARE(decodificaciones.count(), 1);
        QCOMPARE(PreferenciasReproduccionPerfilService::decodificacionHardware(), HardwareDecoding::Off);

        fin.complete();
        // A new screen starts from the service's current values, not from the defaults or from the
        // other screen.
        ReproduccionScreenState otra;
        QCOMPARE(otra.tamanoSubtitulos(), 3);
        QVERIFY(otra.fondoSubtitulos());
        QVERIFY(!otra.decodificacionAutomatica());
    }

    void bytesFormatting_data()
    {
        QTest::addColumn<double>("bytes");
        QTest::addColumn<QString>("texto");
        QTest::newRow("0") << 0.0 << "0 B";
        QTest::newRow("512") << 512.0 << "512 B";
        QTest::newRow("1023") << 1023.0 << "1023 B";
        // Whole bytes have no decimals; from 1024 on there is always one, with a unit 1024 times
        // larger at each step.
        QTest::newRow("1024") << 1024.0 << "1.0 KB";
        QTest::newRow("1536") << 1536.0 << "1.5 KB";
        // The unit is chosen before rounding: 1048575 / 1024 is just under 1024 and rounds to
        // "1024.0 KB". It does not move up to "1.0 MB", which starts at 1048576.
        QTest::newRow("1048575") << 1048575.0 << "1024.0 KB";
        QTest::newRow("1048576") << 1048576.0 << "1.0 MB";
        QTest::newRow("5242880") << 5242880.0 << "5.0 MB";
    }

    void bytesFormatting()
    {
        QFETCH(double, bytes);
        QFETCH(QString, texto);
        QCOMPARE(AlmacenamientoScreenState::formatearBytes(bytes), texto);
    }

    void clearingTheCacheInVirtualTime()
    {
        // 5 * 1024 * 1024 is 5242880 bytes, shown as "5.0 MB".
        qint64 tamano = 5 * 1024 * 1024;
        int imagenes = 0, fuentes = 0;
        auto &s = ServiciosPerfilVexto::actuales();
        s.tamanoCacheImagenes = [&] { return tamano; };
        // The fake cache is empty at once, which makes it possible to see that the screen goes on
        // showing the old size until it has finished.
        s.vaciarCacheImagenes = [&] { ++imagenes; tamano = 0; };
        s.vaciarFuentesPreparadas = [&] { ++fuentes; };

        AlmacenamientoScreenState pantalla;
        QCOMPARE(pantalla.tamano(), QStringLiteral("5.0 MB"));
        pantalla.limpiarCache();
        QVERIFY(pantalla.limpiando());
        pantalla.limpiarCache();   // ignored while clearing
        // Both caches are emptied once, right at the tap; the delay that follows holds back only
        // the result on the screen.
        QCOMPARE(imagenes, 1);
        QCOMPARE(fuentes, 1);
        // The clearing state lasts 220 ms of virtual time: at 219 nothing has changed, and the
        // single millisecond below ends it.
        m_reloj->advance(219);
        QVERIFY(pantalla.limpiando());
        QCOMPARE(pantalla.tamano(), QStringLiteral("5.0 MB"));
        QCOMPARE(alerta(), QString());
        m_reloj->advance(1);
        // Moving the clock releases the wait, but the rest of the task may need the event loop,
        // hence the polling.
        QTRY_VERIFY(!pantalla.limpiando());
        QCOMPARE(pantalla.tamano(), QStringLiteral("0 B"));
        QCOMPARE(alerta(), QStringLiteral("Caché eliminada correctamente."));
    }

    void helpPagesOpenOnTheWebsite()
    {
        QList<QUrl> abiertas;
        bool abre = true;
        ServiciosPerfilVexto::actuales().abrirUrl = [&](const QUrl &url) {
            abiertas << url;
            return abre;
        };
        // The origin has no slash at its end and the page names have none in front, so the join
        // has to add exactly one.
        Settings::current().webOrigin = QStringLiteral("http://127.0.0.1:47800");
        AyudaInformacionState ayuda;
        QVERIFY(ayuda.abrirWeb(QStringLiteral("support/")));
        QCOMPARE(alerta(), QString());
        abre = false;
        // A failure is reported twice, by the return value and by the alert; the successful call
        // above shows no alert.
        QVERIFY(!ayuda.abrirWeb(QStringLiteral("privacy-policy/")));
        QCOMPARE(abiertas, (QList<QUrl>{QUrl(QStringLiteral("http://127.0.0.1:47800/support/")),
                                        QUrl(QStringLiteral("http://127.0.0.1:47800/privacy-policy/"))}));
        QCOMPARE(alerta(), QStringLiteral("No se pudo abrir la página solicitada."));
    }

    void myListCards_data()
    {
        QTest::addColumn<QString>("registro");
        QTest::addColumn<QString>("titulo");
        QTest::addColumn<bool>("poster");
        QTest::newRow("movie") << R"({"id":1,"title":"  Alien ","poster_path":"/a.jpg"})" << "Alien" << true;
        QTest::newRow("series") << R"({"id":2,"name":"Dark","media_type":"tv"})" << "Dark" << false;
        // A title made only of spaces counts as missing, so the name is tried next and the
        // placeholder comes last.
        QTest::newRow("blank title uses name") << R"({"id":3,"title":"  ","name":"Nombre"})" << "Nombre" << false;
        QTest::newRow("no title") << R"({"id":4,"poster_path":""})" << "Sin título" << false;
        // A value of the wrong type is not turned into text: the number 7 gives the placeholder
        // and not "7".
        QTest::newRow("title not text") << R"({"id":5,"title":7})" << "Sin título" << false;
        // A damaged list entry must still give a card with a placeholder and no poster.
        QTest::newRow("not a record") << R"([1,2])" << "Sin título" << false;
    }

    void myListCards()
    {
        QFETCH(QString, registro);
        QFETCH(QString, titulo);
        QFETCH(bool, poster);
        // Converted in the same way as the records that QML hands to the screen, so the helpers
        // see the types they get in use.
        const QVariant valor = jsonAVariant(Json::parse(registro.toStdString()));
        QCOMPARE(MiListaScreenState::tituloContenido(valor), titulo);
        const QString url = MiListaScreenState::posterContenido(valor);
        QCOMPARE(!url.isEmpty(), poster);
        // Only the size folder and the file name are checked; the image host is left open.
        if (poster)
            QVERIFY2(url.endsWith(QStringLiteral("/w500/a.jpg")), qPrintable(url));
    }

    void openingATitlePreparesMoviesOnly()
    {
        QList<Json> preparadas;
        // Stands in for the preparation of a film and only notes the record it was given.
        ServiciosPerfilVexto::actuales().precalentarPelicula = [&](Json p) { preparadas << p; };
        MiListaScreenState pantalla;
        QSignalSpy detalle(&pantalla, &MiListaScreenState::detalleSolicitado);

        pantalla.abrirContenido(jsonAVariant(j(R"({"id":550,"title":"Fight Club","media_type":"movie"})")));
        // The season and episode travel inside the record under the names with two underscores,
        // and must come out as separate signal arguments.
        pantalla.abrirContenido(jsonAVariant(j(R"({"id":1399,"name":"GoT","media_type":"tv","__season_number":2,"__episode_number":5})")));

        QCOMPARE(preparadas.size(), 1);
        QVERIFY(preparadas.first()["id"] == 550);
        QCOMPARE(detalle.count(), 2);
        // After the record, the signal carries whether it is a series, then the season and the
        // episode, here true, 2 and 5 for the second title.
        QCOMPARE(detalle[0][1].toBool(), false);
        QCOMPARE(detalle[1][1].toBool(), true);
        QCOMPARE(detalle[1][2].toInt(), 2);
        QCOMPARE(detalle[1][3].toInt(), 5);
    }
};

// Unlike the preferences test, this one runs with the fuller application object that QTEST_MAIN
// picks for the Qt modules it is built with.
QTEST_MAIN(ProfileScreensTest)
#include "tst_profile_screens.moc"
