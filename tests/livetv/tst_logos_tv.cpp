// Channel logos come from the playlists, so from anyone: the grid's card loads
// them through the shared image cache only. Against a loopback server: a logo
// is decoded at the size it is drawn, an endless body is cut off early, and a
// local or inline address is never read.
#include "http.h"
#include "image_cache.h"
#include "bytes_prueba.h"
#include "loopback_server.h"

#include <QBuffer>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <memory>

#include "modulos_qml.h"

using namespace vexto;
using vexto::test::LoopbackServer;

namespace {


// What the server hands out before it gives up on its own: far more than any
// picture may be, little enough that a card that reads it all still ends.
constexpr qint64 kTopeServidor = 256LL * 1024 * 1024;

} // namespace

class TstLogosTv : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    LoopbackServer m_server;
    std::atomic<qint64> m_enviados{0};   // by the last endless answer
    std::atomic<bool> m_terminado{true}; // that answer is over, whichever way
    std::atomic<int> m_pedidos{0};
    QByteArray m_logo;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        RemoteImageProvider::setDiskDirectory(m_dir.filePath(QStringLiteral("images")));
        m_logo = test::png({400, 200}, Qt::red);
        QFile archivo(m_dir.filePath(QStringLiteral("logo.png")));
        QVERIFY(archivo.open(QIODevice::WriteOnly));
        archivo.write(m_logo);
        archivo.close();

        m_server.http().Get("/logo.png", [this](const httplib::Request &, httplib::Response &res) {
            ++m_pedidos;
            res.set_content(m_logo.constData(), size_t(m_logo.size()), "image/png");
        });
        // A PNG signature, then bytes without end and without a Content-Length.
        m_server.http().Get("/sin-fin.png", [this](const httplib::Request &, httplib::Response &res) {
            ++m_pedidos;
            m_enviados = 0;
            m_terminado = false;
            res.set_chunked_content_provider(
                "image/png",
                [this](size_t desde, httplib::DataSink &sink) {
                    if (qint64(desde) >= kTopeServidor) {
                        sink.done();
                        return true;
                    }
                    static const std::string trozo =
                        std::string("\x89PNG\r\n\x1a\n", 8) + std::string(64 * 1024 - 8, 'x');
                    if (!sink.write(trozo.data(), trozo.size()))
                        return false;
                    m_enviados += qint64(trozo.size());
                    return true;
                },
                [this](bool) { m_terminado = true; });
        });
        // Announces a length no picture has, then sends it.
        m_server.http().Get("/enorme.png", [this](const httplib::Request &, httplib::Response &res) {
            ++m_pedidos;
            m_enviados = 0;
            m_terminado = false;
            res.set_content_provider(
                size_t(kTopeServidor), "image/png",
                [this](size_t, size_t, httplib::DataSink &sink) {
                    static const std::string trozo(64 * 1024, 'x');
                    if (!sink.write(trozo.data(), trozo.size()))
                        return false;
                    m_enviados += qint64(trozo.size());
                    return true;
                },
                [this](bool) { m_terminado = true; });
        });
        QVERIFY(m_server.start());
    }

    void cleanupTestCase()
    {
        Http::manager().clearConnectionCache();
        m_server.stop();
    }

    void init()
    {
        RemoteImageProvider::clearMemory();
        RemoteImageProvider::clearDisk();
        m_pedidos = 0;
        m_enviados = 0;
    }

    void logo_data()
    {
        QTest::addColumn<QString>("logo");
        QTest::addColumn<bool>("seMuestra");
        QTest::addColumn<int>("pedidos"); // requests the server receives

        const QString base = m_server.url(QStringLiteral("/")).toString();
        QTest::newRow("http") << base + "logo.png" << true << 1;
        QTest::newRow("cuerpo_sin_fin") << base + "sin-fin.png" << false << 1;
        QTest::newRow("largo_anunciado_enorme") << base + "enorme.png" << false << 1;
        QTest::newRow("archivo_local") << QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("logo.png"))).toString()
                                       << false << 0;
        QTest::newRow("datos_en_linea") << "data:image/png;base64," + QString::fromLatin1(m_logo.toBase64()) << false
                                        << 0;
    }
    void logo()
    {
        QFETCH(QString, logo);
        QFETCH(bool, seMuestra);
        QFETCH(int, pedidos);

        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        engine.addImageProvider(QLatin1String(RemoteImageProvider::providerId), new RemoteImageProvider);
        QQmlComponent componente(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Vexto/LiveTv/TarjetaCanalTv.qml")));
        std::unique_ptr<QObject> tarjeta(componente.createWithInitialProperties(
            {{QStringLiteral("width"), 200}, {QStringLiteral("height"), 180}, {QStringLiteral("nombre"), "Uno"},
             {QStringLiteral("logo"), logo}}));
        QVERIFY2(tarjeta, qPrintable(componente.errorString()));
        auto *imagen = tarjeta->findChild<QQuickItem *>(QStringLiteral("logoCanal"));
        QVERIFY(imagen);

        // Image.Ready or Image.Error.
        QTRY_VERIFY_WITH_TIMEOUT(imagen->property("status").toInt() == 1 || imagen->property("status").toInt() == 3,
                                 10000);
        QCOMPARE(imagen->property("status").toInt(), seMuestra ? 1 : 3);
        QCOMPARE(m_pedidos.load(), pedidos);
        if (seMuestra) {
            // Drawn in 168 x 104 (the tile less its margins): decoded to fit that.
            QCOMPARE(imagen->width(), 168.0);
            QCOMPARE(imagen->height(), 104.0);
            QCOMPARE(imagen->implicitWidth(), 168.0);
            QCOMPARE(imagen->implicitHeight(), 84.0);
        }
        // A body that does not end is cut off soon after it passes the cap
        // (8 MB, plus what Qt and the sockets hold), not read on.
        QTRY_VERIFY_WITH_TIMEOUT(m_terminado, 10000);
        QVERIFY2(m_enviados.load() < 40LL * 1024 * 1024, qPrintable(QString::number(m_enviados.load())));
        QVERIFY(imagen->property("source").toString().startsWith(u"image://remote/"));
    }
};

QTEST_MAIN(TstLogosTv)
#include "tst_logos_tv.moc"
