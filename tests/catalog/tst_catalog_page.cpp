// One catalogue page in a window, over a model of the test's own: entries
// arriving while the keyboard is down the page do not push its section away.

#include "catalog_sections_model.h"
#include "catalog_state.h"
#include "language.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "modulos_qml.h"

#include <memory>

using namespace vexto;

namespace {

using Seccion = ModeloSeccionesCatalogo::Seccion;

// Rows of eight cards, one per key.
QList<Seccion> filas(const QStringList &claves)
{
    QList<Seccion> lista;
    for (const QString &clave : claves) {
        QVariantList tarjetas;
        for (int i = 0; i < 8; ++i)
            tarjetas << QVariantMap{{"titulo", QStringLiteral("%1 %2").arg(clave).arg(i)},
                                    {"imagen", QString()},
                                    {"calificacion", 7.0},
                                    {"esSerie", false}};
        lista << Seccion{clave, QStringLiteral("fila"), QStringLiteral("film"), false, tarjetas};
    }
    return lista;
}

} // namespace

class CatalogPageTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { IdiomaVexto::establecer(QStringLiteral("es")); }

    // A row put in above the current one (as the continue-watching row is,
    // once something was watched) leaves the current row where it was on
    // screen: without that it slid down, under the bottom edge.
    void entryAboveKeepsTheKeyboardsRowInPlace()
    {
        CatalogoGridStateRD estado;
        ModeloSeccionesCatalogo modelo;
        const QStringList claves{"A", "B", "C", "D", "E", "F", "G"};
        modelo.establecer(filas(claves));

        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent componente(&engine);
        componente.setData("import Vexto.Catalog\nPaginaCatalogo {}\n", QUrl(QStringLiteral("qrc:/test/Pagina.qml")));
        std::unique_ptr<QObject> raiz(componente.createWithInitialProperties(
            {{"estado", QVariant::fromValue(&estado)}, {"modelo", QVariant::fromValue(&modelo)}}));
        auto *pagina = qobject_cast<QQuickItem *>(raiz.get());
        QVERIFY2(pagina, qPrintable(componente.errorString()));
        QQuickWindow ventana;
        ventana.resize(1146, 820);
        pagina->setParentItem(ventana.contentItem());
        pagina->setSize(QSizeF(1146, 820));
        ventana.show();
        QVERIFY(QTest::qWaitForWindowExposed(&ventana));
        ventana.requestActivate();
        QTRY_VERIFY(ventana.isActive());

        QVariant entro;
        QVERIFY(QMetaObject::invokeMethod(pagina, "entrar", Q_RETURN_ARG(QVariant, entro), Q_ARG(QVariant, true)));
        QVERIFY(entro.toBool());
        auto *lista = pagina->findChild<QQuickItem *>(QStringLiteral("listaPagina"));
        QVERIFY(lista);
        // Down to the third row, which the page brings up to the bottom edge:
        // the second one stays on screen above it.
        for (int i = 0; i < 2; ++i)
            QTest::keyClick(&ventana, Qt::Key_Down);
        QTRY_COMPARE(lista->property("currentIndex").toInt(), 2);
        auto enPantalla = [lista] {
            auto *actual = lista->property("currentItem").value<QQuickItem *>();
            return actual ? actual->y() - lista->property("contentY").toReal() : -1.0;
        };
        // The page glides until the row is whole on screen, above the bottom margin.
        auto *actual = lista->property("currentItem").value<QQuickItem *>();
        QTRY_COMPARE(enPantalla() + actual->height() + lista->property("bottomMargin").toReal(), lista->height());
        const qreal antes = enPantalla();

        QStringList conNueva = claves;
        conNueva.insert(1, QStringLiteral("NUEVA"));
        modelo.establecer(filas(conNueva));
        QTRY_COMPARE(lista->property("count").toInt(), 8);
        QCOMPARE(modelo.claves(), conNueva);
        QCOMPARE(actual->property("clave").toString(), QStringLiteral("C"));
        QTRY_COMPARE(lista->property("currentIndex").toInt(), 3);
        QCOMPARE(lista->property("currentItem").value<QQuickItem *>(), actual);
        QTRY_COMPARE(enPantalla(), antes);
    }
};

QTEST_MAIN(CatalogPageTest)
#include "tst_catalog_page.moc"
