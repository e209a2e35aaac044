// The source service against the service double, as the running program
// meets it: sign in, add the account's addon, ask for a movie's and an
// episode's streams, download the live-TV playlists, prefetch a movie.

#include "auth_service.h"
#include "demo_server.h"
#include "language.h"
#include "prefetch.h"
#include "secrets.h"
#include "service_backend.h"
#include "catalogue.h"
#include "service_sources.h"
#include "settings.h"
#include "source_service.h"
#include "store.h"
#include "tareas.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace vexto;
using namespace vexto::pruebas;

// Runs the sign-in, source and prefetch services end to end against a local server double, with
// settings, store and secrets all redirected away from the user's own. Qt Test calls initTestCase
// first, then the test slots in the order they are declared, and cleanupTestCase last. That order
// matters, because the slots share one session and one stored source: the first test slot saves
// the addon, the prefetch runs with it in place, and the sign-out comes last since it ends the
// session.
class SourcesWithDoubleTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<demo::DemoServer> m_server =
        std::make_unique<demo::DemoServer>(demo::Options{.freePorts = true, .makeMedia = false});
    // Deleted with its contents when the test object is destroyed, which is after cleanupTestCase,
    // so the store and the secrets file have a home for the whole run.
    QTemporaryDir m_dir;

    QString direccion(const std::string &d) const { return QString::fromStdString(d); }

private Q_SLOTS:
    void initTestCase()
    {
        // Every address set below is read from the running server. A failure here makes Qt Test
        // skip the test slots.
        QVERIFY2(m_server->start(), m_server->errorString().c_str());
        // Both stores are redirected before the sign-in, so whatever it saves lands in the
        // temporary directory.
        KeyValueStore::openAt(m_dir.filePath(QStringLiteral("vexto-store.sqlite3")));
        SecretStore::useFileBackendAt(m_dir.path());
        Settings::current().webOrigin = QString::fromStdString(m_server->webOrigin());
        Settings::current().webHostWww = QStringLiteral("www.127.0.0.1");
        Settings::current().streamHost = QString::fromStdString(m_server->streamHost());
        Settings::current().tmdbApiBase = QString::fromStdString(m_server->tmdbApiBase());
        IdiomaVexto::establecer(QStringLiteral("es"));
        VextoSourceService::install();

        const QVariantMap sesion = resultado(VextoAuthService::iniciarSesion(QString::fromLatin1(demo::kDemoEmail),
                                                                             QString::fromLatin1(demo::kDemoPassword)));
        QVERIFY(sesion.value(QStringLiteral("autenticado")).toBool());
    }

    void cleanupTestCase()
    {
        // The services are unhooked while the server still exists; the process-wide settings go
        // back last.
        VextoSourceService::disconnect();
        VextoAuthService::desconectarFuentes() = {};
        m_server.reset();
        SecretStore::useAutomaticBackend();
        Settings::reset();
    }

    void addonOnTheWebHost()
    {
        const demo::SourceAddresses d = demo::sourceAddresses(*m_server);
        const VextoUserSource s = resultado(VextoSourceService::validateSource({}, {}, direccion(d.addon), true));
        QVERIFY(s.supportsMoviesAndSeries());
        // The manifest's playlist list, repeats and non-addresses dropped.
        QCOMPARE(s.tvUrls, (QStringList{direccion(d.mainPlaylist), direccion(d.extraPlaylist),
                                        direccion(d.worldPlaylist)}));
        // getStreams and downloadTvPlaylists take no source argument, so they depend on this save
        // having finished.
        esperar(VextoSourceService::saveSource(s));

        // A movie: the best of the ranked streams plays from the stream host.
        const Json streams = resultado(VextoSourceService::getStreams(QStringLiteral("movie"), QStringLiteral("tt9900101")));
        const auto fuentes = extraerFuentesStreaming(streams, {QStringLiteral("El Faro de Cristal"),
                                                               QStringLiteral("The Glass Lighthouse")});
        // The lower bound also guards the indexing below: QVERIFY leaves the slot when it fails.
        QVERIFY(fuentes.size() >= 4 && fuentes.size() <= maxFuentesStreaming);
        QVERIFY(fuentes[0].url.startsWith(QString::fromStdString(m_server->mediaBase()) + QStringLiteral("feature.mp4")));
        for (const FuenteVideo &f : fuentes)
            QVERIFY2(!f.esCam, qPrintable(f.url));

        // An episode asked by "imdb:season:episode".
        const auto &serie = demo::series().front();
        // Season 1, episode 2: an imdbId of "tt5" gives "tt5:1:2". The same 1 and 2 go into
        // OpcionesFuentes below, so change them together.
        const QString id = QStringLiteral("%1:1:2").arg(QString::fromStdString(serie.imdbId));
        const Json episodio = resultado(VextoSourceService::getStreams(QStringLiteral("series"), id));
        const auto deEpisodio = extraerFuentesStreaming(episodio, {QString::fromStdString(serie.originalName)},
                                                        OpcionesFuentes{1, 2, true});
        QVERIFY(!deEpisodio.isEmpty());
        QVERIFY(deEpisodio[0].url.contains(QStringLiteral("episode.mp4")));

        // Live TV: the M3U, the Base64 playlist and the one with a byte-order
        // mark, all as M3U text.
        const QStringList listas = resultado(VextoSourceService::downloadTvPlaylists());
        // One text for each of the three tvUrls checked above.
        QCOMPARE(listas.size(), 3);
        // trimmed() does not strip U+FEFF, which Qt does not count as a space, hence the second
        // alternative.
        for (const QString &l : listas)
            QVERIFY(l.trimmed().startsWith(QStringLiteral("#EXTM3U")) || l.startsWith(QStringLiteral("\uFEFF#EXTM3U")));
    }

    void prefetchAgainstTheDouble()
    {
        // Only the catalogue id and title are given, so the IMDb id compared below has to be found
        // by the call itself.
        const Json pelicula{{"id", 101}, {"title", "El Faro de Cristal"}};
        const FuentesPreparadas r = resultado(FuentesPeliculasVexto::prepararFuentesPelicula(pelicula));
        QCOMPARE(r.imdbId, QStringLiteral("tt9900101"));
        QVERIFY(!r.fuentes.isEmpty());

        // The catalogue's movie without an IMDb id.
        try {
            resultado(FuentesPeliculasVexto::prepararFuentesPelicula(Json{{"id", 110}}));
            QFAIL("a movie without an IMDb id has no streams");
        } catch (const std::runtime_error &e) {
            // The exception text is compared whole, as a short code and not as a message to show.
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("imdb"));
        }
    }

    void signingOutForgetsTheSource()
    {
        esperar(VextoAuthService::cerrarSesion());
        // Turns each expected outcome into a string, so a failed comparison prints what happened
        // instead: "streams" if the request still worked, "sin fuentes" if no source was found.
        const auto e = [] {
            try {
                resultado(VextoSourceService::getStreams(QStringLiteral("movie"), QStringLiteral("tt9900101")));
            } catch (const VextoNoSourcesException &) {
                return QStringLiteral("sin fuentes");
            } catch (const VextoContentException &e) {
                return e.code();
            }
            return QStringLiteral("streams");
        }();
        // The account id stays after sign-out, so its stored source is found,
        // but its requests need the session.
        QCOMPARE(e, QStringLiteral("vexto_missing_token"));
    }
};

// Needs no display: this main creates a QCoreApplication.
QTEST_GUILESS_MAIN(SourcesWithDoubleTest)
#include "tst_sources_with_double.moc"
