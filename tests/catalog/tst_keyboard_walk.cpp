// The signed-in shell against the service double, walked by keys alone: from
// the sidebar into the hero and the rows, a movie opened with Enter and
// closed with Escape (the focus back on its card), the resume question
// holding the keyboard, a series' seasons and episodes, and an episode played
// by Enter as a click plays it. Then by the pointer: a card and the hero
// clicked, their pages closed, the keyboard back where the click was.

#include "recorrido_caido.h"

#include "arranque.h"
#include "history.h"
#include "image_cache.h"
#include "language.h"
#include "secrets.h"
#include "store.h"

#include <QQuickWindow>
#include <QTemporaryDir>

#include "modulos_qml.h"

using namespace vexto;
using namespace vexto::pruebas;

namespace {

// The nearest ancestor (or the item itself) with that object name.
QQuickItem *dentroDe(QQuickItem *item, const char *nombre)
{
    for (QQuickItem *i = item; i; i = i->parentItem())
        if (i->objectName() == QLatin1String(nombre))
            return i;
    return nullptr;
}

// The nearest ancestor that is a view with a current index (the row of a card).
QQuickItem *filaDe(QQuickItem *item)
{
    for (QQuickItem *i = item ? item->parentItem() : nullptr; i; i = i->parentItem())
        if (i->property("currentIndex").isValid() && i->property("orientation").toInt() == 1)
            return i;
    return nullptr;
}

// The first item of the visual tree with that object name (delegates have
// no QObject parent to find them by).
QQuickItem *hallarItem(QQuickItem *raiz, const char *nombre)
{
    if (!raiz)
        return nullptr;
    if (raiz->objectName() == QLatin1String(nombre) && raiz->isVisible())
        return raiz;
    for (QQuickItem *hijo : raiz->childItems())
        if (QQuickItem *r = hallarItem(hijo, nombre))
            return r;
    return nullptr;
}

bool enVentana(QQuickItem *item, QQuickItem *marco)
{
    const QRectF r = item->mapRectToItem(marco, QRectF(0, 0, item->width(), item->height()));
    return r.left() >= -1 && r.right() <= marco->width() + 1 && r.top() >= -1 && r.bottom() <= marco->height() + 1;
}

} // namespace

class KeyboardWalkTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    demo::DemoServer m_doble{demo::Options{.freePorts = true, .makeMedia = false}};
    std::unique_ptr<QQuickView> m_vista;

    QQuickItem *foco() const { return m_vista->activeFocusItem(); }
    QString nombreFoco() const { return foco() ? foco()->objectName() : QStringLiteral("<nada>"); }
    void tecla(Qt::Key k) { QTest::keyClick(m_vista.get(), k); }
    QObject *contenido() const { return m_vista->rootObject()->property("contentStack").value<QObject *>(); }
    int profundidad() const { return contenido()->property("depth").toInt(); }

    // From the focused card, down the rows until a card of that kind is current.
    bool buscarTarjeta(bool serie)
    {
        for (int filas = 0; filas < 12; ++filas) {
            QQuickItem *fila = filaDe(foco());
            for (int i = 0; fila && i < 6; ++i) {
                if (nombreFoco() == QLatin1String("tarjetaPoster") && foco()->property("esSerie").toBool() == serie)
                    return true;
                tecla(Qt::Key_Right);
            }
            tecla(Qt::Key_Down);
        }
        return false;
    }

private Q_SLOTS:
    void initTestCase()
    {
        KeyValueStore::openAt(m_dir.filePath(QStringLiteral("vexto-store.sqlite3")));
        SecretStore::useFileBackendAt(m_dir.path());
        IdiomaVexto::establecer(QStringLiteral("es"));
        QString error;
        QVERIFY2(prepararDobleCaido(m_doble, &error), qPrintable(error));
        instalarCargadoresPerfil();
        VextoSourceService::install();
        QVERIFY(iniciarSesionEnDoble(m_doble));

        m_vista = std::make_unique<QQuickView>();
        m_vista->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        m_vista->engine()->addImageProvider(QStringLiteral("remote"), new RemoteImageProvider());
        m_vista->setResizeMode(QQuickView::SizeRootObjectToView);
        m_vista->resize(1366, 820);
        m_vista->setSource(QUrl(QStringLiteral("qrc:/qt/qml/Vexto/Shell/MainNavigationScreen.qml")));
        QVERIFY2(m_vista->rootObject(), qPrintable(m_vista->errors().isEmpty() ? QString() : m_vista->errors().first().toString()));
        m_vista->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_vista.get()));
        m_vista->requestActivate();
        QTRY_VERIFY(m_vista->isActive());
    }

    void cleanupTestCase()
    {
        m_vista.reset();
        VextoSourceService::disconnect();
        MediaEngine::setFactory({});
        SecretStore::useAutomaticBackend();
        Settings::reset();
    }

    void homeAndMovieByKeys()
    {
        auto *catalogo = m_vista->rootObject()->findChild<QQuickItem *>(QStringLiteral("tabCatalogo"));
        QVERIFY(catalogo);
        QObject *estado = catalogo->property("estado").value<QObject *>();
        QTRY_VERIFY_WITH_TIMEOUT(!estado->property("cargandoPeliculas").toBool()
                                     && !estado->property("cargandoSeries").toBool(), 30000);
        auto *lista = catalogo->findChild<QQuickItem *>(QStringLiteral("listaPagina"));
        QVERIFY(lista);

        // The sidebar first; Up and Down move along it, Right goes in.
        QCOMPARE(nombreFoco(), QStringLiteral("nav-HOME"));
        tecla(Qt::Key_Down);
        QCOMPARE(nombreFoco(), QStringLiteral("nav-MOVIES"));
        tecla(Qt::Key_Up);
        QCOMPARE(nombreFoco(), QStringLiteral("nav-HOME"));
        tecla(Qt::Key_Up);
        QCOMPARE(nombreFoco(), QStringLiteral("nav-HOME"));
        tecla(Qt::Key_Right);
        QCOMPARE(nombreFoco(), QStringLiteral("heroReproducir"));
        tecla(Qt::Key_Right);
        QCOMPARE(nombreFoco(), QStringLiteral("heroMiLista"));
        // Left at the content's left edge, and Escape, lead back to the sidebar,
        // which hands the focus back to where it was.
        tecla(Qt::Key_Left);
        QCOMPARE(nombreFoco(), QStringLiteral("heroReproducir"));
        tecla(Qt::Key_Left);
        QCOMPARE(nombreFoco(), QStringLiteral("nav-HOME"));
        tecla(Qt::Key_Right);
        QCOMPARE(nombreFoco(), QStringLiteral("heroReproducir"));

        // Down into the rows: a card is current, and the row follows it.
        tecla(Qt::Key_Down);
        QQuickItem *fila = filaDe(foco());
        QVERIFY2(fila, qPrintable(nombreFoco()));
        QCOMPARE(fila->property("currentItem").value<QQuickItem *>(), foco());
        QCOMPARE(fila->property("currentIndex").toInt(), 0);
        for (int i = 0; i < 9; ++i)
            tecla(Qt::Key_Right);
        QCOMPARE(fila->property("currentIndex").toInt(), 9);
        QTRY_VERIFY2(enVentana(foco(), fila), "the current card is scrolled into view");
        QVERIFY(fila->property("contentX").toReal() > 0);
        // Down and Up keep each row's card; the page scrolls to the focused row.
        tecla(Qt::Key_Down);
        tecla(Qt::Key_Down);
        tecla(Qt::Key_Down);
        QVERIFY(filaDe(foco()) != fila);
        QTRY_VERIFY2(enVentana(foco(), lista), "the focused row is scrolled into view");
        QVERIFY(lista->property("contentY").toReal() > 0);
        tecla(Qt::Key_Up);
        tecla(Qt::Key_Up);
        tecla(Qt::Key_Up);
        QCOMPARE(filaDe(foco()), fila);
        QCOMPARE(fila->property("currentIndex").toInt(), 9);
        QTRY_VERIFY(enVentana(foco(), lista));

        // Enter opens the movie; its play button has the focus.
        QVERIFY(buscarTarjeta(false));
        QQuickItem *filaPelicula = filaDe(foco());
        const int indice = filaPelicula->property("currentIndex").toInt();
        const QString titulo = foco()->property("titulo").toString();
        tecla(Qt::Key_Return);
        QCOMPARE(profundidad(), 2);
        QTRY_COMPARE(nombreFoco(), QStringLiteral("botonReproducir"));
        QObject *detalle = contenido()->property("currentItem").value<QObject *>();
        QCOMPARE(detalle->objectName(), QStringLiteral("detallePeliculaScreen"));
        tecla(Qt::Key_Down);
        QCOMPARE(nombreFoco(), QStringLiteral("botonMiLista"));
        QObject *estadoDetalle = detalle->property("estado").value<QObject *>();
        const bool enLista = estadoDetalle->property("enMiLista").toBool();
        tecla(Qt::Key_Space);
        QTRY_COMPARE(estadoDetalle->property("enMiLista").toBool(), !enLista);
        // Enter on the play button: a movie seen for a minute asks first, and
        // the question keeps the keyboard until it is answered or dismissed.
        tecla(Qt::Key_Up);
        QCOMPARE(nombreFoco(), QStringLiteral("botonReproducir"));
        const qint64 id = estadoDetalle->property("pelicula").toMap().value(QStringLiteral("id")).toLongLong();
        esperar(HistorialProgresoService::guardar(id, 60000));
        tecla(Qt::Key_Enter);
        QTRY_COMPARE(nombreFoco(), QStringLiteral("continuarViendo"));
        for (Qt::Key k : {Qt::Key_Left, Qt::Key_Left, Qt::Key_Up, Qt::Key_Down})
            tecla(k);
        QCOMPARE(nombreFoco(), QStringLiteral("desdeElPrincipio"));
        for (int i = 0; i < 3; ++i) {
            tecla(Qt::Key_Tab);
            QVERIFY2(dentroDe(foco(), "dialogoReanudar"), qPrintable(nombreFoco()));
        }
        tecla(Qt::Key_Escape);
        QCOMPARE(estadoDetalle->property("preguntaReanudar").toString(), QString());
        QCOMPARE(profundidad(), 2);
        QCOMPARE(nombreFoco(), QStringLiteral("botonReproducir"));
        // Answered by keys, the streams are asked for as a click does.
        QSignalSpy reproducir(estadoDetalle, SIGNAL(abrirReproductor(QVariantMap)));
        tecla(Qt::Key_Return);
        QTRY_COMPARE(nombreFoco(), QStringLiteral("continuarViendo"));
        tecla(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(reproducir.count() == 1 || !estadoDetalle->property("cargandoFuentes").toBool(), 20000);
        QCOMPARE(reproducir.count(), 1);
        QCOMPARE(reproducir.first().first().toMap().value(QStringLiteral("posicionInicialMs")).toLongLong(), 60000);
        QCOMPARE(nombreFoco(), QStringLiteral("botonReproducir"));

        // Escape closes the page: the same card of the same row has the focus again.
        tecla(Qt::Key_Escape);
        QTRY_COMPARE(profundidad(), 1);
        QTRY_COMPARE(nombreFoco(), QStringLiteral("tarjetaPoster"));
        QCOMPARE(filaDe(foco())->property("currentIndex").toInt(), indice);
        QCOMPARE(foco()->property("titulo").toString(), titulo);
        // Escape from a card: the sidebar.
        tecla(Qt::Key_Escape);
        QCOMPARE(nombreFoco(), QStringLiteral("nav-HOME"));
        tecla(Qt::Key_Right);
        QCOMPARE(foco()->property("titulo").toString(), titulo);
    }

    void seriesSeasonsAndEpisodesByKeys()
    {
        // A series with seasons to pick.
        QString titulo;
        QObject *detalle = nullptr;
        QObject *estado = nullptr;
        for (int intento = 0; intento < 10 && !detalle; ++intento) {
            tecla(Qt::Key_Right);
            QVERIFY(buscarTarjeta(true));
            titulo = foco()->property("titulo").toString();
            tecla(Qt::Key_Enter);
            QCOMPARE(profundidad(), 2);
            detalle = contenido()->property("currentItem").value<QObject *>();
            QCOMPARE(detalle->objectName(), QStringLiteral("detalleSerieScreen"));
            estado = detalle->property("estado").value<QObject *>();
            QTRY_VERIFY_WITH_TIMEOUT(!estado->property("cargando").toBool() && !estado->property("cargandoEpisodios").toBool(), 20000);
            QVERIFY(!estado->property("error").toBool());
            if (estado->property("temporadas").toList().size() < 2) {
                detalle = nullptr;
                tecla(Qt::Key_Escape);
                QTRY_COMPARE(profundidad(), 1);
                QTRY_COMPARE(foco()->property("titulo").toString(), titulo);
            }
        }
        QVERIFY2(detalle, "a series of the double with more than one season");

        // The play button first, then My List beside it before the content.
        QCOMPARE(nombreFoco(), QStringLiteral("botonReproducir"));
        tecla(Qt::Key_Down);
        QCOMPARE(nombreFoco(), QStringLiteral("botonMiLista"));
        tecla(Qt::Key_Up);
        QCOMPARE(nombreFoco(), QStringLiteral("botonReproducir"));
        tecla(Qt::Key_Right);
        QCOMPARE(nombreFoco(), QStringLiteral("botonMiLista"));
        // The chips: the season shown is current; Right and Enter pick the next one.
        tecla(Qt::Key_Down);
        QVERIFY(dentroDe(foco(), "chipsTemporadas"));
        QQuickItem *chips = dentroDe(foco(), "chipsTemporadas");
        const int temporada = estado->property("temporadaSeleccionada").toInt();
        QCOMPARE(estado->property("temporadas").toList().at(chips->property("currentIndex").toInt()).toMap().value(QStringLiteral("numero")).toInt(),
                 temporada);
        tecla(Qt::Key_Right);
        tecla(Qt::Key_Return);
        QTRY_VERIFY(estado->property("temporadaSeleccionada").toInt() != temporada);
        QTRY_VERIFY_WITH_TIMEOUT(!estado->property("cargandoEpisodios").toBool(), 20000);
        QVERIFY(estado->property("episodios").toList().size() > 1);
        // Down to the episodes, one by one, scrolled into view.
        tecla(Qt::Key_Down);
        QVERIFY(dentroDe(foco(), "episodios"));
        QQuickItem *primero = foco();
        tecla(Qt::Key_Down);
        QVERIFY(dentroDe(foco(), "episodios") && foco() != primero);
        auto *desplazable = qobject_cast<QQuickItem *>(detalle->findChild<QObject *>(QStringLiteral("contenidoSerie")));
        QTRY_VERIFY(enVentana(foco(), desplazable));
        tecla(Qt::Key_Up);
        QCOMPARE(foco(), primero);

        // Enter plays the episode as a click does.
        QSignalSpy reproducir(estado, SIGNAL(abrirReproductor(QVariantMap)));
        tecla(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(reproducir.count() == 1 || !estado->property("cargandoFuentes").toBool(), 20000);
        QCOMPARE(reproducir.count(), 1);
        QCOMPARE(reproducir.first().first().toMap().value(QStringLiteral("episodio")).toInt(), 1);

        tecla(Qt::Key_Escape);
        QTRY_COMPARE(profundidad(), 1);
        QTRY_COMPARE(foco()->property("titulo").toString(), titulo);
    }

    // Clicked with the pointer, a card or the hero's play button opens its
    // page; closed again (by its back button), the keyboard is back on what
    // was clicked and the page has not moved. From the sidebar, Right lands
    // on the hero's play button whatever had the focus there before.
    void pointerOpenedPagesHandTheFocusBack()
    {
        auto *lista = m_vista->rootObject()->findChild<QQuickItem *>(QStringLiteral("listaPagina"));
        QVERIFY(buscarTarjeta(false));
        QQuickItem *fila = filaDe(foco());
        QTRY_VERIFY(enVentana(fila, m_vista->contentItem()));
        // Another card of the row, clear of the arrows at its ends.
        int indice = -1;
        QQuickItem *tarjeta = nullptr;
        for (int paso : {1, 2, -1, -2}) {
            QQuickItem *t = nullptr;
            const int i = fila->property("currentIndex").toInt() + paso;
            QMetaObject::invokeMethod(fila, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, t), Q_ARG(int, i));
            const QRectF r = t ? t->mapRectToItem(fila, QRectF(0, 0, t->width(), t->height())) : QRectF();
            if (t && r.left() >= 60 && r.right() <= fila->width() - 60) {
                indice = i;
                tarjeta = t;
                break;
            }
        }
        QVERIFY(tarjeta);
        const QString titulo = tarjeta->property("titulo").toString();
        const qreal y = lista->property("contentY").toReal();
        const qreal x = fila->property("contentX").toReal();

        auto clic = [this](QQuickItem *item) {
            const QPoint centro = item->mapToScene(QPointF(item->width() / 2, item->height() / 3)).toPoint();
            QTest::mouseMove(m_vista.get(), centro);
            QTest::mouseClick(m_vista.get(), Qt::LeftButton, {}, centro);
        };
        auto cerrarConAtras = [this, &clic] {
            QTRY_VERIFY(!contenido()->property("busy").toBool());
            QQuickItem *pagina = contenido()->property("currentItem").value<QQuickItem *>();
            QQuickItem *atras = pagina->findChild<QQuickItem *>(QStringLiteral("volverDetalle"));
            QVERIFY(atras);
            QTRY_VERIFY(atras->isVisible());
            clic(atras);
            QTRY_COMPARE(profundidad(), 1);
        };

        clic(tarjeta);
        QTRY_COMPARE(profundidad(), 2);
        cerrarConAtras();
        QTRY_COMPARE(foco() ? foco()->property("titulo").toString() : QString(), titulo);
        QCOMPARE(filaDe(foco()), fila);
        QCOMPARE(fila->property("currentIndex").toInt(), indice);
        QCOMPARE(lista->property("contentY").toReal(), y);
        QCOMPARE(fila->property("contentX").toReal(), x);
        // The keys go on from there.
        tecla(Qt::Key_Right);
        QCOMPARE(fila->property("currentIndex").toInt(), indice + 1);

        // The hero's play button, clicked.
        tecla(Qt::Key_Escape);
        QCOMPARE(nombreFoco(), QStringLiteral("nav-HOME"));
        tecla(Qt::Key_Return);   // HOME: back to the top of the home page
        QQuickItem *reproducir = nullptr;
        QTRY_VERIFY((reproducir = hallarItem(m_vista->contentItem(), "heroReproducir"))
                    && enVentana(reproducir, m_vista->contentItem()));
        clic(reproducir);
        QTRY_COMPARE(profundidad(), 2);
        cerrarConAtras();
        QTRY_COMPARE(nombreFoco(), QStringLiteral("heroReproducir"));

        // Left on the bookmark, the sidebar's Right comes back to play.
        tecla(Qt::Key_Right);
        QCOMPARE(nombreFoco(), QStringLiteral("heroMiLista"));
        tecla(Qt::Key_Escape);
        QCOMPARE(nombreFoco(), QStringLiteral("nav-HOME"));
        tecla(Qt::Key_Right);
        QCOMPARE(nombreFoco(), QStringLiteral("heroReproducir"));
    }

    // A sidebar entry chosen while a detail page is open closes it; the
    // keyboard then goes to the entry's content, not back to the card.
    void sidebarEntryOverADetailPage()
    {
        QVERIFY(buscarTarjeta(false));
        tecla(Qt::Key_Return);
        QCOMPARE(profundidad(), 2);
        QTRY_COMPARE(nombreFoco(), QStringLiteral("botonReproducir"));
        tecla(Qt::Key_Left);
        QCOMPARE(nombreFoco(), QStringLiteral("nav-HOME"));
        for (int i = 0; i < 6; ++i)
            tecla(Qt::Key_Down);
        QCOMPARE(nombreFoco(), QStringLiteral("nav-PROFILE"));
        tecla(Qt::Key_Return);
        QTRY_COMPARE(profundidad(), 1);
        QTest::qWait(100);
        QVERIFY2(dentroDe(foco(), "tabProfile"), qPrintable(nombreFoco()));
    }
};

QTEST_MAIN(KeyboardWalkTest)
#include "tst_keyboard_walk.moc"
