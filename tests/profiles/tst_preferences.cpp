/*
 * Checks the language, notification and playback preferences against a temporary key-value store
 * that is new for each test. A test writes raw keys or calls a save, loads the service again and
 * compares both what it holds in memory and what is left in the store. The services are static, so
 * their memory is shared between tests and several tests first put it into a known wrong state, to
 * show that the load itself produced the result. Saves go to the profile loaded last, which is why
 * a load comes before them wherever the key matters.
 */
#include "datos_locales.h"
#include "identity.h"

#include <QTest>

using namespace vexto;
using namespace vexto::pruebas;

namespace {

// Suffix of the keys used when a load is given no profile id, as the checks after a plain cargar()
// show.
const QString kInvitado = QStringLiteral("invitado");
QString claveReproduccion(const QString &d = kInvitado) { return kPrefijoPreferenciasReproduccion + d; }

// Flattens a map into one string in the order of keys(), so a single comparison covers content and
// order. Two entries give "550=español,-1399002005=en", and an empty map gives an empty string.
QString aTexto(const MapaOrdenado<QString, QString> &m)
{
    QStringList partes;
    for (const QString &k : m.keys())
        partes << k + QLatin1Char('=') + m.at(k);
    return partes.join(QLatin1Char(','));
}

} // namespace

class TestPreferences : public QObject
{
    Q_OBJECT

    std::unique_ptr<AlmacenTemporal> m_almacen;

private Q_SLOTS:
    // Qt Test runs this before each data row as well as before each plain test, so a row does not
    // see keys written by the row before it.
    void init() { m_almacen = std::make_unique<AlmacenTemporal>(); }
    // Destroys the store before the next init() runs. Without it, make_unique would build the new
    // store while the old one still existed, because the assignment releases the old one last.
    void cleanup() { m_almacen.reset(); }

    void instalacionNueva()
    {
        // Starts from Spanish so that the English found below must come from the load and not from
        // a value left in memory.
        IdiomaVexto::establecer(QStringLiteral("es"));
        esperar(PreferenciasVextoService::cargar());
        esperar(PreferenciasReproduccionPerfilService::cargar());

        QCOMPARE(PreferenciasVextoService::idioma(), QStringLiteral("en"));
        QCOMPARE(idiomaActualVexto(), QStringLiteral("en"));
        QCOMPARE(IdiomaVexto::idiomaAplicacionVextoNotifier()->codigo(), QStringLiteral("en"));
        QVERIFY(!PreferenciasVextoService::notificacionesActivas());
        QVERIFY(PreferenciasReproduccionPerfilService::siguienteEpisodioAutomatico());
        QVERIFY(!PreferenciasReproduccionPerfilService::continuarAutomaticamente());
        QVERIFY(audioPreferidoPerfilGlobal().isEmpty());
        // Loading the language also writes it: the default ends up under the guest's key and as
        // the last language used.
        QCOMPARE(leer(kPrefijoIdioma + kInvitado), QStringLiteral("en"));
        QCOMPARE(leer(PreferenciasVextoService::kClaveIdiomaUltimo), QStringLiteral("en"));
        // Loading playback preferences writes nothing. Their key appears with the first save that
        // has something to store.
        QVERIFY(!almacen().contains(claveReproduccion()));
    }

    // The first key that is present decides, in the order profile, last used, oldest. Its value is
    // then checked, and an unknown code gives English without looking at the next key.
    void idiomaAlCargar_data()
    {
        QTest::addColumn<QVariant>("delPerfil");     // null: absent
        QTest::addColumn<QVariant>("ultimo");
        QTest::addColumn<QVariant>("aplicacion");
        QTest::addColumn<QString>("esperado");

        QTest::newRow("nothing stored") << QVariant() << QVariant() << QVariant() << "en";
        QTest::newRow("only the oldest fallback") << QVariant() << QVariant() << QVariant("de") << "de";
        QTest::newRow("last used wins over the oldest") << QVariant() << QVariant("fr") << QVariant("de") << "fr";
        QTest::newRow("the profile's own wins") << QVariant("it") << QVariant("fr") << QVariant("de") << "it";
        // "ru" is present, so the stored "fr" is not consulted, and since "ru" is not supported
        // the result is "en".
        QTest::newRow("unknown code, no fallthrough") << QVariant("ru") << QVariant("fr") << QVariant() << "en";
        QTest::newRow("empty code") << QVariant("") << QVariant("fr") << QVariant() << "en";
        // Language codes are not lower-cased before the check, unlike the audio and subtitle
        // choices further down.
        QTest::newRow("codes are exact") << QVariant("FR") << QVariant() << QVariant() << "en";
        QTest::newRow("Spanish") << QVariant("es") << QVariant() << QVariant() << "es";
    }

    void idiomaAlCargar()
    {
        QFETCH(QVariant, delPerfil);
        QFETCH(QVariant, ultimo);
        QFETCH(QVariant, aplicacion);
        QFETCH(QString, esperado);
        if (delPerfil.isValid())
            escribir(kPrefijoIdioma + QStringLiteral("7"), delPerfil.toString());
        if (ultimo.isValid())
            escribir(PreferenciasVextoService::kClaveIdiomaUltimo, ultimo.toString());
        if (aplicacion.isValid())
            escribir(PreferenciasVextoService::kClaveIdiomaAplicacion, aplicacion.toString());
        // Stored before the load so the later check proves it was read. The key carries no profile
        // suffix, so the switch holds for profile 7 too.
        almacen().setBool(PreferenciasVextoService::kClaveNotificaciones, true);

        esperar(PreferenciasVextoService::cargar(QStringLiteral("7")));

        QCOMPARE(PreferenciasVextoService::idioma(), esperado);
        QCOMPARE(idiomaActualVexto(), esperado);
        QCOMPARE(PreferenciasVexto::instancia()->idioma(), esperado);
        QVERIFY(PreferenciasVextoService::notificacionesActivas());
        // Written back for the profile and as the device's last language.
        QCOMPARE(leer(kPrefijoIdioma + QStringLiteral("7")), esperado);
        // The last language is overwritten with the result, not with what was read: in the "ru"
        // row it goes from "fr" to "en".
        QCOMPARE(leer(PreferenciasVextoService::kClaveIdiomaUltimo), esperado);
        // A load reads the oldest key but leaves it as it was, absent included. The optional keeps
        // an absent key apart from an empty value.
        QCOMPARE(almacen().getString(PreferenciasVextoService::kClaveIdiomaAplicacion),
                 aplicacion.isValid() ? std::optional<QString>(aplicacion.toString()) : std::nullopt);
    }

    void elIdiomaSiguePorPerfil()
    {
        const VextoProfile ana = crearPerfil(QStringLiteral("Ana"));
        cargarComoAlArrancar();
        esperar(PreferenciasVextoService::guardarIdioma(QStringLiteral("fr")));
        QCOMPARE(idiomaActualVexto(), QStringLiteral("fr"));
        QCOMPARE(leer(kPrefijoIdioma + ana.id), QStringLiteral("fr"));
        QCOMPARE(leer(PreferenciasVextoService::kClaveIdiomaUltimo), QStringLiteral("fr"));
        // An explicit save writes this key as well, which a load does not do.
        QCOMPARE(leer(PreferenciasVextoService::kClaveIdiomaAplicacion), QStringLiteral("fr"));

        // A profile created afterwards starts in French and keeps it.
        const VextoProfile beto = crearPerfil(QStringLiteral("Beto"));
        // Beto has chosen no language yet, and both fallback keys hold "fr" at this point, so he
        // starts in French.
        esperar(PerfilVextoService::seleccionar(beto.id));
        QCOMPARE(idiomaActualVexto(), QStringLiteral("fr"));
        esperar(PerfilVextoService::seleccionar(ana.id));
        esperar(PreferenciasVextoService::guardarIdioma(QStringLiteral("de")));
        // Ana's save has made German the last language. French can still come back for Beto
        // because his first selection stored it under his own key.
        esperar(PerfilVextoService::seleccionar(beto.id));
        QCOMPARE(idiomaActualVexto(), QStringLiteral("fr"));

        // A code outside the six becomes English, shown before anything is written.
        esperar(PreferenciasVextoService::guardarIdioma(QStringLiteral("xx")));
        QCOMPARE(PreferenciasVextoService::idioma(), QStringLiteral("en"));
        // The corrected code is what gets stored, not the "xx" that was passed in.
        QCOMPARE(leer(kPrefijoIdioma + beto.id), QStringLiteral("en"));
    }

    void notificaciones()
    {
        esperar(PreferenciasVextoService::guardarNotificaciones(true));
        QVERIFY(PreferenciasVextoService::notificacionesActivas());
        QCOMPARE(almacen().getBool(PreferenciasVextoService::kClaveNotificaciones), std::optional<bool>(true));
        // Resets the service between the save and the load, so the last check depends on the
        // stored value and not on what the save left in memory.
        PreferenciasVextoService::reiniciarParaPruebas();
        esperar(PreferenciasVextoService::cargar());
        QVERIFY(PreferenciasVextoService::notificacionesActivas());
    }

    void reproduccionGuardada_data()
    {
        QTest::addColumn<QString>("guardado");
        QTest::addColumn<QString>("audio");
        QTest::addColumn<QString>("subtitulos");
        QTest::addColumn<bool>("siguiente");
        QTest::addColumn<bool>("continuar");

        // Ids are JSON object keys and so arrive as text, negative ones too. The expected string
        // keeps the order of the document, not a numeric order.
        QTest::newRow("complete") << QStringLiteral(R"({"audio":{"550":"español","-1399002005":"en"},"subtitulos":{"550":"off"},)"
                                                    R"("siguiente_episodio_automatico":false,"continuar_automaticamente":true})")
                                  << "550=español,-1399002005=en" << "550=off" << false << true;
        // The text "false" and the number 1 are not booleans, so each switch takes its default:
        // next episode on, continue off.
        QTest::newRow("switch as text keeps the default")
            << QStringLiteral(R"({"siguiente_episodio_automatico":"false","continuar_automaticamente":1})") << ""
            << "" << true << false;
        // Inside a map, 3 becomes "3" and null becomes the text "null". A list where a map is
        // expected gives an empty map.
        QTest::newRow("values become text") << QStringLiteral(R"({"audio":{"550":3,"13":null},"subtitulos":[1]})")
                                            << "550=3,13=null" << "" << true << false;
        // The outer brace is not closed, so the whole text is rejected and the readable audio part
        // is not kept either.
        QTest::newRow("not JSON") << QStringLiteral(R"({"audio":{"550":"es"})") << "" << "" << true << false;
        QTest::newRow("an array") << QStringLiteral(R"([{"audio":{"550":"es"}}])") << "" << "" << true << false;
        QTest::newRow("empty") << QString() << "" << "" << true << false;
    }

    void reproduccionGuardada()
    {
        QFETCH(QString, guardado);
        QFETCH(QString, audio);
        QFETCH(QString, subtitulos);
        QFETCH(bool, siguiente);
        QFETCH(bool, continuar);
        // Left-overs of the previous profile must not survive the load.
        esperar(PreferenciasReproduccionPerfilService::cargar(QStringLiteral("otro")));
        esperar(PreferenciasReproduccionPerfilService::guardarAudio(1, QStringLiteral("x")));
        // The arguments are continue first, next episode second. Both are set to the opposite of
        // their defaults, so a row expecting defaults fails if the load leaves them alone.
        esperar(PreferenciasReproduccionPerfilService::guardarAjustesGenerales(true, false));
        escribir(claveReproduccion(QStringLiteral("5")), guardado);

        esperar(PreferenciasReproduccionPerfilService::cargar(QStringLiteral("5")));

        QCOMPARE(aTexto(audioPreferidoPerfilGlobal()), audio);
        QCOMPARE(aTexto(subtituloPreferidoPerfilGlobal()), subtitulos);
        QCOMPARE(PreferenciasReproduccionPerfilService::siguienteEpisodioAutomatico(), siguiente);
        QCOMPARE(PreferenciasReproduccionPerfilService::continuarAutomaticamente(), continuar);
        // The loaded id changes even when the stored text was unusable, so later saves go to
        // profile 5 and not to "otro".
        QCOMPARE(PreferenciasReproduccionPerfilService::idDatosActual(), std::optional<QString>(QStringLiteral("5")));
    }

    void recordarEleccion_data()
    {
        QTest::addColumn<QString>("eleccion");
        QTest::addColumn<QString>("guardada");   // "" when nothing is stored

        QTest::newRow("trimmed and lower-cased") << QStringLiteral("  Español \t") << "español";
        QTest::newRow("upper-case code") << QStringLiteral("ENG") << "eng";
        QTest::newRow("empty") << QString() << "";
        QTest::newRow("blank") << QStringLiteral("   ") << "";
    }

    void recordarEleccion()
    {
        QFETCH(QString, eleccion);
        QFETCH(QString, guardada);
        esperar(PreferenciasReproduccionPerfilService::cargar());

        esperar(PreferenciasReproduccionPerfilService::guardarAudio(550, eleccion));
        esperar(PreferenciasReproduccionPerfilService::guardarSubtitulo(-1399002005, eleccion));

        // A blank choice is dropped before storage, so not even a document with defaults is
        // written. The return ends this row alone.
        if (guardada.isEmpty()) {
            QCOMPARE(PreferenciasReproduccionPerfilService::audioPara(550), std::nullopt);
            QVERIFY(!almacen().contains(claveReproduccion()));
            return;
        }
        QCOMPARE(PreferenciasReproduccionPerfilService::audioPara(550), std::optional<QString>(guardada));
        QCOMPARE(PreferenciasReproduccionPerfilService::subtituloPara(-1399002005), std::optional<QString>(guardada));
        // Audio and subtitle choices live in separate maps: the id saved for subtitles has no
        // audio entry.
        QCOMPARE(PreferenciasReproduccionPerfilService::audioPara(-1399002005), std::nullopt);
        // Compares the exact text, which fixes the key order, the lack of spaces and the writing
        // of both switches at their defaults. One arg() call replaces both "%1" places, giving for
        // example "eng" twice.
        QCOMPARE(leer(claveReproduccion()),
                 QStringLiteral(R"({"audio":{"550":"%1"},"subtitulos":{"-1399002005":"%1"},)"
                                R"("siguiente_episodio_automatico":true,"continuar_automaticamente":false})")
                     .arg(guardada));
    }

    void ajustesGenerales()
    {
        esperar(PreferenciasReproduccionPerfilService::cargar());
        esperar(PreferenciasReproduccionPerfilService::guardarAjustesGenerales(true));
        QVERIFY(PreferenciasReproduccionPerfilService::continuarAutomaticamente());
        QVERIFY(PreferenciasReproduccionPerfilService::siguienteEpisodioAutomatico());
        // An empty optional leaves its switch alone, so continue stays on while next episode is
        // turned off.
        esperar(PreferenciasReproduccionPerfilService::guardarAjustesGenerales(std::nullopt, false));
        QVERIFY(PreferenciasReproduccionPerfilService::continuarAutomaticamente());
        QCOMPARE(leer(claveReproduccion()),
                 QStringLiteral(R"({"audio":{},"subtitulos":{},"siguiente_episodio_automatico":false,"continuar_automaticamente":true})"));

        esperar(PreferenciasReproduccionPerfilService::eliminarDatosPerfil(QString()));   // blank id: the guest
        QVERIFY(!almacen().contains(claveReproduccion()));
    }
};

QTEST_GUILESS_MAIN(TestPreferences)
#include "tst_preferences.moc"
