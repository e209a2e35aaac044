// Pictures that failed while the picture service was down load again once it
// answers: at once when another picture loads, after a wait when none does,
// and when the card is shown again. A picture that is not there is not asked
// for again. The double's knobs break and mend the service.

#include "clock.h"
#include "demo_server.h"
#include "http.h"
#include "image_cache.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include "modulos_qml.h"

using namespace vexto;

namespace {

constexpr int kReady = 1;   // Image.Ready
constexpr int kError = 3;   // Image.Error

int estado(const QQuickItem *imagen)
{
    return imagen->property("status").toInt();
}

} // namespace

class TstImagenRemota : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    demo::DemoServer m_doble{demo::Options{.freePorts = true, .makeMedia = false}};
    // Installed before the cache makes its retry timer, which keeps the clock
    // it was made with.
    VirtualClock m_reloj;
    QQmlEngine m_engine;

    // A picture no earlier case has loaded: the engine keeps loaded ones.
    QString poster()
    {
        static const char *const anchos[] = {"w92", "w154", "w185", "w300", "w342", "w500", "w780", "w1280"};
        const int n = m_usadas++;
        return QString::fromStdString(m_doble.tmdbImageBase())
            + QStringLiteral("/%1/movie/%2-p.jpg").arg(QLatin1String(anchos[n % 8])).arg(101 + n / 8);
    }
    int m_usadas = 0;

    std::unique_ptr<QQuickItem> imagen(const QString &url)
    {
        QQmlComponent c(&m_engine);
        c.setData("import QtQuick\nimport Vexto.Catalog\nImagenRemota { width: 120; height: 180 }\n",
                  QUrl(QStringLiteral("inline.qml")));
        std::unique_ptr<QObject> o(c.createWithInitialProperties({{QStringLiteral("url"), url}}));
        if (!o)
            qWarning() << c.errorString();
        return std::unique_ptr<QQuickItem>(qobject_cast<QQuickItem *>(o.release()));
    }

private Q_SLOTS:
    void initTestCase()
    {
        Clock::setInstance(&m_reloj);
        QVERIFY(m_dir.isValid());
        RemoteImageProvider::setDiskDirectory(m_dir.filePath(QStringLiteral("images")));
        QVERIFY2(m_doble.start(), m_doble.errorString().c_str());
        m_engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        m_engine.addImageProvider(QLatin1String(RemoteImageProvider::providerId), new RemoteImageProvider);
    }

    void cleanupTestCase()
    {
        Http::manager().clearConnectionCache();
        Clock::setInstance(nullptr);
    }

    void init()
    {
        m_doble.knobs().reset();
        RemoteImageProvider::clearMemory();
        RemoteImageProvider::clearDisk();
    }

    void cleanup()
    {
        // Whatever retry is still due runs now, on nobody.
        m_reloj.advance(120000);
    }

    void loadsAgainOnceTheServiceAnswers_data()
    {
        QTest::addColumn<QString>("caida");
        QTest::addColumn<QString>("vuelta");
        for (const char *caida : {"503", "connection closed"}) {
            for (const char *vuelta : {"another picture loads", "time passes", "shown again"})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(caida), QLatin1String(vuelta))))
                    << QString::fromLatin1(caida) << QString::fromLatin1(vuelta);
        }
    }

    void loadsAgainOnceTheServiceAnswers()
    {
        QFETCH(QString, caida);
        QFETCH(QString, vuelta);
        if (caida == u"503")
            m_doble.knobs().setError("/t/p/", 503, demo::Listener::Tmdb);
        else
            m_doble.knobs().setDrop("/t/p/", true, demo::Listener::Tmdb);

        // Two cards of one title, and a card of another.
        const QString titulo = poster();
        const auto primera = imagen(titulo);
        const auto gemela = imagen(titulo);
        const auto otra = imagen(poster());
        QVERIFY(primera && gemela && otra);
        for (const QQuickItem *i : {primera.get(), gemela.get(), otra.get()})
            QTRY_COMPARE(estado(i), kError);
        QCOMPARE(ImageCacheInfo::waitingForService(), 3);

        m_doble.knobs().reset();
        if (vuelta == u"another picture loads") {
            const auto nueva = imagen(poster());
            QTRY_COMPARE(estado(nueva.get()), kReady);
        } else if (vuelta == u"time passes") {
            m_reloj.advance(60000);
        } else {
            primera->setVisible(false);
            primera->setVisible(true);
            QTRY_COMPARE(estado(primera.get()), kReady);
            QCOMPARE(primera->property("fallo").toBool(), false);
            return;
        }
        for (const QQuickItem *i : {primera.get(), gemela.get(), otra.get()})
            QTRY_COMPARE(estado(i), kReady);
        QCOMPARE(ImageCacheInfo::waitingForService(), 0);
    }

    void hiddenForLongLetsItsPictureGo_data()
    {
        QTest::addColumn<qint64>("oculta");     // ms hidden
        QTest::addColumn<bool>("soltada");
        QTest::newRow("a moment") << qint64(1000) << false;
        QTest::newRow("just under two minutes") << qint64(119000) << false;
        QTest::newRow("two minutes") << qint64(120000) << true;
    }

    void hiddenForLongLetsItsPictureGo()
    {
        QFETCH(qint64, oculta);
        QFETCH(bool, soltada);
        const auto i = imagen(poster());
        QTRY_COMPARE(estado(i.get()), kReady);
        i->setVisible(false);
        m_reloj.advance(oculta);
        QCOMPARE(i->property("soltada").toBool(), soltada);
        QCOMPARE(i->property("source").toUrl().isEmpty(), soltada);
        i->setVisible(true);
        QTRY_COMPARE(estado(i.get()), kReady);
        // Shown again, it is not let go later on.
        m_reloj.advance(180000);
        QCOMPARE(estado(i.get()), kReady);
    }

    void missingPictureIsNotAskedAgain()
    {
        m_doble.knobs().setError("/t/p/", 404, demo::Listener::Tmdb);
        const auto i = imagen(poster());
        QTRY_COMPARE(estado(i.get()), kError);
        QCOMPARE(ImageCacheInfo::waitingForService(), 0);
    }
};

QTEST_MAIN(TstImagenRemota)
#include "tst_imagen_remota.moc"
