// The list model of a catalogue page: a rebuild reaches the view as the
// fewest removals, moves and inserts, plus dataChanged only where contents
// changed, so entries that stay keep their rows (and their delegates). Also
// the catalogue state's own models across a real rebuild.

#include "catalog_sections_model.h"
#include "catalog_state.h"
#include "clock.h"
#include "history.h"
#include "language.h"
#include "my_list.h"
#include "servicio_falso.h"
#include "store.h"
#include "top10.h"

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>
#include <QtTest>

using namespace vexto;
using namespace vexto::pruebas;

namespace {

using Seccion = ModeloSeccionesCatalogo::Seccion;

// "a b* c": entries a, b and c; a star gives the entry other contents.
QList<Seccion> secciones(const QString &texto)
{
    QList<Seccion> lista;
    for (QString clave : texto.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const bool otra = clave.endsWith(QLatin1Char('*'));
        // The star is taken off the key, so "b" and "b*" are the same entry to the model and
        // differ only in their cards.
        clave.remove(QLatin1Char('*'));
        QVariantList tarjetas{clave};
        if (otra)
            tarjetas << QStringLiteral("otra");
        // The other fields are the same for all entries, so a difference in contents can only come
        // from the cards.
        lista << Seccion{clave, QStringLiteral("fila"), QStringLiteral("film"), false, tarjetas};
    }
    return lista;
}

// Every structural and content signal of a model, in order.
class Registro : public QObject
{
public:
    // The recorder is the context object of each connection, so they end when it is destroyed. All
    // handlers append to one list, which keeps the order between different kinds of signal.
    explicit Registro(QAbstractItemModel *m)
    {
        connect(m, &QAbstractItemModel::rowsInserted, this,
                [this](const QModelIndex &, int a, int b) { pasos << QStringLiteral("insert %1-%2").arg(a).arg(b); });
        connect(m, &QAbstractItemModel::rowsRemoved, this,
                [this](const QModelIndex &, int a, int b) { pasos << QStringLiteral("remove %1-%2").arg(a).arg(b); });
        // The target is the row before which the entry is placed, counted before the move as Qt
        // does. Moving the first of four rows to the end therefore reads 0->4.
        connect(m, &QAbstractItemModel::rowsMoved, this, [this](const QModelIndex &, int a, int, const QModelIndex &, int d) {
            pasos << QStringLiteral("move %1->%2").arg(a).arg(d);
        });
        connect(m, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &a, const QModelIndex &b) {
            pasos << QStringLiteral("change %1-%2").arg(a.row()).arg(b.row());
        });
        connect(m, &QAbstractItemModel::modelReset, this, [this] { pasos << QStringLiteral("reset"); });
    }
    QStringList pasos;
};

} // namespace

class CatalogSectionsModelTest : public QObject
{
    Q_OBJECT

    ServicioFalso m_servicio;
    // Created and released only by the test that loads the real state; the tests on a bare model
    // do without it.
    std::unique_ptr<EntornoFuentes> m_entorno;

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_servicio.start()); }

    // Row numbers are those valid when each signal is sent, so every step counts from the result
    // of the steps before it.
    void rebuildsAreMinimal_data()
    {
        QTest::addColumn<QString>("antes");
        QTest::addColumn<QString>("despues");
        QTest::addColumn<QStringList>("pasos");

        QTest::newRow("first fill") << "" << "#hero a b c" << QStringList{"insert 0-3"};
        QTest::newRow("the same again") << "#hero a b c" << "#hero a b c" << QStringList{};
        QTest::newRow("one entry's contents") << "a b c" << "a b* c" << QStringList{"change 1-1"};
        QTest::newRow("one gone") << "a b c" << "a c" << QStringList{"remove 1-1"};
        QTest::newRow("neighbours gone") << "a b c d e" << "a e" << QStringList{"remove 1-3"};
        // Removal goes from the back: c leaves row 2 first, so a is still found at row 0.
        QTest::newRow("two apart gone") << "a b c d" << "b d" << QStringList{"remove 2-2", "remove 0-0"};
        QTest::newRow("everything gone") << "a b" << "" << QStringList{"remove 0-1"};
        QTest::newRow("continue row arrives") << "#hero a b" << "#hero #continuar a b" << QStringList{"insert 1-1"};
        // The second position counts the first insertion: with t1 in place, a and b are rows 2 and
        // 3, and t2 goes to 4.
        QTest::newRow("top-10 carousels arrive")
            << "#hero a b c" << "#hero t1 a b t2 c" << QStringList{"insert 1-1", "insert 4-4"};
        // b and c are neighbours and arrive in one signal. d stays between them and e, so e needs
        // its own.
        QTest::newRow("run of new entries") << "a d" << "a b c d e" << QStringList{"insert 1-2", "insert 4-4"};
        QTest::newRow("first to last") << "a b c d" << "b c d a" << QStringList{"move 0->4"};
        QTest::newRow("last to first") << "a b c d" << "d a b c" << QStringList{"move 3->0"};
        QTest::newRow("swap") << "a b" << "b a" << QStringList{"move 0->2"};
        // Removing b leaves #hero a c d. Moving a behind c gives #hero c a d, and inserting x at 2
        // gives #hero c x a d. Only then is d, now at row 4, reported as changed.
        QTest::newRow("all at once")
            << "#hero a b c d" << "#hero c x a d*" << QStringList{"remove 2-2", "move 1->3", "insert 2-2", "change 4-4"};
    }

    void rebuildsAreMinimal()
    {
        QFETCH(QString, antes);
        QFETCH(QString, despues);
        ModeloSeccionesCatalogo modelo;
        // Checks the model's consistency at every signal and reports a violation as a failure of
        // the running test.
        QAbstractItemModelTester tester(&modelo, QAbstractItemModelTester::FailureReportingMode::QtTest);
        modelo.establecer(secciones(antes));

        // Rows that stay must be the same rows afterwards, not new ones.
        QList<QPersistentModelIndex> indices;
        // Persistent indexes follow a row through moves and become invalid when it is removed.
        // They reveal a row that was removed and inserted again, which the final contents alone
        // would not.
        for (int i = 0; i < modelo.rowCount(); ++i)
            indices << QPersistentModelIndex(modelo.index(i));
        const QStringList clavesAntes = modelo.claves();

        // Connected after the first fill, so only the signals of the second call are recorded.
        Registro registro(&modelo);
        const QList<Seccion> nuevas = secciones(despues);
        modelo.establecer(nuevas);
        QTEST(registro.pasos, "pasos");

        QCOMPARE(modelo.rowCount(), nuevas.size());
        for (int i = 0; i < nuevas.size(); ++i) {
            const QModelIndex ix = modelo.index(i);
            QCOMPARE(ix.data(ModeloSeccionesCatalogo::ClaveRol).toString(), nuevas[i].clave);
            QCOMPARE(ix.data(ModeloSeccionesCatalogo::DatosRol), nuevas[i].datos);
            QCOMPARE(ix.data(ModeloSeccionesCatalogo::TipoRol).toString(), QStringLiteral("fila"));
        }
        const QStringList clavesDespues = modelo.claves();
        for (int i = 0; i < indices.size(); ++i) {
            // An entry in both lists must still be reached through its old index, wherever it now
            // stands. An entry that is gone must have lost its index.
            if (clavesDespues.contains(clavesAntes[i])) {
                QVERIFY2(indices[i].isValid(), qPrintable(clavesAntes[i]));
                QCOMPARE(indices[i].data(ModeloSeccionesCatalogo::ClaveRol).toString(), clavesAntes[i]);
            } else {
                QVERIFY(!indices[i].isValid());
            }
        }
    }

    void rolesForQml()
    {
        ModeloSeccionesCatalogo modelo;
        const QHash<int, QByteArray> roles = modelo.roleNames();
        // QML delegates refer to roles by these names, so renaming one would break them without a
        // compile error.
        for (const char *nombre : {"clave", "tipo", "icono", "esSerie", "datos"})
            QVERIFY2(roles.values().contains(nombre), nombre);
    }

    // The state's home model across real rebuilds: the top-10 lists arriving
    // from the cache insert their two carousels and change the hero, and
    // nothing else; a rebuild with nothing new says nothing at all.
    void stateRebuildTouchesOnlyWhatChanged()
    {
        m_entorno = std::make_unique<EntornoFuentes>(m_servicio);
        // The top-10 cache keys written below are built for the same language; with another one
        // the lists would not be found.
        IdiomaVexto::establecer(QStringLiteral("es"));
        HistorialProgresoService::reiniciarParaPruebas();
        MiListaService::reiniciarParaPruebas();
        // Twenty titles with consecutive ids, each carrying the whole list of genres, so that a
        // row filtered by one of them is not left short.
        auto pagina = [](qint64 base) {
            Json r = Json::array();
            for (qint64 i = 0; i < 20; ++i)
                r.push_back(Json{{"id", base + i}, {"title", "T"}, {"genre_ids", Json::array({28, 12, 878, 35, 16, 18, 80, 53, 27, 10749, 99, 10751, 10759, 9648, 10765, 10764, 10768})}});
            return Json{{"results", r}};
        };
        m_servicio.generar([pagina](const httplib::Request &req) -> std::optional<Respuesta> {
            // Requests outside this path get no generated answer from here.
            if (req.path.rfind("/3/", 0) != 0)
                return std::nullopt;
            // The ids depend only on path, genre and page, so a repeated request gets the same
            // titles. A remainder of 7 gives ids 700 to 719, and the factor 100 keeps the pages of
            // different remainders apart.
            const qint64 base = qint64(std::hash<std::string>{}(req.path + req.get_param_value("with_genres") + req.get_param_value("page")) % 1000000) * 100;
            return json200(pagina(base));
        });
        auto estado = std::make_unique<CatalogoGridStateRD>();
        esperar(estado->cargarCatalogoTMDB());
        esperar(estado->cargarCatalogoSeriesTMDB());
        ModeloSeccionesCatalogo *modelo = estado->modeloInicio();
        QAbstractItemModelTester tester(modelo, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(modelo->claves().size(), 11);
        QCOMPARE(modelo->claves().first(), QStringLiteral("#hero"));
        QCOMPARE(estado->modeloPeliculas()->claves().size(), 15);
        QCOMPARE(estado->modeloSeries()->claves().size(), 13);

        // Attached once both loads are done, so their signals do not appear in the record.
        Registro registro(modelo);
        // Triggers a rebuild from unchanged data, which must not send a single signal.
        estado->detalleCerrado();
        QCOMPARE(registro.pasos, QStringList{});

        const Json top{{"movies", Json::array({Json{{"id", 1}, {"title", "Uno"}, {"__top_rank", 1}, {"media_type", "movie"}}})},
                       {"series", Json::array({Json{{"id", 2}, {"name", "Dos"}, {"__top_rank", 1}, {"media_type", "tv"}}})}};
        KeyValueStore::instance().setString(top10::claveCache(QStringLiteral("es")), json::dump(top));
        // Dated with the current time so that the entry counts as fresh. Both values have to be
        // stored before cargarTopGeneralUSA() looks for them.
        KeyValueStore::instance().setInt(top10::claveFecha(QStringLiteral("es")), Clock::instance().epochMs());
        esperar(estado->cargarTopGeneralUSA());
        // The hero at row 0 changes in place. The first carousel goes in at 1, and the second at 5
        // with the first already counted, which leaves three older rows between them.
        QCOMPARE(registro.pasos, (QStringList{"change 0-0", "insert 1-1", "insert 5-5"}));
        // The hero now shows the only film in the cached list.
        QCOMPARE(modelo->index(0).data(ModeloSeccionesCatalogo::DatosRol).toMap().value("titulo").toString(), QStringLiteral("Uno"));
        QCOMPARE(modelo->index(1).data(ModeloSeccionesCatalogo::TipoRol).toString(), QStringLiteral("top10"));
        m_entorno.reset();
    }
};

QTEST_GUILESS_MAIN(CatalogSectionsModelTest)
#include "tst_catalog_sections_model.moc"
