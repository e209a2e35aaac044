/*
 * Tests My List: loading with clean-up of stored entries, the one-time move of the old list,
 * toggling titles, and the object offered to QML. Entries are identified by the "type:id" key from
 * claveContenido, so most checks compare those keys in list order. Tests seed the store, call
 * cargar, and then look at the global list and at the text written back. Unless a test is about
 * the move, it sets the migrated mark before loading.
 */
#include "datos_locales.h"
#include "identity.h"

#include <QTest>

using namespace vexto;
using namespace vexto::pruebas;

namespace {

// Key used while no profile is active, which is the case throughout these tests.
const QString kClaveInvitado = kPrefijoMiLista + QStringLiteral("invitado");

// Shortens the list to its keys, in order. An entry without a key shows up as a marker, so it
// cannot slip through a comparison unseen.
QStringList claves()
{
    QStringList out;
    for (const Json &e : miListaGlobal())
        out << claveContenido(e).value_or(QStringLiteral("<sin clave>"));
    return out;
}

} // namespace

class TestMyList : public QObject
{
    Q_OBJECT

    std::unique_ptr<AlmacenTemporal> m_almacen;

private Q_SLOTS:
    // Leaves the migrated mark unset, so tests that are not about the migration set it themselves.
    void init() { m_almacen = std::make_unique<AlmacenTemporal>(); }
    void cleanup() { m_almacen.reset(); }

    // Stored lists may hold duplicates or foreign values; loading must reduce them to one entry
    // per key, in order of first appearance.
    void cargar_data()
    {
        QTest::addColumn<QString>("guardada");
        QTest::addColumn<QStringList>("esperadas");
        QTest::addColumn<QString>("titulo550");   // title of the movie 550 entry, if any

        // 550 without a type and 550.0 as movie are both movie:550. The entry stays ahead of
        // tv:1399 but carries title "b" from the later record.
        QTest::newRow("a duplicate keeps the first place with the later record")
            << QStringLiteral(R"([{"id":550,"title":"a"},{"id":1399,"media_type":"tv"},{"id":550.0,"media_type":"movie","title":"b"}])")
            << QStringList{"movie:550", "tv:1399"} << "b";
        QTest::newRow("same id, other type: two entries")
            << QStringLiteral(R"([{"id":550,"title":"a"},{"id":550,"media_type":"tv"}])")
            << QStringList{"movie:550", "tv:550"} << "a";
        // Of six elements only id 13 remains; the text id "550" is not converted to a number.
        QTest::newRow("text ids and non-objects are dropped")
            << QStringLiteral(R"([{"id":"550"},7,null,"x",[1],{"id":13}])") << QStringList{"movie:13"} << "";
        QTest::newRow("an object instead of a list") << QStringLiteral(R"({"id":550})") << QStringList{} << "";
        QTest::newRow("not JSON") << QStringLiteral("[{") << QStringList{} << "";
    }

    void cargar()
    {
        QFETCH(QString, guardada);
        QFETCH(QStringList, esperadas);
        QFETCH(QString, titulo550);
        almacen().setBool(MiListaService::kClaveMigrada, true);
        escribir(kClaveInvitado, guardada);

        esperar(MiListaService::cargar());

        QCOMPARE(claves(), esperadas);
        // Rows without a movie:550 entry never reach the comparison, so their empty title is not
        // checked.
        for (const Json &e : miListaGlobal())
            if (claveContenido(e) == QStringLiteral("movie:550"))
                QCOMPARE(json::textOfMember(e, "title"), titulo550);
        QCOMPARE(leer(kClaveInvitado), guardada);   // loading writes nothing back
    }

    // The old list goes to the first loaded profile that has no list of its own; after that no
    // other profile receives it.
    void migracionUnaSolaVez()
    {
        const QString antigua = QStringLiteral(R"([{"id":550,"media_type":"movie"}])");
        escribir(MiListaService::kClaveAntigua, antigua);
        // A profile with a list of its own does not use up the migration.
        escribir(kPrefijoMiLista + QStringLiteral("1"), QStringLiteral(R"([{"id":13}])"));
        esperar(MiListaService::cargar(QStringLiteral("1")));
        QCOMPARE(claves(), QStringList{"movie:13"});
        // Here the mark stays unset, so the old list still waits for a later profile. Setting it
        // at this point would leave profile 2 empty.
        QVERIFY(!almacen().contains(MiListaService::kClaveMigrada));

        esperar(MiListaService::cargar(QStringLiteral("2")));
        QCOMPARE(claves(), QStringList{"movie:550"});
        // The list is copied as the same text, and the old key is still intact at the end.
        QCOMPARE(leer(kPrefijoMiLista + QStringLiteral("2")), antigua);
        QCOMPARE(almacen().getBool(MiListaService::kClaveMigrada), std::optional<bool>(true));

        esperar(MiListaService::cargar(QStringLiteral("3")));
        QVERIFY(miListaGlobal().isEmpty());
        QCOMPARE(leer(MiListaService::kClaveAntigua), antigua);
    }

    // The type is taken from the caller when given, otherwise from the record, and is stored in
    // its normalized form.
    void alternar_data()
    {
        QTest::addColumn<QString>("registro");
        QTest::addColumn<QVariant>("serie");       // null: the record's own type
        QTest::addColumn<QString>("tipoGuardado");

        QTest::newRow("movie without a type") << QStringLiteral(R"({"id":550,"title":"Fight Club"})") << QVariant()
                                              << "movie";
        QTest::newRow("series marked by __media_type") << QStringLiteral(R"({"id":1399,"__media_type":"tv"})")
                                                       << QVariant() << "tv";
        // Nothing in the record marks it as a series, so without the flag it would be filed as
        // movie:1399.
        QTest::newRow("banner series without media_type") << QStringLiteral(R"({"id":1399,"name":"GoT"})")
                                                          << QVariant(true) << "tv";
        // "Movie" is stored as "movie", and the id 550.0 must still match on the second toggle.
        QTest::newRow("floating id") << QStringLiteral(R"({"id":550.0,"media_type":"Movie"})") << QVariant() << "movie";
    }

    // Follows one title through adding, reloading and removing, with the alert and the stored text
    // checked on the way.
    void alternar()
    {
        QFETCH(QString, registro);
        QFETCH(QVariant, serie);
        QFETCH(QString, tipoGuardado);
        almacen().setBool(MiListaService::kClaveMigrada, true);
        esperar(MiListaService::cargar());
        // A second title is put in first, to show that adding appends after it and that removing
        // leaves it alone.
        esperar(MiListaService::alternar(j(R"({"id":7,"media_type":"movie"})")));
        const std::optional<bool> esSerie = serie.isValid() ? std::optional<bool>(serie.toBool()) : std::nullopt;
        const Json r = Json::parse(registro.toStdString());
        auto *alerta = AlertaVexto::instance();
        IdiomaVexto::establecer(QStringLiteral("es"));   // the alert as written, untranslated

        // The result is the new state: true when the title is now in the list, false when it is
        // not.
        QVERIFY(resultado(MiListaService::alternar(r, esSerie)));
        QCOMPARE(miListaGlobal().size(), 2);
        QCOMPARE(json::textOfMember(miListaGlobal().last(), "media_type"), tipoGuardado);
        QCOMPARE(alerta->texto(), QStringLiteral("Añadido a Mi Lista"));
        QCOMPARE(alerta->tipo(), QStringLiteral("exito"));
        QVERIFY(leer(kClaveInvitado).contains(QStringLiteral("\"media_type\":\"") + tipoGuardado));
        // The detail page, which knows the type, finds it again.
        Json detalle = r;
        // Works on a copy, because the second toggle below must receive the original record, which
        // may have no media_type.
        detalle["media_type"] = json::toStd(tipoGuardado);
        QVERIFY(MiListaService::contiene(detalle));

        // After a reload it is still there; the second toggle removes it.
        MiListaService::reiniciarParaPruebas();
        // Memory was just emptied, so the two entries and the match below depend on what was
        // stored.
        esperar(MiListaService::cargar());
        QCOMPARE(miListaGlobal().size(), 2);
        // Needs the same type argument as the first call; the series without media_type would
        // otherwise resolve to a movie and be added as a new entry.
        QVERIFY(!resultado(MiListaService::alternar(r, esSerie)));
        QCOMPARE(claves(), QStringList{"movie:7"});
        QCOMPARE(alerta->texto(), QStringLiteral("Eliminado de Mi Lista"));
        QCOMPARE(alerta->tipo(), QStringLiteral("exito"));
        QCOMPARE(leer(kClaveInvitado), QStringLiteral(R"([{"id":7,"media_type":"movie"}])"));
    }

    void alternarQuitaTodasLasCopias()
    {
        // Entries added before the list was de-duplicated on load.
        almacen().setBool(MiListaService::kClaveMigrada, true);
        esperar(MiListaService::cargar());
        esperar(MiListaService::alternar(j(R"({"id":1,"media_type":"movie"})")));
        esperar(MiListaService::alternar(j(R"({"id":2})")));
        // 1.0 and 1 give the same key, so this removes the first entry instead of adding a third.
        QVERIFY(!resultado(MiListaService::alternar(j(R"({"id":1.0})"))));
        QCOMPARE(claves(), QStringList{"movie:2"});
        // Something that is not a record changes nothing.
        QVERIFY(!resultado(MiListaService::alternar(j("[1]"))));
        QCOMPARE(claves(), QStringList{"movie:2"});
    }

    // QML passes plain maps, with the type as an optional separate text.
    void miListaParaQml()
    {
        almacen().setBool(MiListaService::kClaveMigrada, true);
        esperar(MiListaService::cargar());
        auto *qml = MiListaVexto::instancia();
        const QVariantMap serie{{QStringLiteral("id"), 1399}, {QStringLiteral("name"), QStringLiteral("GoT")}};
        // The map has no media_type, so "tv" decides the key, and it must be passed again to find
        // the title.
        QVERIFY(qml->alternar(serie, QStringLiteral("tv")));
        QVERIFY(qml->contiene(serie, QStringLiteral("tv")));
        QVERIFY(!qml->contiene(serie));   // as a movie it is another title
        QCOMPARE(qml->cantidad(), 1);
        // The type given by the caller has been written into the stored entry, so QML can read it
        // back from there.
        QCOMPARE(qml->elementos().first().toMap().value(QStringLiteral("media_type")).toString(), QStringLiteral("tv"));
        QCOMPARE(claves(), QStringList{"tv:1399"});
    }
};

// These tests need no GUI. Q_OBJECT in a .cpp requires the moc include that follows.
QTEST_GUILESS_MAIN(TestMyList)
#include "tst_my_list.moc"
