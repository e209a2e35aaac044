// The live-TV tab walked by keys alone: from the search box down to the
// chips and the grid and back up, a chip chosen with Enter (the count and
// its plural follow), F starring the focused card, and Enter opening the TV
// player on the chip's channels, where the keys change channel and open the
// channel list.
#include "canales_tv.h"
#include "fake_media_engine.h"
#include "favoritos_tv.h"
#include "language.h"
#include "reproductor_tv_screen_state.h"
#include "store.h"
#include "tv_screen_state.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QtTest>

#include "modulos_qml.h"

using namespace vexto;

namespace {

// Two news channels, one sports channel, one film channel with two addresses.
const QString kLista = QStringLiteral(
    "#EXTM3U\n"
    "#EXTINF:-1 tvg-id=\"n1\" group-title=\"Noticias\",Noticias Uno\nhttp://127.0.0.1:9/n1\n"
    "#EXTINF:-1 tvg-id=\"n2\" group-title=\"Noticias\",Noticias Dos\nhttp://127.0.0.1:9/n2\n"
    "#EXTINF:-1 group-title=\"Deportes\",Deportes Uno\nhttp://127.0.0.1:9/d1\n"
    "#EXTINF:-1 group-title=\"Cine\",Cine Uno\nhttp://127.0.0.1:9/c1\n"
    "#EXTINF:-1 group-title=\"Cine\",Cine Uno\nhttp://127.0.0.1:9/c1-b\n");

// The nearest ancestor (or the item itself) with that object name.
QQuickItem *dentroDe(QQuickItem *item, const char *nombre)
{
    for (QQuickItem *i = item; i; i = i->parentItem())
        if (i->objectName() == QLatin1String(nombre))
            return i;
    return nullptr;
}

} // namespace

class TstTecladoTv : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<QQuickView> m_vista;

    QQuickItem *foco() const { return m_vista->activeFocusItem(); }
    bool focoEn(const char *nombre) const { return dentroDe(foco(), nombre) != nullptr; }
    void tecla(Qt::Key k) { QTest::keyClick(m_vista.get(), k); }
    QQuickItem *buscar(const char *nombre) const
    {
        return m_vista->rootObject()->findChild<QQuickItem *>(QLatin1String(nombre));
    }
    QObject *estado() const { return buscar("tvScreen")->property("estado").value<QObject *>(); }
    QString textoEstado() const { return buscar("estadoCanales")->property("text").toString(); }

private Q_SLOTS:
    void initTestCase()
    {
        KeyValueStore::openAt(m_dir.filePath(QStringLiteral("vexto-store.sqlite3")));
        IdiomaVexto::establecer(QStringLiteral("es"));
        FakeMediaEngine::install();
        TvScreenState::setDescargador([]() -> QCoro::Task<QStringList> { co_return QStringList{kLista}; });
        CanalesTvEnMemoria::vaciar();

        m_vista = std::make_unique<QQuickView>();
        m_vista->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        m_vista->setResizeMode(QQuickView::SizeRootObjectToView);
        m_vista->resize(1200, 800);
        m_vista->setInitialProperties({});
        QQmlComponent componente(m_vista->engine());
        componente.setData(R"(
            import QtQuick
            import QtQuick.Controls
            import Vexto.Shell
            import Vexto.LiveTv
            StackView {
                id: pila
                objectName: "pila"
                Component.onCompleted: Navegacion.vextoRootNavigatorKey = pila
                initialItem: TvScreen {}
            }
        )", QUrl());
        auto *raiz = qobject_cast<QQuickItem *>(componente.create(m_vista->engine()->rootContext()));
        QVERIFY2(raiz, qPrintable(componente.errorString()));
        m_vista->setContent(QUrl(), &componente, raiz);
        m_vista->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_vista.get()));
        m_vista->requestActivate();
        QTRY_VERIFY(m_vista->isActive());
    }

    void cleanupTestCase()
    {
        m_vista.reset();
        TvScreenState::setDescargador({});
        FakeMediaEngine::uninstall();
    }

    void laPestanaPorTeclas()
    {
        QTRY_VERIFY(!estado()->property("cargando").toBool());
        QTRY_VERIFY(focoEn("buscadorCanales"));
        QCOMPARE(textoEstado(), QStringLiteral("4 CANALES DISPONIBLES"));

        // Down to the chips, the chosen one ("Todos") current.
        tecla(Qt::Key_Down);
        QVERIFY(focoEn("chipsCanales"));
        QQuickItem *chips = buscar("chipsCanales");
        QCOMPARE(chips->property("currentIndex").toInt(), 0);
        // The groups follow "Todos" and "Favoritos": Deportes is the fourth chip.
        tecla(Qt::Key_Right);
        tecla(Qt::Key_Right);
        tecla(Qt::Key_Right);
        tecla(Qt::Key_Return);
        QCOMPARE(estado()->property("chip").toInt(), 3);
        QCOMPARE(textoEstado(), QStringLiteral("1 CANAL DISPONIBLE"));
        IdiomaVexto::establecer(QStringLiteral("en"));
        QTRY_COMPARE(textoEstado(), QStringLiteral("1 CHANNEL AVAILABLE"));
        IdiomaVexto::establecer(QStringLiteral("es"));

        // Down to the grid; F stars the focused card; Up back to the chips.
        tecla(Qt::Key_Down);
        QVERIFY(focoEn("rejillaCanales"));
        tecla(Qt::Key_F);
        QCOMPARE(estado()->property("totalFavoritos").toInt(), 1);
        QCOMPARE(FavoritosTv::lista().first().nombre, QStringLiteral("Deportes Uno"));
        tecla(Qt::Key_Up);
        QVERIFY(focoEn("chipsCanales"));
        QCOMPARE(chips->property("currentIndex").toInt(), 3);
        tecla(Qt::Key_Left);
        tecla(Qt::Key_Left);
        tecla(Qt::Key_Space);
        QCOMPARE(estado()->property("chip").toInt(), 1);
        QCOMPARE(textoEstado(), QStringLiteral("1 CANAL DISPONIBLE"));
        tecla(Qt::Key_Left);
        tecla(Qt::Key_Space);
        QCOMPARE(estado()->property("chip").toInt(), 0);
        QCOMPARE(textoEstado(), QStringLiteral("4 CANALES DISPONIBLES"));
        tecla(Qt::Key_Up);
        QVERIFY(focoEn("buscadorCanales"));

        // The news chip, and Enter on its second card: the player opens on
        // it and changes between the news channels only.
        tecla(Qt::Key_Down);
        tecla(Qt::Key_Right);
        tecla(Qt::Key_Right);
        tecla(Qt::Key_Return);
        QCOMPARE(textoEstado(), QStringLiteral("2 CANALES DISPONIBLES"));
        tecla(Qt::Key_Down);
        tecla(Qt::Key_Right);
        tecla(Qt::Key_Return);
        QObject *pila = m_vista->rootObject();
        QTRY_COMPARE(pila->property("depth").toInt(), 2);
        auto *reproductor = buscar("reproductorTvScreen");
        QVERIFY(reproductor);
        auto *tv = reproductor->property("estado").value<ReproductorTvScreenState *>();
        QVERIFY(tv && tv->zapping());
        QCOMPARE(tv->zapping()->total(), 2);
        const QString primero = tv->nombre();
        QTRY_VERIFY(tv->listo());
        tecla(Qt::Key_PageUp);
        QTRY_VERIFY(tv->listo());
        QVERIFY(tv->nombre() != primero);
        QVERIFY(tv->nombre().startsWith(QStringLiteral("Noticias")));
        tecla(Qt::Key_PageUp);
        QCOMPARE(tv->nombre(), primero);
        // L opens the channel list, which takes the keyboard; Escape gives it back.
        tecla(Qt::Key_L);
        QTRY_VERIFY(focoEn("listaCanalesTv"));
        tecla(Qt::Key_PageUp);
        QCOMPARE(tv->nombre(), primero);
        // The channel playing is the second row: up to the first, and play it.
        tecla(Qt::Key_Up);
        tecla(Qt::Key_Return);
        QTRY_VERIFY(!tv->listaCanalesVisible());
        QVERIFY(tv->nombre() != primero);
        QTRY_VERIFY(reproductor->hasActiveFocus());
        tecla(Qt::Key_Backspace);
        QCOMPARE(tv->nombre(), primero);
        tecla(Qt::Key_Escape);
        QTRY_COMPARE(pila->property("depth").toInt(), 1);
    }

    // While a channel connects the player says so, and which address once it
    // moves on; beside "not available" there is no signal row.
    void conexionYNoDisponible()
    {
        QTRY_VERIFY(!estado()->property("cargando").toBool());
        QMetaObject::invokeMethod(estado(), "elegirChip", Q_ARG(int, 4)); // Cine
        QCOMPARE(estado()->property("totalFiltrados").toInt(), 1);
        FakeMediaEngine::setOpenBehaviourForNew(FakeMediaEngine::OpenBehaviour::Hold);
        QQuickItem *rejilla = buscar("rejillaCanales");
        rejilla->setProperty("currentIndex", 0);
        rejilla->forceActiveFocus();
        tecla(Qt::Key_Return);
        QObject *pila = m_vista->rootObject();
        QTRY_COMPARE(pila->property("depth").toInt(), 2);
        auto *reproductor = pila->property("currentItem").value<QQuickItem *>();
        auto *tv = reproductor->property("estado").value<ReproductorTvScreenState *>();
        QCOMPARE(tv->nombre(), QStringLiteral("Cine Uno"));
        const auto textos = [reproductor] {
            QStringList out;
            for (QQuickItem *aviso : reproductor->findChildren<QQuickItem *>(QStringLiteral("avisoConexionTv")))
                if (aviso->isVisible())
                    for (QQuickItem *t : aviso->childItems())
                        if (t->isVisible())
                            out << t->property("text").toString();
            return out;
        };
        QTRY_COMPARE(textos(), QStringList{QStringLiteral("Conectando con el canal...")});
        FakeMediaEngine::last()->failOpen(QStringLiteral("loading failed"));
        QTRY_COMPARE(textos(), (QStringList{QStringLiteral("Probando otra señal..."), QStringLiteral("Señal 2/2")}));
        FakeMediaEngine::last()->failOpen(QStringLiteral("loading failed"));
        QTRY_VERIFY(tv->noDisponible());
        QVERIFY(reproductor->findChild<QQuickItem *>(QStringLiteral("vistaNoDisponible"))->isVisible());
        QVERIFY(textos().isEmpty());
        QVERIFY(reproductor->findChild<QQuickItem *>(QStringLiteral("controlesTv"))->isVisible());
        QVERIFY(!reproductor->findChild<QQuickItem *>(QStringLiteral("filaSenalTv"))->isVisible());
        tecla(Qt::Key_Escape);
        QTRY_COMPARE(pila->property("depth").toInt(), 1);
        FakeMediaEngine::setOpenBehaviourForNew(FakeMediaEngine::OpenBehaviour::Succeed);
    }
};

QTEST_MAIN(TstTecladoTv)
#include "tst_teclado_tv.moc"
