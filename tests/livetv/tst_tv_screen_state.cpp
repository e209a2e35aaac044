// The live-TV tab's state: loads through a scripted playlist source, the
// process-wide list, the failure cases, superseded and stale loads, filtering,
// the shuffle button, the chips, the profile's favourites and what the TV
// player changes between.
#include "async.h"
#include "canales_tv.h"
#include "favoritos_tv.h"
#include "identity.h"
#include "profiles.h"
#include "source_service.h"
#include "store.h"
#include "tareas.h"
#include "tv_screen_state.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>

using namespace vexto;
using vexto::pruebas::esperar;
using vexto::pruebas::resultado;

namespace {

// Builds a playlist of channels numbered desde to desde+n-1, so listaDe(20, 30) holds c20 to c49.
// The tvg-id and the name depend on the number alone; the host changes only the address, which
// lets two lists offer the same channel from different places.
QString listaDe(int desde, int n, const QString &host = QStringLiteral("tv.example"))
{
    QString texto = QStringLiteral("#EXTM3U\n");
    for (int i = desde; i < desde + n; ++i)
        texto += QStringLiteral("#EXTINF:-1 tvg-id=\"c%1\",Canal %1\nhttp://%2/%1.m3u8\n").arg(i).arg(host);
    return texto;
}

// Reads the names row by row through the model, so the result follows the order shown and leaves
// out channels the filter hides.
QStringList nombres(const TvScreenState &estado)
{
    QStringList out;
    for (int i = 0; i < estado.canales()->rowCount(); ++i)
        out << estado.canal(i).value(QStringLiteral("nombre")).toString();
    return out;
}

QStringList nombresChips(const TvScreenState &estado)
{
    QStringList out;
    for (const QVariant &c : estado.chips())
        out << c.toMap().value(QStringLiteral("nombre")).toString();
    return out;
}

int filaDe(const TvScreenState &estado, const QString &nombre)
{
    for (int i = 0; i < estado.canales()->rowCount(); ++i)
        if (estado.canal(i).value(QStringLiteral("nombre")).toString() == nombre)
            return i;
    return -1;
}

QStringList nombresDe(const CanalesTvModel *modelo)
{
    QStringList out;
    for (int i = 0; i < modelo->rowCount(); ++i)
        out << modelo->data(modelo->index(i), CanalesTvModel::NombreRol).toString();
    return out;
}

// Channels with groups: "Sin Grupo" takes "Cine" when the second playlist
// merges into it; "NOTICIAS" is "Noticias".
const QString kConGrupos = QStringLiteral(
    "#EXTM3U\n"
    "#EXTINF:-1 tvg-id=\"n1\" group-title=\"Noticias\",Noticias Uno\nhttp://a/n1\n"
    "#EXTINF:-1 group-title=\"Deportes\",Deportes Uno\nhttp://a/d1\n"
    "#EXTINF:-1 tvg-id=\"n2\" group-title=\"NOTICIAS\",Noticias Dos\nhttp://a/n2\n"
    "#EXTINF:-1,Sin Grupo\nhttp://a/s\n");
const QString kConGruposOtra = QStringLiteral(
    "#EXTINF:-1 tvg-id=\"x\" group-title=\"Cine\",Sin Grupo\nhttp://b/s\n");

// How the scripted download ends: with lists, with one of two exceptions, or with an empty set of
// lists.
enum class Respuesta { Listas, SinFuente, Falla, Vacia };

} // namespace

class TstTvScreenState : public QObject
{
    Q_OBJECT

    int m_descargas = 0;
    Respuesta m_respuesta = Respuesta::Listas;
    QStringList m_listas;
    std::shared_ptr<Completion> m_retener; // while set, a download waits for it
    std::unique_ptr<QTemporaryDir> m_datos;

private Q_SLOTS:
    void init()
    {
        // Favourites and profiles write to a store of their own.
        m_datos = std::make_unique<QTemporaryDir>();
        KeyValueStore::openAt(m_datos->filePath(QStringLiteral("vexto-store.sqlite3")));
        PerfilVextoService::reiniciarParaPruebas();
        FavoritosTv::reiniciarParaPruebas();
        m_descargas = 0;
        m_respuesta = Respuesta::Listas;
        m_listas = {listaDe(0, 30), listaDe(20, 30, QStringLiteral("otro.example"))}; // 50 channels, 10 in both
        m_retener.reset();
        CanalesTvEnMemoria::vaciar();
        TvScreenState::setDescargador([this]() -> QCoro::Task<QStringList> {
            ++m_descargas;
            const QStringList listas = m_listas;
            if (auto retener = m_retener)
                co_await retener->wait();
            switch (m_respuesta) {
            case Respuesta::SinFuente: throw VextoNoSourcesException();
            case Respuesta::Falla: throw VextoNetworkException(QStringLiteral("sin red"));
            case Respuesta::Vacia: co_return QStringList{};
            case Respuesta::Listas: break;
            }
            co_return listas;
        });
    }
    void cleanup()
    {
        TvScreenState::setDescargador({});
        TvScreenState::setConstructor({});
    }

    void cargaFusionaYGuardaEnMemoria()
    {
        TvScreenState estado;
        // Checks the model's signals and indexes during every change that follows, and reports a
        // broken one as a test failure.
        QAbstractItemModelTester tester(estado.canales(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        // A screen counts as loading from construction, before iniciar() is called.
        QVERIFY(estado.cargando());
        estado.iniciar();
        QTRY_VERIFY(!estado.cargando());
        QVERIFY(!estado.error() && !estado.sinFuente());
        // 30 + 30 entries, less the 10 that are in both lists.
        QCOMPARE(estado.totalFiltrados(), 50);
        QCOMPARE(m_descargas, 1);
        // Channels 20..29 came twice: one channel, two addresses.
        int conDos = 0;
        for (int i = 0; i < 50; ++i)
            conDos += estado.canal(i).value(QStringLiteral("fuentes")).toList().size() == 2;
        QCOMPARE(conDos, 10);

        // A new screen shows the list kept in memory, in the same order, without downloading.
        TvScreenState otra;
        otra.iniciar();
        // Checked without running the event loop: the list in memory must be taken within
        // iniciar() itself.
        QVERIFY(!otra.cargando());
        QCOMPARE(nombres(otra), nombres(estado));
        QCOMPARE(m_descargas, 1);

        // A source change empties it, and the screens shown load again.
        m_listas = {listaDe(0, 7)};
        // The new lists are set before this call, because the reloads it triggers read them.
        VextoSourceService::clearPlaybackCaches();
        QVERIFY(CanalesTvEnMemoria::lista().vacia());
        QTRY_COMPARE(estado.totalFiltrados(), 7);
        QTRY_COMPARE(otra.totalFiltrados(), 7);
        // One download for the first load, then one for each of the two screens that reload.
        QCOMPARE(m_descargas, 3);
    }

    void fallos_data()
    {
        QTest::addColumn<int>("respuesta");
        QTest::addColumn<QStringList>("listas");
        QTest::addColumn<bool>("sinFuente");
        QTest::newRow("sin_fuente") << int(Respuesta::SinFuente) << QStringList{} << true;
        QTest::newRow("red") << int(Respuesta::Falla) << QStringList{} << false;
        QTest::newRow("ninguna_lista") << int(Respuesta::Vacia) << QStringList{} << false;
        // The list does arrive, but its only entry has an rtmp address and gives no channel, which
        // counts as an error and not as a missing source.
        QTest::newRow("listas_sin_canales") << int(Respuesta::Listas)
                                            << QStringList{QStringLiteral("#EXTM3U\n#EXTINF:-1,A\nrtmp://x/1\n")} << false;
    }
    void fallos()
    {
        QFETCH(int, respuesta);
        QFETCH(QStringList, listas);
        QFETCH(bool, sinFuente);

        // A first load succeeds; the failing reload keeps its channels unless
        // it found no source at all.
        TvScreenState estado;
        estado.iniciar();
        QTRY_VERIFY(!estado.cargando());
        QCOMPARE(estado.totalFiltrados(), 50);

        m_respuesta = Respuesta(respuesta);
        // Rows without lists keep those from init(); their outcome comes from m_respuesta.
        if (!listas.isEmpty())
            m_listas = listas;
        // Downloads again although the list is already in memory. It must set cargando before
        // returning, or the wait below would end at once and the checks would see the first load's
        // state.
        estado.cargarCanales();
        QTRY_VERIFY(!estado.cargando());
        QCOMPARE(estado.sinFuente(), sinFuente);
        QCOMPARE(estado.error(), !sinFuente);
        QCOMPARE(estado.totalFiltrados(), sinFuente ? 0 : 50);
    }

    void cargaQueLlegaSinPantallaSoloLlenaLaMemoria()
    {
        m_retener = std::make_shared<Completion>();
        auto estado = std::make_unique<TvScreenState>();
        estado->iniciar();
        QTRY_COMPARE(m_descargas, 1);
        // The screen goes away while its download is suspended; the load must finish without
        // touching it and still fill the shared list.
        estado.reset();
        m_retener->complete();
        QTRY_COMPARE(CanalesTvEnMemoria::lista().orden.size(), size_t(50));
    }

    void laCargaReemplazadaNoLlega()
    {
        // The user loads again while a load still waits for its playlists:
        // the later one is shown, and the earlier one, ending last, reaches
        // neither the screen nor the list in memory.
        TvScreenState estado;
        m_retener = std::make_shared<Completion>();
        auto primera = TvScreenState::cargar(&estado); // waits
        QCOMPARE(m_descargas, 1);
        auto retenida = m_retener;
        m_retener.reset();
        m_listas = {listaDe(100, 5)};
        estado.cargarCanales();
        QTRY_VERIFY(!estado.cargando());
        QCOMPARE(estado.totalFiltrados(), 5);
        retenida->complete();
        esperar(std::move(primera));
        QCOMPARE(estado.totalFiltrados(), 5);
        QCOMPARE(CanalesTvEnMemoria::lista().orden.size(), size_t(5));
        QVERIFY(!estado.cargando());
    }

    void cargaViejaTrasCambioDeFuenteOCuenta_data()
    {
        QTest::addColumn<bool>("cierreDeSesion");
        QTest::addColumn<bool>("viejaTerminaAntes"); // before the reload has its playlists
        QTest::newRow("fuente_vieja_antes") << false << true;
        QTest::newRow("fuente_vieja_despues") << false << false;
        QTest::newRow("sesion_vieja_antes") << true << true;
        QTest::newRow("sesion_vieja_despues") << true << false;
    }
    void cargaViejaTrasCambioDeFuenteOCuenta()
    {
        QFETCH(bool, cierreDeSesion);
        QFETCH(bool, viejaTerminaAntes);

        // The first account's channels, shown and kept in memory.
        TvScreenState estado;
        estado.iniciar();
        QTRY_VERIFY(!estado.cargando());
        QCOMPARE(estado.totalFiltrados(), 50);

        // A reload of them is on its way when the source changes or the
        // user signs out (and the next account signs in).
        m_retener = std::make_shared<Completion>();
        auto vieja = TvScreenState::cargar(&estado);
        QCOMPARE(m_descargas, 2);
        auto retenidaVieja = m_retener;
        m_retener = viejaTerminaAntes ? std::make_shared<Completion>() : nullptr;
        m_listas = {listaDe(100, 5, QStringLiteral("otra-cuenta.example"))};
        if (cierreDeSesion)
            VextoSourceService::disconnect();
        else
            VextoSourceService::clearPlaybackCaches();
        QVERIFY(CanalesTvEnMemoria::lista().vacia());

        // Once the change has landed the tab drops what it showed and
        // loads again.
        QTRY_COMPARE(m_descargas, 3);
        QCOMPARE(estado.totalFiltrados(), 0);
        if (viejaTerminaAntes) {
            retenidaVieja->complete();
            esperar(std::move(vieja));
            QVERIFY(CanalesTvEnMemoria::lista().vacia());
            QCOMPARE(estado.totalFiltrados(), 0);
            QVERIFY(estado.cargando());
            m_retener->complete();
        }
        QTRY_VERIFY(!estado.cargando());
        QCOMPARE(estado.totalFiltrados(), 5);
        if (!viejaTerminaAntes) {
            retenidaVieja->complete();
            esperar(std::move(vieja));
        }
        QCOMPARE(estado.totalFiltrados(), 5);
        QCOMPARE(CanalesTvEnMemoria::lista().orden.size(), size_t(5));
        for (int i = 0; i < estado.totalFiltrados(); ++i) {
            const QVariantList fuentes = estado.canal(i).value(QStringLiteral("fuentes")).toList();
            QVERIFY(fuentes.first().toMap().value(QStringLiteral("url")).toString().contains(u"otra-cuenta"));
        }
        QCOMPARE(m_descargas, 3);

        // A new screen gets the new account's list from memory.
        TvScreenState otra;
        otra.iniciar();
        QCOMPARE(otra.totalFiltrados(), 5);
        QCOMPARE(m_descargas, 3);
    }

    void variosCambiosUnaRecarga()
    {
        TvScreenState estado;
        estado.iniciar();
        QTRY_VERIFY(!estado.cargando());
        VextoSourceService::clearPlaybackCaches();
        VextoSourceService::clearPlaybackCaches();
        VextoSourceService::clearPlaybackCaches();
        QTRY_COMPARE(m_descargas, 2);
        QTRY_VERIFY(!estado.cargando());
        QCOMPARE(m_descargas, 2);
        QCOMPARE(estado.totalFiltrados(), 50);
    }

    void cargaReemplazadaSeDetieneEnSuHilo_data()
    {
        QTest::addColumn<QString>("como");
        QTest::newRow("otra_carga") << "otra_carga";
        QTest::newRow("cambio_de_fuente") << "cambio_de_fuente";
        QTest::newRow("otra_pantalla_tras_cerrar_la_suya") << "otra_pantalla";
    }
    void cargaReemplazadaSeDetieneEnSuHilo()
    {
        // A hostile playlist keeps the worker busy until it is told to stop;
        // a load that supersedes it stops it instead of running beside it.
        QFETCH(QString, como);
        std::atomic<bool> enMarcha{false};
        std::atomic<bool> detenida{false};
        TvScreenState::setConstructor([&](const QStringList &textos, const canales::DebeParar &parar) {
            if (!textos.constFirst().startsWith(u"#EXTM3U hostil"))
                return canales::construirCatalogo(textos, parar);
            enMarcha = true;
            // Bounded only so that a broken stop cannot hang the run.
            for (int i = 0; i < 30000 && !parar(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            detenida = parar();
            return CatalogoCanalesTvPtr{};
        });
        m_listas = {QStringLiteral("#EXTM3U hostil\n")};
        auto estado = std::make_unique<TvScreenState>();
        estado->iniciar();
        auto hostil = TvScreenState::cargar(estado.get());
        QTRY_VERIFY(enMarcha);
        m_listas = {listaDe(0, 7)};
        if (como == u"otra_carga") {
            estado->cargarCanales();
        } else if (como == u"cambio_de_fuente") {
            VextoSourceService::clearPlaybackCaches();
        } else {
            estado = std::make_unique<TvScreenState>();
            estado->iniciar();
        }
        QTRY_VERIFY(detenida);
        QTRY_VERIFY(!estado->cargando());
        QCOMPARE(estado->totalFiltrados(), 7);
        esperar(std::move(hostil));
        QCOMPARE(estado->totalFiltrados(), 7);
        QCOMPARE(CanalesTvEnMemoria::lista().orden.size(), size_t(7));
    }

    void barajarNoGuardaUnaListaVieja()
    {
        // A shuffle between a change and the tab's reload does not put the
        // old channels back into memory.
        TvScreenState estado;
        estado.iniciar();
        QTRY_VERIFY(!estado.cargando());
        m_retener = std::make_shared<Completion>();
        VextoSourceService::clearPlaybackCaches();
        estado.mezclarCanales();
        QVERIFY(CanalesTvEnMemoria::lista().vacia());
        m_retener->complete();
        QTRY_VERIFY(!estado.cargando());
    }

    void filtraYMezcla()
    {
        m_listas = {QString::fromUtf8("#EXTINF:-1,Canal Ñandú\nhttp://a/1\n#EXTINF:-1,Noticias\nhttp://a/2\n")
                    + listaDe(0, 40)};
        TvScreenState estado;
        QAbstractItemModelTester tester(estado.canales(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        estado.iniciar();
        QTRY_VERIFY(!estado.cargando());
        QCOMPARE(estado.totalFiltrados(), 42);

        // The search ignores surrounding spaces and letter case, also for letters outside ASCII.
        estado.filtrarCanales(QString::fromUtf8("  ÑANDÚ "));
        QCOMPARE(nombres(estado), QStringList{QString::fromUtf8("Canal Ñandú")});
        estado.filtrarCanales(QStringLiteral("zzz"));
        QCOMPARE(estado.totalFiltrados(), 0);

        // The shuffle keeps the search and stores the new order.
        estado.filtrarCanales(QString());
        // Taken with the filter cleared, so that the comparison after the shuffle covers all 42
        // channels and not just the matches.
        const QStringList antes = nombres(estado);
        estado.filtrarCanales(QStringLiteral("canal 1"));
        const int filtrados = estado.totalFiltrados();
        QCOMPARE(filtrados, 11); // 1, 10..19
        estado.mezclarCanales();
        QCOMPARE(estado.totalFiltrados(), filtrados);
        estado.filtrarCanales(QString());
        QVERIFY(nombres(estado) != antes);
        TvScreenState otra;
        otra.iniciar();
        // A new screen takes its order from memory, so equal names show that the shuffle was
        // stored there for the whole list, though only 11 channels were visible.
        QCOMPARE(nombres(otra), nombres(estado));
    }

    // The chips: every channel, the favourites, then the groups in the order
    // first met; each filters the grid together with the search, and the
    // count follows.
    void chipsFiltranConLaBusqueda()
    {
        m_listas = {kConGrupos, kConGruposOtra};
        TvScreenState estado;
        QAbstractItemModelTester tester(estado.canales(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy chips(&estado, &TvScreenState::chipsCambiados);
        estado.iniciar();
        QTRY_VERIFY(!estado.cargando());
        QCOMPARE(chips.size(), 1);
        QCOMPARE(nombresChips(estado), (QStringList{"Todos", "Favoritos", "Noticias", "Deportes", "Cine"}));
        QCOMPARE(estado.chips().at(1).toMap().value(QStringLiteral("traducir")).toBool(), true);
        QCOMPARE(estado.chips().at(2).toMap().value(QStringLiteral("traducir")).toBool(), false);
        QCOMPARE(estado.chip(), TvScreenState::kChipTodos);
        const QStringList todos = nombres(estado);
        QCOMPARE(todos.size(), 4);

        estado.elegirChip(2);
        QCOMPARE(estado.chip(), 2);
        // In the grid's order.
        QStringList noticias = todos.filter(QStringLiteral("Noticias"));
        QCOMPARE(nombres(estado), noticias);
        QCOMPARE(estado.totalFiltrados(), 2);
        estado.filtrarCanales(QStringLiteral("dos"));
        QCOMPARE(nombres(estado), QStringList{"Noticias Dos"});
        estado.elegirChip(3);
        QCOMPARE(estado.totalFiltrados(), 0);
        estado.elegirChip(TvScreenState::kChipTodos);
        QCOMPARE(nombres(estado), QStringList{"Noticias Dos"});
        estado.filtrarCanales(QString());
        estado.elegirChip(4);
        QCOMPARE(nombres(estado), QStringList{"Sin Grupo"});
        estado.elegirChip(5);
        estado.elegirChip(-1);
        QCOMPARE(estado.chip(), 4);
        // No favourites yet: an empty chip.
        estado.elegirChip(TvScreenState::kChipFavoritos);
        QCOMPARE(estado.totalFiltrados(), 0);

        // A reload keeps a group chosen while the list still has it, and
        // falls back to every channel once it does not.
        estado.elegirChip(4);
        estado.cargarCanales();
        QTRY_VERIFY(!estado.cargando());
        QCOMPARE(estado.chip(), 4);
        QCOMPARE(nombres(estado), QStringList{"Sin Grupo"});
        m_listas = {kConGrupos};
        VextoSourceService::clearPlaybackCaches();
        QTRY_COMPARE(nombresChips(estado).size(), 4);
        QTRY_VERIFY(!estado.cargando());
        QCOMPARE(estado.chip(), TvScreenState::kChipTodos);
        QCOMPARE(estado.totalFiltrados(), 4);
    }

    // Favourites belong to the active profile, come first-starred first in
    // their chip, and survive a restart and a reload that renames or moves
    // the channels: matched by tvg id, else by address.
    void favoritosPorPerfil()
    {
        const VextoProfile ana = resultado(PerfilVextoService::guardar(std::nullopt, QStringLiteral("Ana"), 0));
        const VextoProfile beto = resultado(PerfilVextoService::guardar(std::nullopt, QStringLiteral("Beto"), 1));
        esperar(PerfilVextoService::seleccionar(ana.id));
        m_listas = {kConGrupos, kConGruposOtra};
        TvScreenState estado;
        estado.iniciar();
        QTRY_VERIFY(!estado.cargando());
        estado.alternarFavorito(filaDe(estado, QStringLiteral("Deportes Uno")));
        estado.alternarFavorito(filaDe(estado, QStringLiteral("Noticias Uno")));
        QCOMPARE(estado.totalFavoritos(), 2);
        const auto favorito = [&estado](const char *nombre) {
            const int fila = filaDe(estado, QString::fromUtf8(nombre));
            return estado.canales()->data(estado.canales()->index(fila), CanalesTvModel::FavoritoRol).toBool();
        };
        QVERIFY(favorito("Noticias Uno") && favorito("Deportes Uno") && !favorito("Noticias Dos"));
        estado.elegirChip(TvScreenState::kChipFavoritos);
        QCOMPARE(nombres(estado), (QStringList{"Deportes Uno", "Noticias Uno"}));
        QCOMPARE(leerFavoritosTv(KeyValueStore::instance().getString(kPrefijoFavoritosTv + ana.id)),
                 (QList<FavoritoTv>{{QString(), "http://a/d1", "Deportes Uno"}, {"n1", "http://a/n1", "Noticias Uno"}}));

        // Another profile has none; back, they are there.
        esperar(PerfilVextoService::seleccionar(beto.id));
        QCOMPARE(estado.totalFavoritos(), 0);
        QCOMPARE(estado.totalFiltrados(), 0);
        esperar(PerfilVextoService::seleccionar(ana.id));
        QCOMPARE(nombres(estado), (QStringList{"Deportes Uno", "Noticias Uno"}));

        // A reload where Noticias Uno moved and Deportes Uno was renamed.
        m_listas = {QStringLiteral("#EXTINF:-1 tvg-id=\"N1@HD\",Noticias Uno HD\nhttp://c/n1\n"
                                   "#EXTINF:-1,Deportes 1\nhttp://a/d1\n#EXTINF:-1 tvg-id=\"n2\",Noticias Dos\nhttp://a/n2\n")};
        VextoSourceService::clearPlaybackCaches();
        QTRY_COMPARE(nombres(estado), (QStringList{"Deportes 1", "Noticias Uno HD"}));

        // A restart: another tab, nothing in memory.
        FavoritosTv::reiniciarParaPruebas();
        CanalesTvEnMemoria::vaciar();
        TvScreenState otra;
        otra.iniciar();
        QTRY_VERIFY(!otra.cargando());
        QCOMPARE(otra.totalFavoritos(), 2);
        otra.elegirChip(TvScreenState::kChipFavoritos);
        QCOMPARE(nombres(otra), (QStringList{"Deportes 1", "Noticias Uno HD"}));

        // Unstarred in its chip, it leaves the chip at once, and the store.
        otra.alternarFavorito(1);
        QCOMPARE(nombres(otra), QStringList{"Deportes 1"});
        QCOMPARE(FavoritosTv::lista().size(), 1);
        QTRY_COMPARE(estado.totalFavoritos(), 1);
    }

    // The TV player changes between the chip's channels in the grid's
    // order, narrowed by the search.
    void zappingConElChipYLaBusqueda()
    {
        m_listas = {kConGrupos, kConGruposOtra};
        TvScreenState estado;
        estado.iniciar();
        QTRY_VERIFY(!estado.cargando());
        QVERIFY(!estado.zapping(-1));
        QVERIFY(!estado.zapping(99));
        estado.elegirChip(2);
        estado.filtrarCanales(QStringLiteral("noticias"));
        const QStringList enLaRejilla = nombres(estado);
        std::unique_ptr<ZappingTv> z(estado.zapping(1));
        QVERIFY(z);
        QCOMPARE(nombresDe(z->canales()), enLaRejilla);
        QCOMPARE(z->filaActual(), 1);
        QCOMPARE(QString::fromStdString(z->siguiente()->nombre), enLaRejilla.at(0));
        QCOMPARE(QString::fromStdString(z->anterior()->nombre), enLaRejilla.at(1));
        // The tab goes on by itself.
        estado.elegirChip(TvScreenState::kChipTodos);
        QCOMPARE(z->total(), 2);
    }

    void columnas_data()
    {
        QTest::addColumn<double>("ancho");
        QTest::addColumn<int>("columnas");
        // The limits at 900, 650 and 430 belong to the wider layout: 900 gives 5 columns and 899
        // gives 4. Each limit is tested on both sides.
        QTest::newRow("1200") << 1200.0 << 5;
        QTest::newRow("900") << 900.0 << 5;
        QTest::newRow("899") << 899.0 << 4;
        QTest::newRow("650") << 650.0 << 4;
        QTest::newRow("649") << 649.0 << 3;
        QTest::newRow("430") << 430.0 << 3;
        QTest::newRow("429") << 429.0 << 2;
    }
    void columnas()
    {
        QFETCH(double, ancho);
        QFETCH(int, columnas);
        QCOMPARE(TvScreenState::columnas(ancho), columnas);
    }
};

QTEST_GUILESS_MAIN(TstTvScreenState)
#include "tst_tv_screen_state.moc"
