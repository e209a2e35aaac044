// The guide store in virtual time: guides downloaded from a loopback server,
// kept on disk user-only, reused for twelve hours and while the addresses and
// the language stay the same, read again when they change, kept when the
// network fails, downloads held to http(s) and to their size limit, and a
// guide in an encoding that cannot be read named in the log.
#include "almacen_guias.h"
#include "bytes_prueba.h"
#include "clock.h"
#include "log.h"
#include "loopback_server.h"
#include "servicio_falso.h"
#include "settings.h"
#include "tareas.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <zlib.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <memory>

using namespace vexto;
using vexto::test::gzip;
using vexto::test::LoopbackServer;

namespace {

QByteArray leerFixture(const QString &nombre) { return test::fixture(QStringLiteral("xmltv/") + nombre); }


// User-only is a POSIX mode here. On Windows the cache is in the user's
// AppData, whose ACL lets only that user in, and stat() only reports the
// read-only attribute: there is no mode to check.
#ifdef Q_OS_WIN
constexpr bool kModosPosix = false;
#else
constexpr bool kModosPosix = true;
#endif

int modo(const QString &ruta)
{
    struct stat st{};
    return ::stat(QFile::encodeName(ruta).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

QStringList g_lineas;
void capturar(const QString &l) { g_lineas << l; }

constexpr qint64 kMinuto = 60'000;
constexpr qint64 kHora = 60 * kMinuto;

} // namespace

class TstGuiaAlmacen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void guardaYVence();
    void cambioDeDireccionesOIdioma();
    void sinRedSirveLoGuardado();
    void archivoDanado();
    void descargas();
    void sesionSoloAlServicio();
    void unaCargaNuevaCancelaLaAnterior();
    void vaciar();
    void codificacionIlegible();

private:
    QString direccion(const char *ruta) const { return m_server.url(QString::fromLatin1(ruta)).toString(); }
    GuiaProgramasPtr cargar(AlmacenGuias &a, const QStringList &d, const QString &idioma = QStringLiteral("en"))
    {
        return pruebas::resultado(a.cargar(d, idioma));
    }

    // On 127.0.0.3, not one of the service's hosts: no session goes there.
    LoopbackServer m_server;
    std::atomic<int> m_pedidos = 0;
    std::atomic<bool> m_fallar = false;
    std::atomic<bool> m_conAutorizacion = false;
    QByteArray m_uk, m_fr, m_frGz, m_ilegible;
    std::unique_ptr<VirtualClock> m_reloj;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TstGuiaAlmacen::initTestCase()
{
    m_uk = leerFixture(QStringLiteral("iptv-org_2021-03_tvguide.co.uk.xml"));
    m_fr = leerFixture(QStringLiteral("iptv-org_2021-03_programme-tv.net.xml"));
    m_frGz = gzip(m_fr);
    const auto servir = [this](const QByteArray *cuerpo, const char *tipo) {
        return [this, cuerpo, tipo](const httplib::Request &req, httplib::Response &res) {
            ++m_pedidos;
            if (req.has_header("Authorization"))
                m_conAutorizacion = true;
            if (m_fallar) {
                res.status = 503;
                return;
            }
            res.set_content(cuerpo->constData(), size_t(cuerpo->size()), tipo);
        };
    };
    m_server.http().Get("/uk.xml", servir(&m_uk, "application/xml"));
    // Served as a file, not as Content-Encoding: the reader tells it by its bytes.
    m_server.http().Get("/fr", servir(&m_frGz, "application/octet-stream"));
    m_server.http().Get("/fr.xml", servir(&m_fr, "text/xml"));
    m_ilegible = "<?xml version=\"1.0\" encoding=\"x-vexto-ninguna\"?>\n<tv><channel id=\"c\"><display-name>C"
                 "</display-name></channel></tv>\n";
    m_server.http().Get("/ilegible.xml", servir(&m_ilegible, "text/xml"));
    QVERIFY(m_server.start("127.0.0.3"));
}

void TstGuiaAlmacen::init()
{
    m_reloj = std::make_unique<VirtualClock>(1'615'629'600'000); // 2021-03-13 10:00 UTC
    Clock::setInstance(m_reloj.get());
    m_dir = std::make_unique<QTemporaryDir>();
    m_pedidos = 0;
    m_fallar = false;
    m_conAutorizacion = false;
}

void TstGuiaAlmacen::cleanup()
{
    log::setSink(nullptr);
    Clock::setInstance(nullptr);
    m_reloj.reset();
}

void TstGuiaAlmacen::guardaYVence()
{
    const QString carpeta = m_dir->path() + QStringLiteral("/guias");
    const QStringList direcciones{direccion("/uk.xml"), direccion("/fr")};
    AlmacenGuias a(carpeta);
    QSignalSpy cambios(&a, &AlmacenGuias::guiaCambiada);
    const GuiaProgramasPtr g = cargar(a, direcciones);
    QVERIFY(g);
    QCOMPARE(m_pedidos.load(), 2);
    QCOMPARE(cambios.count(), 1);
    QVERIFY(!m_conAutorizacion);
    QVERIFY(g->buscarCanal("BBCTwoWales.uk", {}) >= 0);
    QVERIFY(g->buscarCanal("13emeRue.fr", {}) >= 0);
    QCOMPARE(a.guia(), g);

    // On disk, user-only, and no download left behind.
    if (kModosPosix) {
        QCOMPARE(modo(a.rutaArchivo()), 0600);
        QCOMPARE(modo(carpeta), 0700);
    }
    QCOMPARE(QDir(carpeta).entryList(QDir::Files), QStringList{QStringLiteral("guia.bin")});

    // From memory, then from disk for another store (a restart).
    QCOMPARE(cargar(a, direcciones), g);
    {
        AlmacenGuias b(carpeta);
        const GuiaProgramasPtr otra = cargar(b, direcciones);
        QVERIFY(otra && otra->igualA(*g));
    }
    QCOMPARE(m_pedidos.load(), 2);

    m_reloj->advance(12 * kHora - kMinuto);
    {
        AlmacenGuias b(carpeta);
        QVERIFY(cargar(b, direcciones));
    }
    QCOMPARE(cargar(a, direcciones), g);
    QCOMPARE(m_pedidos.load(), 2);

    // Twelve hours on, downloaded again, by a new store and by the old one.
    m_reloj->advance(2 * kMinuto);
    {
        AlmacenGuias b(carpeta);
        QVERIFY(cargar(b, direcciones));
    }
    QCOMPARE(m_pedidos.load(), 4);
    const GuiaProgramasPtr nueva = cargar(a, direcciones);
    QVERIFY(nueva && nueva != g);
    QCOMPARE(m_pedidos.load(), 4); // b stored it a moment ago
    QCOMPARE(cambios.count(), 2);
}

void TstGuiaAlmacen::cambioDeDireccionesOIdioma()
{
    const QString carpeta = m_dir->path();
    AlmacenGuias a(carpeta);
    QVERIFY(cargar(a, {direccion("/uk.xml")}));
    QCOMPARE(m_pedidos.load(), 1);
    const GuiaProgramasPtr dos = cargar(a, {direccion("/uk.xml"), direccion("/fr.xml")});
    QCOMPARE(m_pedidos.load(), 3);
    QVERIFY(dos->buscarCanal("13emeRue.fr", {}) >= 0);
    // The language picks the texts: read again.
    QVERIFY(cargar(a, {direccion("/uk.xml"), direccion("/fr.xml")}, QStringLiteral("fr")));
    QCOMPARE(m_pedidos.load(), 5);
    // Back to the first addresses: the disk holds only the last guide.
    AlmacenGuias b(carpeta);
    QVERIFY(cargar(b, {direccion("/uk.xml")}));
    QCOMPARE(m_pedidos.load(), 6);
}

void TstGuiaAlmacen::sinRedSirveLoGuardado()
{
    const QString carpeta = m_dir->path();
    const QStringList direcciones{direccion("/uk.xml")};
    {
        AlmacenGuias a(carpeta);
        m_fallar = true;
        QVERIFY(!cargar(a, direcciones)); // nothing stored yet
        QVERIFY(!a.guia());
        m_fallar = false;
        QVERIFY(cargar(a, direcciones));
    }
    m_reloj->advance(30 * kHora);
    m_fallar = true;
    AlmacenGuias b(carpeta);
    const int antes = m_pedidos.load();
    const GuiaProgramasPtr vieja = cargar(b, direcciones);
    QCOMPARE(m_pedidos.load(), antes + 1);
    QVERIFY(vieja);
    QVERIFY(vieja->buscarCanal("BBCTwoWales.uk", {}) >= 0);
    // Still old: the next call tries the network again.
    QVERIFY(cargar(b, direcciones));
    QCOMPARE(m_pedidos.load(), antes + 2);
    // Another guide's addresses do not get it.
    QVERIFY(!cargar(b, {direccion("/fr.xml")}));
}

void TstGuiaAlmacen::archivoDanado()
{
    const QString carpeta = m_dir->path();
    const QStringList direcciones{direccion("/fr")};
    AlmacenGuias a(carpeta);
    QVERIFY(cargar(a, direcciones));
    QFile f(a.rutaArchivo());
    QVERIFY(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 1);
    f.seek(0);
    f.write(bytes);
    f.close();
    AlmacenGuias b(carpeta);
    const GuiaProgramasPtr g = cargar(b, direcciones);
    QVERIFY(g && g->buscarCanal("13emeRue.fr", {}) >= 0);
    QCOMPARE(m_pedidos.load(), 2);
}

void TstGuiaAlmacen::descargas()
{
    QBuffer destino;
    destino.open(QIODevice::WriteOnly);
    QVERIFY(pruebas::resultado(AlmacenGuias::descargar(QUrl(direccion("/fr")), &destino)));
    QCOMPARE(destino.data(), m_frGz);

    QBuffer corto;
    corto.open(QIODevice::WriteOnly);
    QVERIFY(!pruebas::resultado(AlmacenGuias::descargar(QUrl(direccion("/uk.xml")), &corto, 1000)));

    const int antes = m_pedidos.load();
    for (const char *mala : {"ftp://127.0.0.3/uk.xml", "file:///etc/hostname", "uk.xml", "https://"}) {
        QBuffer d;
        d.open(QIODevice::WriteOnly);
        QVERIFY2(!pruebas::resultado(AlmacenGuias::descargar(QUrl(QString::fromLatin1(mala)), &d)), mala);
        QVERIFY(d.data().isEmpty());
    }
    QCOMPARE(m_pedidos.load(), antes);

    m_fallar = true;
    QBuffer error;
    error.open(QIODevice::WriteOnly);
    QVERIFY(!pruebas::resultado(AlmacenGuias::descargar(QUrl(direccion("/uk.xml")), &error)));
    QVERIFY(error.data().isEmpty());

    // The service's own address without a session: nothing is asked.
    m_fallar = false;
    const QString hostPrevio = Settings::current().streamHost;
    Settings::current().streamHost = QStringLiteral("127.0.0.3");
    const int previos = m_pedidos.load();
    QBuffer servicio;
    servicio.open(QIODevice::WriteOnly);
    QVERIFY(!pruebas::resultado(AlmacenGuias::descargar(QUrl(direccion("/uk.xml")), &servicio)));
    Settings::current().streamHost = hostPrevio;
    QCOMPARE(m_pedidos.load(), previos);
}

void TstGuiaAlmacen::sesionSoloAlServicio()
{
    pruebas::ServicioFalso servicio;
    QVERIFY(servicio.start());
    pruebas::EntornoFuentes entorno(servicio);
    pruebas::iniciarSesion();
    const pruebas::Respuesta guia{200, m_uk.toStdString(), "application/xml"};
    servicio.servir("/epg/guia.xml", guia);
    const auto bajar = [](const QString &d) {
        QBuffer b;
        b.open(QIODevice::WriteOnly);
        return pruebas::resultado(AlmacenGuias::descargar(QUrl(d), &b)) && b.data().size() > 1000;
    };
    // The stream host is the service's: the session goes there.
    QVERIFY(bajar(servicio.stream(QStringLiteral("/epg/guia.xml"))));
    QCOMPARE(servicio.cabecera("/epg/guia.xml", "Authorization"), std::string("Bearer ") + pruebas::ServicioFalso::kToken);
    // Not to a guide elsewhere on the website host, nor to another host.
    servicio.reiniciar();
    servicio.servir("/epg/guia.xml", guia);
    QVERIFY(bajar(servicio.web(QStringLiteral("/epg/guia.xml"))));
    QCOMPARE(servicio.cabecera("/epg/guia.xml", "Authorization"), std::string("<ausente>"));
    QCOMPARE(servicio.cabecera("/epg/guia.xml", "X-Vexto-Device-ID"), std::string("<ausente>"));
    QVERIFY(bajar(direccion("/uk.xml")));
    QVERIFY(!m_conAutorizacion);
}

void TstGuiaAlmacen::unaCargaNuevaCancelaLaAnterior()
{
    AlmacenGuias a(m_dir->path());
    bool terminada = false;
    GuiaProgramasPtr primera = std::make_shared<GuiaProgramas>();
    auto tarea = [](AlmacenGuias &a, QStringList d, GuiaProgramasPtr &out, bool &fin) -> QCoro::Task<> {
        out = co_await a.cargar(d, QStringLiteral("en"));
        fin = true;
    }(a, {direccion("/uk.xml")}, primera, terminada);
    const GuiaProgramasPtr segunda = cargar(a, {direccion("/fr.xml")});
    QVERIFY(QTest::qWaitFor([&] { return terminada; }, 5000));
    QVERIFY(!primera);
    QVERIFY(segunda && segunda->buscarCanal("13emeRue.fr", {}) >= 0);
    QCOMPARE(a.guia(), segunda);
}

void TstGuiaAlmacen::vaciar()
{
    AlmacenGuias a(m_dir->path());
    QVERIFY(cargar(a, {direccion("/fr.xml")}));
    QSignalSpy cambios(&a, &AlmacenGuias::guiaCambiada);
    a.vaciar();
    QCOMPARE(cambios.count(), 1);
    QVERIFY(!a.guia());
    QVERIFY(!QFile::exists(a.rutaArchivo()));
    QVERIFY(cargar(a, {direccion("/fr.xml")}));
    QCOMPARE(m_pedidos.load(), 2);
}

// A guide in an encoding libxml2 has no converter for, on any system: no
// crash, the others are kept, and the log names the encoding.
void TstGuiaAlmacen::codificacionIlegible()
{
    g_lineas.clear();
    log::setSink(capturar);
    const auto lineasCon = [](const QString &texto) {
        return int(std::count_if(g_lineas.begin(), g_lineas.end(), [&](const QString &l) { return l.contains(texto); }));
    };
    const QString linea = QStringLiteral("[VEXTO EPG] A guide declares the encoding \"x-vexto-ninguna\"");
    AlmacenGuias a(m_dir->path());
    QVERIFY(!cargar(a, {direccion("/ilegible.xml")}));
    QCOMPARE(lineasCon(linea), 1);
    const GuiaProgramasPtr g = cargar(a, {direccion("/ilegible.xml"), direccion("/fr")});
    QVERIFY(g && g->buscarCanal("13emeRue.fr", {}) >= 0);
    QCOMPARE(g->buscarCanal("c", {}), -1);
    QCOMPARE(lineasCon(linea), 2);
}

QTEST_GUILESS_MAIN(TstGuiaAlmacen)
#include "tst_guia_almacen.moc"
