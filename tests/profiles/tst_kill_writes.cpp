// A writer process changes a profile, its progress, My List, language and
// playback preferences in a loop and is killed at random moments (SIGKILL;
// TerminateProcess on Windows).
// After every kill the store must open cleanly and every value must be either
// the one before the interrupted change or the one after it, keys written
// together included.

#include "datos_locales.h"
#include "identity.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QThread>

#include <cstdio>

using namespace vexto;
using namespace vexto::pruebas;

namespace {

constexpr qint64 kIdProgreso = 101;
const QStringList kIdiomas{QStringLiteral("es"), QStringLiteral("en"), QStringLiteral("pt"),
                           QStringLiteral("fr"), QStringLiteral("it"), QStringLiteral("de")};

QString nombreDe(qint64 g) { return QStringLiteral("Perfil %1").arg(g); }
QString idiomaDe(qint64 g) { return kIdiomas.at(int(g % kIdiomas.size())); }
QString audioDe(qint64 g) { return QStringLiteral("pista-%1").arg(g); }
Json tituloDe(qint64 g) { return Json{{"id", g}, {"title", "Título " + std::to_string(g)}, {"media_type", "movie"}}; }

void cargarTodo()
{
    esperar(PerfilVextoService::cargar());
    esperar(HistorialProgresoService::cargar());
    esperar(MiListaService::cargar());
    esperar(PreferenciasVextoService::cargar());
    esperar(PreferenciasReproduccionPerfilService::cargar());
}

// Writer mode: `tst_kill_writes --writer <store> <first generation>`. Prints
// "ready" once loaded, then "<g>" after every generation whose writes have
// all returned, until it is killed.
int escritor(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 4)
        return 2;
    KeyValueStore::openAt(QString::fromLocal8Bit(argv[2]));
    const qint64 primera = QByteArray(argv[3]).toLongLong();
    cargarTodo();
    if (perfilesVextoGlobal().isEmpty()) {
        const VextoProfile p = resultado(PerfilVextoService::guardar(std::nullopt, nombreDe(0), 0));
        esperar(PerfilVextoService::seleccionar(p.id));
        cargarTodo();
    }
    const QString perfil = perfilesVextoGlobal().first().id;
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    for (qint64 g = primera;; ++g) {
        esperar(PerfilVextoService::guardar(perfil, nombreDe(g), int(g % 8)));
        esperar(HistorialProgresoService::guardar(kIdProgreso, g * 1000));
        // My List gains this generation's title and loses every other one.
        if (!MiListaService::contiene(tituloDe(g)))
            esperar(MiListaService::alternar(tituloDe(g)));
        const QList<Json> lista = miListaGlobal();
        for (const Json &t : lista)
            if (t.value("id", qint64(-1)) != g)
                esperar(MiListaService::alternar(t));
        esperar(PreferenciasVextoService::guardarIdioma(idiomaDe(g)));
        esperar(PreferenciasReproduccionPerfilService::guardarAudio(kIdProgreso, audioDe(g)));
        std::printf("%lld\n", static_cast<long long>(g));
        std::fflush(stdout);
    }
}

} // namespace

class TestKillWrites : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyValueIsOldOrNewAfterEachKill()
    {
        const int kills = qEnvironmentVariableIntValue("VEXTO_KILLS") > 0 ? qEnvironmentVariableIntValue("VEXTO_KILLS") : 200;
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString ruta = dir.filePath(QStringLiteral("vexto-store.sqlite3"));

        // Generations whose values may be on disk: the last one the writer
        // finished and every one it may have started since.
        QSet<qint64> posibles;
        qint64 siguiente = 1;
        int sinGeneracion = 0;
        bool algunaTerminada = false;
        auto *rng = QRandomGenerator::global();

        for (int k = 0; k < kills; ++k) {
            QProcess escritor;
            escritor.start(QCoreApplication::applicationFilePath(),
                           {QStringLiteral("--writer"), ruta, QString::number(siguiente)});
            QVERIFY(escritor.waitForStarted(30000));
            // Windows ends the writer's lines with "\r\n".
            QByteArray salida;
            while (!salida.contains("ready\n") && !salida.contains("ready\r\n")) {
                QVERIFY2(escritor.waitForReadyRead(30000), salida.constData());
                salida += escritor.readAllStandardOutput();
            }
            // Anywhere from before the first write to a few generations in.
            QThread::usleep(rng->bounded(60000));
            escritor.kill();
            QVERIFY(escritor.waitForFinished(30000));
            QCOMPARE(escritor.exitStatus(), QProcess::CrashExit);
            salida += escritor.readAllStandardOutput();

            qint64 ultima = -1;
            const QList<QByteArray> lineas = salida.split('\n');
            for (const QByteArray &l : lineas) {
                bool ok = false;
                const qint64 g = l.trimmed().toLongLong(&ok);
                if (ok)
                    ultima = g;
            }
            if (ultima >= 0) {
                posibles = {ultima, ultima + 1};
                algunaTerminada = true;
            } else {
                ++sinGeneracion;
                posibles.insert(siguiente);
                if (k == 0)
                    posibles.insert(0); // the profile may only have been created
            }

            // The store opens cleanly with the program's own loaders.
            reiniciarServicios();
            KeyValueStore::openAt(ruta);
            QVERIFY(almacen().isOpen());
            QVERIFY2(QDir(dir.path()).entryList({QStringLiteral("*.damaged-*")}).isEmpty(), "store was damaged");
            const QString contexto = QStringLiteral("kill %1, last finished generation %2").arg(k).arg(ultima);

            // The language keys are written together, so those present agree
            // (read before loading, which writes some of them again).
            QStringList idiomas;
            const auto activo = almacen().getString(PerfilVextoService::kClavePerfilActivo);
            for (const QString &clave : {kPrefijoIdioma + idDatosPerfil(activo.value_or(QString())),
                                         QString(PreferenciasVextoService::kClaveIdiomaUltimo),
                                         QString(PreferenciasVextoService::kClaveIdiomaAplicacion)})
                if (const auto idioma = almacen().getString(clave))
                    idiomas << *idioma;
            idiomas.removeDuplicates();
            QVERIFY2(idiomas.size() <= 1, qPrintable(contexto + QStringLiteral(", languages ") + idiomas.join(u',')));

            cargarTodo();
            auto generacionValida = [&](qint64 g) { return posibles.contains(g); };

            const QList<VextoProfile> perfiles = perfilesVextoGlobal();
            if (perfiles.isEmpty()) {
                // Killed before the first profile was written.
                QVERIFY2(k == 0 && ultima < 0, qPrintable(contexto));
                continue;
            }
            QCOMPARE(perfiles.size(), 1);
            QCOMPARE(perfilActivoId(), std::optional<QString>(perfiles.first().id));
            const qint64 gNombre = perfiles.first().nombre.mid(7).toLongLong();
            QVERIFY2(generacionValida(gNombre) && perfiles.first().nombre == nombreDe(gNombre), qPrintable(contexto));
            QCOMPARE(perfiles.first().avatarIndex, int(gNombre % 8));

            const qint64 *guardada = historialProgresoGlobal().find(kIdProgreso);
            const qint64 pos = guardada ? *guardada : 0;
            QVERIFY2(pos == 0 ? !algunaTerminada : generacionValida(pos / 1000),
                     qPrintable(contexto + QStringLiteral(", position %1").arg(pos)));

            for (const Json &t : miListaGlobal())
                QVERIFY2(t.is_object() && generacionValida(t.value("id", qint64(-1))), qPrintable(contexto));


            const auto audio = PreferenciasReproduccionPerfilService::audioPara(kIdProgreso);
            if (audio)
                QVERIFY2(generacionValida(audio->mid(6).toLongLong()), qPrintable(contexto + QStringLiteral(", audio ") + *audio));

            siguiente = *std::max_element(posibles.cbegin(), posibles.cend()) + 1;
        }
        reiniciarServicios();
        KeyValueStore::openAt(dir.filePath(QStringLiteral("unused/vexto-store.sqlite3")));
        qInfo("%d kills, %d of them before a whole generation was written; last generation %lld", kills, sinGeneracion,
              static_cast<long long>(siguiente - 1));
    }
};

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--writer") == 0)
        return escritor(argc, argv);
    QCoreApplication app(argc, argv);
    TestKillWrites test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_kill_writes.moc"
