// vexto-player: the movie player alone, for developers and demos.
//
//   vexto-player [--start SECONDS] [--label TEXT] [--id N] [--imdb ID]
//                [--series SEASON,EPISODE] URL [URL...]
//
// --series takes one value, the season and the episode as whole numbers
// joined by a comma: --series 1,5 plays season 1, episode 5.
//
// Plays the addresses in order of preference exactly as the program would
// (two at most, within the same time budget), with the active profile's
// progress and audio/subtitle choices; without --start it resumes where the
// content id was left. Closing the player ends the tool.
#include "app_identity.h"
#include "history.h"
#include "log.h"
#include "media_engine.h"
#include "preferences.h"
#include "profiles.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <QCoroTask>

#include <QRegularExpression>

#include <clocale>
#include <cstdio>
#include <optional>
#include <utility>

// Statically linked QML modules need this reference, or the linker may drop their registration
// code and the imports fail at load. The macro declares symbols, so it stays outside every
// namespace.
Q_IMPORT_QML_PLUGIN(Vexto_CorePlugin)
Q_IMPORT_QML_PLUGIN(Vexto_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Vexto_ProfilesPlugin)
Q_IMPORT_QML_PLUGIN(Vexto_SourcesPlugin)
Q_IMPORT_QML_PLUGIN(Vexto_PlaybackPlugin)

namespace {

// The stack view is stored as the root navigator before the page is pushed, so the page finds it
// already set when it is created. The page takes its arguments from the context property
// parametros, which main() must set before loading this text. Quitting goes through Qt.callLater,
// so the handler of cerrado returns to the event loop before the program ends.
const char *kVentana = R"qml(
import QtQuick
import QtQuick.Controls
import Vexto.Shell

ApplicationWindow {
    id: ventana
    width: 1280
    height: 720
    visible: true
    color: "black"
    title: "vexto-player"
    StackView {
        id: pila
        anchors.fill: parent
        Component.onCompleted: {
            Navegacion.vextoRootNavigatorKey = pila
            const pagina = pila.push("qrc:/qt/qml/Vexto/Playback/ReproductorProScreen.qml", parametros)
            pagina.cerrado.connect(function(siguiente) { Qt.callLater(Qt.quit) })
        }
    }
}
)qml";

// "SEASON,EPISODE": two whole numbers and nothing else.
std::optional<std::pair<int, int>> leerTemporadaEpisodio(const QString &valor)
{
    // Both ends are anchored and each number has at most four digits, so toInt() cannot overflow.
    // "1,5" gives {1, 5} and "01,05" gives the same pair; "1, 5", "1" and "12345,1" give nullopt.
    // Zero is accepted.
    static const QRegularExpression forma(QStringLiteral("^(\\d{1,4}),(\\d{1,4})$"));
    const QRegularExpressionMatch m = forma.match(valor.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    return std::pair{m.captured(1).toInt(), m.captured(2).toInt()};
}

// Blocks until the task ends by running a nested event loop, so the application object must
// already exist. The task's result and anything it throws are dropped: a failed load does not stop
// the player from opening.
template <typename T>
void esperar(QCoro::Task<T> tarea)
{
    try {
        QCoro::waitFor(std::move(tarea));
    } catch (...) {
    }
}

} // namespace

int main(int argc, char *argv[])
{
    // The graphics API is fixed once the first window sets up its scene graph, so it is chosen
    // before anything else.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    // The program's own names, so the tool resumes from the program's data.
    vexto::setApplicationIdentity();
    QGuiApplication app(argc, argv);
    // On Unix the QGuiApplication constructor adopts the user's locale, so this has to follow it.
    // Under a decimal-comma locale, C functions such as strtod would read "1.5" as 1.
    std::setlocale(LC_NUMERIC, "C");

    QCommandLineParser opciones;
    opciones.setApplicationDescription(QStringLiteral("Plays stream addresses in the Vexto Dazir player."));
    opciones.addHelpOption();
    const QCommandLineOption inicio(QStringLiteral("start"), QStringLiteral("Resume position in seconds (default: where this id was left)."), QStringLiteral("seconds"));
    const QCommandLineOption titulo(QStringLiteral("label"), QStringLiteral("Title shown."), QStringLiteral("text"), QStringLiteral("Vexto Dazir"));
    const QCommandLineOption id(QStringLiteral("id"), QStringLiteral("Content id for progress."), QStringLiteral("n"), QStringLiteral("0"));
    const QCommandLineOption imdb(QStringLiteral("imdb"), QStringLiteral("IMDb id for subtitles."), QStringLiteral("id"));
    const QCommandLineOption serie(QStringLiteral("series"),
                                   QStringLiteral("Play as an episode: season and episode as whole numbers "
                                                  "joined by a comma (1,5 is season 1, episode 5)."),
                                   QStringLiteral("SEASON,EPISODE"));
    opciones.addOptions({inicio, titulo, id, imdb, serie});
    opciones.addPositionalArgument(QStringLiteral("urls"), QStringLiteral("Stream addresses, best first."));
    // Ends the program by itself on --help or an unknown option; the code below sees only a parsed
    // command line.
    opciones.process(app);
    // showHelp() exits with 2 and does not return, so from here on there is at least one address.
    if (opciones.positionalArguments().isEmpty())
        opciones.showHelp(2);
    std::optional<std::pair<int, int>> temporadaEpisodio;
    if (opciones.isSet(serie)) {
        temporadaEpisodio = leerTemporadaEpisodio(opciones.value(serie));
        // A malformed value ends the tool with the usage code 2 before the media engine or any
        // profile data is touched.
        if (!temporadaEpisodio) {
            std::fprintf(stderr,
                         "vexto-player: --series takes SEASON,EPISODE, two whole numbers joined by a comma "
                         "(for example --series 1,5), not \"%s\"\n",
                         qPrintable(opciones.value(serie)));
            return 2;
        }
    }

    QString error;
    // Failure here ends with 1, apart from the 2 used for wrong arguments.
    if (!vexto::MediaEngine::ensureInitialized(&error)) {
        std::fprintf(stderr, "vexto-player: %s\n", qPrintable(error));
        return 1;
    }
    // Each load finishes before the next one starts, and all three before the resume position is
    // looked up or the window is created.
    esperar(vexto::PerfilVextoService::cargar());
    esperar(vexto::HistorialProgresoService::cargar());
    esperar(vexto::PreferenciasReproduccionPerfilService::cargar());

    // Fractions of a second survive: "90.5" becomes 90500 ms. A missing or unreadable value
    // converts to 0, the beginning.
    qint64 inicioMs = qint64(opciones.value(inicio).toDouble() * 1000);
    // An explicit --start wins, even --start 0, which replays from the beginning. Id 0, the
    // default, skips the lookup. If the lookup throws, the position stays at 0.
    if (!opciones.isSet(inicio) && opciones.value(id).toLongLong() != 0) {
        try {
            inicioMs = QCoro::waitFor(vexto::HistorialProgresoService::obtener(opciones.value(id).toLongLong()));
        } catch (...) {
        }
    }

    QVariantList fuentes;
    // Command line order is kept, since the first address is the preferred one. Each source
    // carries an empty headers map, as the tool has no option for headers.
    for (const QString &url : opciones.positionalArguments())
        fuentes.append(QVariantMap{{QStringLiteral("url"), url}, {QStringLiteral("headers"), QVariantMap{}}});
    // The id and the position travel as double, QML's number type, which holds whole numbers
    // exactly up to 2^53.
    QVariantMap parametros{
        {QStringLiteral("fuentes"), fuentes},
        {QStringLiteral("titulo"), opciones.value(titulo)},
        {QStringLiteral("contenidoId"), opciones.value(id).toDouble()},
        {QStringLiteral("imdbId"), opciones.value(imdb)},
        {QStringLiteral("posicionInicialMs"), double(inicioMs)},
        {QStringLiteral("tipo"), opciones.isSet(serie) ? QStringLiteral("series") : QStringLiteral("movie")},
    };
    // A movie's map has no temporada or episodio key at all, rather than zeros.
    if (temporadaEpisodio) {
        parametros.insert(QStringLiteral("temporada"), temporadaEpisodio->first);
        parametros.insert(QStringLiteral("episodio"), temporadaEpisodio->second);
    }

    // The style must be set before any QML that imports Qt Quick Controls is loaded.
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    // Set before loadData(), because Component.onCompleted reads it while the window is being
    // created.
    engine.rootContext()->setContextProperty(QStringLiteral("parametros"), parametros);
    engine.loadData(QByteArray(kVentana));
    // A QML error shows up only as an empty root list. Without this check exec() would run with no
    // window to close.
    if (engine.rootObjects().isEmpty())
        return 1;
    return app.exec();
}
