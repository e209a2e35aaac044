/*
 * Checks how a profile's language, notification and playback preferences are loaded, changed and
 * written, by comparing the services' state in memory with the exact text under their store keys.
 * A test usually puts raw text in the store or saves through a service, loads a profile's data id,
 * then reads both sides. The services keep static state that outlives a test, so tests either load
 * afresh or first fill that state with values that a faulty load would leave behind. Language and
 * notifications have a key each, while the playback choices share one JSON text per data id. That
 * text is compared character by character, so member order and the leaving out of defaults count
 * as part of the stored format.
 */
#include "datos_locales.h"
#include "identity.h"

#include <QSignalSpy>
#include <QTest>

using namespace vexto;
using namespace vexto::pruebas;

namespace {

// The data id in force when a load is given no profile. It is spelled out here, so a change of the
// guest's id in the services fails these tests instead of silently leaving stored data behind.
const QString kInvitado = QStringLiteral("invitado");
// Without an argument this is the guest's key, which matches a plain cargar(); tests that load
// profile 5 must pass that id here too, or they would read another profile's text.
QString claveReproduccion(const QString &d = kInvitado) { return kPrefijoPreferenciasReproduccion + d; }

// Flattens the map in its own key order, so a comparison fails on a changed order as well as on a
// changed value. Two entries give "550=español,-1399002005=en" and an empty map gives an empty
// text.
QString aTexto(const MapaOrdenado<QString, QString> &m)
{
    QStringList partes;
    for (const QString &k : m.keys())
        partes << k + QLatin1Char('=') + m.at(k);
    return partes.join(QLatin1Char(','));
}

// Same idea for the two-level map of delays: title, subtitle and milliseconds, as in
// "550/it=-400,14/es=400". A title without subtitles adds nothing to the text.
QString aTexto(const RetrasosSubtitulos &m)
{
    QStringList partes;
    for (const QString &id : m.keys())
        for (const QString &sub : m.at(id).keys())
            partes << id + QLatin1Char('/') + sub + QLatin1Char('=') + QString::number(m.at(id).at(sub));
    return partes.join(QLatin1Char(','));
}

// The JSON an older version wrote, with nothing but the first four members.
const QString kGuardadoAntiguo = QStringLiteral(R"({"audio":{"550":"español"},"subtitulos":{"550":"en"},)"
                                                R"("siguiente_episodio_automatico":false,"continuar_automaticamente":true})");

} // namespace

// Qt Test runs init() and cleanup() around every data row as well as every plain test, so no row
// sees what another one stored.
class TestPreferences : public QObject
{
    Q_OBJECT

    std::unique_ptr<AlmacenTemporal> m_almacen;

private Q_SLOTS:
    // The previous store is already gone here, because cleanup() ran first; two temporary stores
    // never exist side by side.
    void init() { m_almacen = std::make_unique<AlmacenTemporal>(); }
    void cleanup() { m_almacen.reset(); }

    // First start with an empty store. The language load writes its result back, while the
    // playback load leaves its key absent until something is really chosen.
    void instalacionNueva()
    {
        // Spanish is set first so that the English expected below can only come from the load, not
        // from a value that happened to be there.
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
        QCOMPARE(leer(kPrefijoIdioma + kInvitado), QStringLiteral("en"));
        QCOMPARE(leer(PreferenciasVextoService::kClaveIdiomaUltimo), QStringLiteral("en"));
        // Defaults live in memory only. Writing them on load would create a guest entry for
        // someone who never chose anything.
        QVERIFY(!almacen().contains(claveReproduccion()));
    }

    // Each row fills up to three places that may hold a language: the profile's own key, the last
    // one used on the device and the oldest application-wide key. A null QVariant means the key is
    // not written at all, which differs from QVariant(""), a key that holds an empty text.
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
        // The first key present decides, even if its code is unusable: "ru" gives English and the
        // "fr" behind it is not tried. The empty code in the next row follows the same rule.
        QTest::newRow("unknown code, no fallthrough") << QVariant("ru") << QVariant("fr") << QVariant() << "en";
        QTest::newRow("empty code") << QVariant("") << QVariant("fr") << QVariant() << "en";
        // Codes are compared as they are, without folding case, so "FR" is as unknown as "ru" and
        // gives English.
        QTest::newRow("codes are exact") << QVariant("FR") << QVariant() << QVariant() << "en";
        QTest::newRow("Spanish") << QVariant("es") << QVariant() << QVariant() << "es";
    }

    // Stores the row's keys, loads data id 7 and checks that the service, the global language and
    // the QML-facing instance agree on one result.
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
        // Notifications are off by default, so storing true shows that the same load reads this
        // switch too, whatever happens to the language.
        almacen().setBool(PreferenciasVextoService::kClaveNotificaciones, true);

        esperar(PreferenciasVextoService::cargar(QStringLiteral("7")));

        QCOMPARE(PreferenciasVextoService::idioma(), esperado);
        QCOMPARE(idiomaActualVexto(), esperado);
        QCOMPARE(PreferenciasVexto::instancia()->idioma(), esperado);
        QVERIFY(PreferenciasVextoService::notificacionesActivas());
        // Written back for the profile and as the device's last language.
        QCOMPARE(leer(kPrefijoIdioma + QStringLiteral("7")), esperado);
        QCOMPARE(leer(PreferenciasVextoService::kClaveIdiomaUltimo), esperado);
        // A load only reads the oldest key. It must stay as it was found, absent included; only an
        // explicit choice of language writes it, as elIdiomaSiguePorPerfil shows.
        QCOMPARE(almacen().getString(PreferenciasVextoService::kClaveIdiomaAplicacion),
                 aplicacion.isValid() ? std::optional<QString>(aplicacion.toString()) : std::nullopt);
    }

    // Follows the language through two profiles: an explicit save belongs to the active profile,
    // and a profile without one takes the device's last language and then holds on to it.
    void elIdiomaSiguePorPerfil()
    {
        const VextoProfile ana = crearPerfil(QStringLiteral("Ana"));
        cargarComoAlArrancar();
        esperar(PreferenciasVextoService::guardarIdioma(QStringLiteral("fr")));
        QCOMPARE(idiomaActualVexto(), QStringLiteral("fr"));
        QCOMPARE(leer(kPrefijoIdioma + ana.id), QStringLiteral("fr"));
        QCOMPARE(leer(PreferenciasVextoService::kClaveIdiomaUltimo), QStringLiteral("fr"));
        // An explicit save writes all three keys, whereas a load writes the profile's and the
        // last-used key only.
        QCOMPARE(leer(PreferenciasVextoService::kClaveIdiomaAplicacion), QStringLiteral("fr"));

        // A profile created afterwards starts in French and keeps it.
        const VextoProfile beto = crearPerfil(QStringLiteral("Beto"));
        // Beto has no language key yet, so this selection falls back to the last one used, "fr",
        // and writes it under his own id. That write is what protects him from Ana's next change.
        esperar(PerfilVextoService::seleccionar(beto.id));
        QCOMPARE(idiomaActualVexto(), QStringLiteral("fr"));
        esperar(PerfilVextoService::seleccionar(ana.id));
        // This moves the last-used key to "de". Beto still gets "fr" afterwards because his own
        // key comes first; had his first load not been written back, he would now turn German.
        esperar(PreferenciasVextoService::guardarIdioma(QStringLiteral("de")));
        esperar(PerfilVextoService::seleccionar(beto.id));
        QCOMPARE(idiomaActualVexto(), QStringLiteral("fr"));

        // A code outside the six becomes English, shown before anything is written.
        esperar(PreferenciasVextoService::guardarIdioma(QStringLiteral("xx")));
        QCOMPARE(PreferenciasVextoService::idioma(), QStringLiteral("en"));
        QCOMPARE(leer(kPrefijoIdioma + beto.id), QStringLiteral("en"));
    }

    // The switch has one key with no profile id in it, so it is saved and loaded here without
    // creating a profile.
    void notificaciones()
    {
        esperar(PreferenciasVextoService::guardarNotificaciones(true));
        QVERIFY(PreferenciasVextoService::notificacionesActivas());
        QCOMPARE(almacen().getBool(PreferenciasVextoService::kClaveNotificaciones), std::optional<bool>(true));
        // Drops the value held in memory while the store stays open; otherwise the last check
        // would pass even if nothing had been written.
        PreferenciasVextoService::reiniciarParaPruebas();
        esperar(PreferenciasVextoService::cargar());
        QVERIFY(PreferenciasVextoService::notificacionesActivas());
    }

    // Raw stored texts and what must come out of them. The two maps are given in the form aTexto
    // produces, and the defaults are next episode on and automatic continuation off.
    void reproduccionGuardada_data()
    {
        QTest::addColumn<QString>("guardado");
        QTest::addColumn<QString>("audio");
        QTest::addColumn<QString>("subtitulos");
        QTest::addColumn<bool>("siguiente");
        QTest::addColumn<bool>("continuar");

        QTest::newRow("complete") << QStringLiteral(R"({"audio":{"550":"español","-1399002005":"en"},"subtitulos":{"550":"off"},)"
                                                    R"("siguiente_episodio_automatico":false,"continuar_automaticamente":true})")
                                  << "550=español,-1399002005=en" << "550=off" << false << true;
        // Only real JSON booleans count for the switches. The text "false" and the number 1 are
        // both ignored, which leaves true and false, the defaults.
        QTest::newRow("switch as text keeps the default")
            << QStringLiteral(R"({"siguiente_episodio_automatico":"false","continuar_automaticamente":1})") << ""
            << "" << true << false;
        // Inside the maps, by contrast, other values are turned into text: 3 becomes "3" and null
        // becomes "null". A member that is not an object, such as the array here, gives an empty
        // map.
        QTest::newRow("values become text") << QStringLiteral(R"({"audio":{"550":3,"13":null},"subtitulos":[1]})")
                                            << "550=3,13=null" << "" << true << false;
        // The closing brace is missing, so the text does not parse and nothing of it is used, not
        // even the entry for 550 that looks complete.
        QTest::newRow("not JSON") << QStringLiteral(R"({"audio":{"550":"es"})") << "" << "" << true << false;
        // Valid JSON, but the outermost value is an array; its first element is not searched for
        // the members.
        QTest::newRow("an array") << QStringLiteral(R"([{"audio":{"550":"es"}}])") << "" << "" << true << false;
        QTest::newRow("empty") << QString() << "" << "" << true << false;
    }

    // Loads the row's text for data id 5 after another profile has been in use, and checks every
    // part of the result.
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
        // The arguments are continuation first, then next episode, so this sets both to the
        // opposite of their defaults. A load that failed to reset them would break the rows that
        // expect defaults.
        esperar(PreferenciasReproduccionPerfilService::guardarAjustesGenerales(true, false));
        escribir(claveReproduccion(QStringLiteral("5")), guardado);

        esperar(PreferenciasReproduccionPerfilService::cargar(QStringLiteral("5")));

        QCOMPARE(aTexto(audioPreferidoPerfilGlobal()), audio);
        QCOMPARE(aTexto(subtituloPreferidoPerfilGlobal()), subtitulos);
        QCOMPARE(PreferenciasReproduccionPerfilService::siguienteEpisodioAutomatico(), siguiente);
        QCOMPARE(PreferenciasReproduccionPerfilService::continuarAutomaticamente(), continuar);
        // Even when the text could not be read, the service now works for id 5, so later saves go
        // to that profile and not to "otro".
        QCOMPARE(PreferenciasReproduccionPerfilService::idDatosActual(), std::optional<QString>(QStringLiteral("5")));
    }

    // The same choice is saved once as audio and once as subtitle, so every row checks the
    // clean-up for both.
    void recordarEleccion_data()
    {
        QTest::addColumn<QString>("eleccion");
        QTest::addColumn<QString>("guardada");   // "" when nothing is stored

        QTest::newRow("trimmed and lower-cased") << QStringLiteral("  Español \t") << "español";
        QTest::newRow("upper-case code") << QStringLiteral("ENG") << "eng";
        QTest::newRow("empty") << QString() << "";
        QTest::newRow("blank") << QStringLiteral("   ") << "";
    }

    // Saves the choice for a film id and for a negative id, then checks memory and the stored
    // text.
    void recordarEleccion()
    {
        QFETCH(QString, eleccion);
        QFETCH(QString, guardada);
        esperar(PreferenciasReproduccionPerfilService::cargar());

        esperar(PreferenciasReproduccionPerfilService::guardarAudio(550, eleccion));
        esperar(PreferenciasReproduccionPerfilService::guardarSubtitulo(-1399002005, eleccion));

        // A choice with nothing left after trimming is dropped before any write, so the key does
        // not even appear with the defaults in it.
        if (guardada.isEmpty()) {
            QCOMPARE(PreferenciasReproduccionPerfilService::audioPara(550), std::nullopt);
            QVERIFY(!almacen().contains(claveReproduccion()));
            return;
        }
        QCOMPARE(PreferenciasReproduccionPerfilService::audioPara(550), std::optional<QString>(guardada));
        QCOMPARE(PreferenciasReproduccionPerfilService::subtituloPara(-1399002005), std::optional<QString>(guardada));
        // Audio and subtitles are kept apart: the id that has only a subtitle choice has no audio
        // choice.
        QCOMPARE(PreferenciasReproduccionPerfilService::audioPara(-1399002005), std::nullopt);
        // Pins the member order, the compact form and the ids written as text. The arg() call
        // fills both %1 places with the same cleaned choice.
        QCOMPARE(leer(claveReproduccion()),
                 QStringLiteral(R"({"audio":{"550":"%1"},"subtitulos":{"-1399002005":"%1"},)"
                                R"("siguiente_episodio_automatico":true,"continuar_automaticamente":false})")
                     .arg(guardada));
    }

    // A subtitle's delay per title, the subtitle look and the decoding come
    // back after a restart (the store opened again from its file), next to
    // what was remembered before; undone, the stored text is the older form.
    void memoriaSobreviveAlReinicio()
    {
        // The signals come from this one instance, and the spies stay attached to it through the
        // restart below.
        auto &servicio = *PreferenciasReproduccionVexto::instancia();
        esperar(PreferenciasReproduccionPerfilService::cargar());
        const QString sub = QStringLiteral("https://subs.example/550/es.srt");
        esperar(PreferenciasReproduccionPerfilService::guardarAudio(550, QStringLiteral("es")));
        // The leading space has to disappear. The stored text and the lookup after the restart
        // both use the bare address, so an untrimmed key would never be found again.
        esperar(PreferenciasReproduccionPerfilService::guardarRetrasoSubtitulos(550, QStringLiteral(" ") + sub, 1200));
        esperar(PreferenciasReproduccionPerfilService::guardarRetrasoSubtitulos(550, QStringLiteral("en"), -300));
        esperar(PreferenciasReproduccionPerfilService::guardarRetrasoSubtitulos(-1399002005, QStringLiteral("en"), 250));
        QSignalSpy estilos(&servicio, &PreferenciasReproduccionVexto::estiloSubtitulosCambiado);
        QSignalSpy decodificaciones(&servicio, &PreferenciasReproduccionVexto::decodificacionHardwareCambiada);
        const SubtitleStyle grande{SubtitleStyle::Size::VeryLarge, true};
        esperar(PreferenciasReproduccionPerfilService::guardarEstiloSubtitulos(grande));
        // Saving the same look twice must send one signal, which the count below checks.
        esperar(PreferenciasReproduccionPerfilService::guardarEstiloSubtitulos(grande));
        esperar(PreferenciasReproduccionPerfilService::guardarDecodificacionHardware(HardwareDecoding::Off));
        QCOMPARE(estilos.count(), 1); // the player hears of changes only
        QCOMPARE(decodificaciones.count(), 1);
        // The newer members follow the four older ones in a fixed order, and each is present only
        // because it differs from its default. Delays are grouped by title, then by subtitle.
        QCOMPARE(leer(claveReproduccion()),
                 QStringLiteral(R"({"audio":{"550":"es"},"subtitulos":{},"siguiente_episodio_automatico":true,)"
                                R"("continuar_automaticamente":false,"retraso_subtitulos":{"550":{"%1":1200,"en":-300},)"
                                R"("-1399002005":{"en":250}},"estilo_subtitulos":{"tamano":"muy_grande","fondo":true},)"
                                R"("decodificacion_hardware":"no"})")
                     .arg(sub));

        // Opening the same file again and emptying the services are both needed: together they
        // make sure that the values below come from disk and not from memory.
        KeyValueStore::openAt(m_almacen->ruta());
        reiniciarServicios();
        // Cleared after the reset and before the load, so the count below covers the load alone.
        estilos.clear();
        esperar(PreferenciasReproduccionPerfilService::cargar());
        QCOMPARE(PreferenciasReproduccionPerfilService::retrasoSubtitulosPara(550, sub), 1200);
        QCOMPARE(PreferenciasReproduccionPerfilService::retrasoSubtitulosPara(550, QStringLiteral("en")), -300);
        QCOMPARE(PreferenciasReproduccionPerfilService::retrasoSubtitulosPara(-1399002005, QStringLiteral("en")), 250);
        // The same subtitle under another title has no delay of its own; a pair that was never
        // saved reads as 0.
        QCOMPARE(PreferenciasReproduccionPerfilService::retrasoSubtitulosPara(-1399002005, sub), 0);
        QCOMPARE(PreferenciasReproduccionPerfilService::estiloSubtitulos(), grande);
        QCOMPARE(PreferenciasReproduccionPerfilService::decodificacionHardware(), HardwareDecoding::Off);
        QCOMPARE(PreferenciasReproduccionPerfilService::audioPara(550), std::optional<QString>(QStringLiteral("es")));
        QCOMPARE(estilos.count(), 1); // the loaded profile's look reaches an open player

        // Each value goes back to its default. A zero delay removes its entry, and the last entry
        // takes the whole member with it, so the text ends up with the four older members and the
        // audio choice intact.
        esperar(PreferenciasReproduccionPerfilService::guardarRetrasoSubtitulos(550, sub, 0));
        esperar(PreferenciasReproduccionPerfilService::guardarRetrasoSubtitulos(550, QStringLiteral("en"), 0));
        esperar(PreferenciasReproduccionPerfilService::guardarRetrasoSubtitulos(-1399002005, QStringLiteral("en"), 0));
        esperar(PreferenciasReproduccionPerfilService::guardarEstiloSubtitulos({}));
        esperar(PreferenciasReproduccionPerfilService::guardarDecodificacionHardware(HardwareDecoding::Automatic));
        QCOMPARE(leer(claveReproduccion()),
                 QStringLiteral(R"({"audio":{"550":"es"},"subtitulos":{},"siguiente_episodio_automatico":true,)"
                                R"("continuar_automaticamente":false})"));
    }

    // Delays are in milliseconds, negative for earlier. Separate columns hold what is asked for,
    // what is remembered and whether the stored text has a delay member at all.
    void retrasoRecordado_data()
    {
        QTest::addColumn<QString>("subtitulo");
        QTest::addColumn<qint64>("pedido");
        QTest::addColumn<qint64>("recordado");
        QTest::addColumn<bool>("guardado"); // the stored text has the entry

        QTest::newRow("later") << "es" << qint64(1200) << qint64(1200) << true;
        QTest::newRow("earlier") << "es" << qint64(-100) << qint64(-100) << true;
        QTest::newRow("none") << "es" << qint64(0) << qint64(0) << false;
        // An hour, 3,600,000 ms, is cut to the limit of 600,000 ms and still saved. The next row
        // shows the same limit on the negative side.
        QTest::newRow("kept to ten minutes") << "es" << qint64(3'600'000) << qint64(600'000) << true;
        QTest::newRow("kept to ten minutes earlier") << "es" << qint64(-3'600'000) << qint64(-600'000) << true;
        QTest::newRow("blank subtitle") << "  " << qint64(500) << qint64(0) << false;
    }

    // Saves one delay, reads it back, then repeats the same request to see whether the store is
    // touched.
    void retrasoRecordado()
    {
        QFETCH(QString, subtitulo);
        QFETCH(qint64, pedido);
        QFETCH(qint64, recordado);
        QFETCH(bool, guardado);
        esperar(PreferenciasReproduccionPerfilService::cargar());
        esperar(PreferenciasReproduccionPerfilService::guardarRetrasoSubtitulos(550, subtitulo, pedido));
        QCOMPARE(PreferenciasReproduccionPerfilService::retrasoSubtitulosPara(550, subtitulo), recordado);
        QCOMPARE(leer(claveReproduccion()).contains(QStringLiteral("retraso_subtitulos")), guardado);

        // The same value again (a key held down) is not written again.
        escribir(claveReproduccion(), QStringLiteral("sin cambios"));
        // The marker text put in the store would be replaced by any write. For the rows beyond the
        // limit this means comparing after the cut: 3,600,000 asked for again equals the 600,000
        // remembered.
        esperar(PreferenciasReproduccionPerfilService::guardarRetrasoSubtitulos(550, subtitulo, pedido));
        QCOMPARE(leer(claveReproduccion()), QStringLiteral("sin cambios"));
    }

    // Stored text of older versions loads as it did; newer members that are
    // damaged or of the wrong kind give their defaults, entry by entry, and
    // never cost the older members.
    void memoriaGuardada_data()
    {
        QTest::addColumn<QString>("guardado");
        QTest::addColumn<QString>("audio");
        QTest::addColumn<bool>("siguiente");
        QTest::addColumn<QString>("retrasos");
        QTest::addColumn<int>("tamano");
        QTest::addColumn<bool>("fondo");
        QTest::addColumn<int>("decodificacion");

        // Enum values travel through the data columns as int and are cast back in the comparisons.
        const int normal = int(SubtitleStyle::Size::Normal);
        const int automatica = int(HardwareDecoding::Automatic);
        QTest::newRow("written by an older version") << kGuardadoAntiguo << "550=español" << false << "" << normal << false
                                                     << automatica;
        QTest::newRow("every member")
            << QStringLiteral(R"({"audio":{"550":"es"},"subtitulos":{},"siguiente_episodio_automatico":true,)"
                              R"("continuar_automaticamente":false,"retraso_subtitulos":{"550":{"en":-300}},)"
                              R"("estilo_subtitulos":{"tamano":"pequeno","fondo":true},"decodificacion_hardware":"no"})")
            << "550=es" << true << "550/en=-300" << int(SubtitleStyle::Size::Small) << true
            << int(HardwareDecoding::Off);
        // Of the entries for 550 only "it" survives: "es" is text, "en" a fraction, "fr" beyond
        // the limit, "de" zero and the last one has a blank name. Title 13 holds no object, while
        // 14 is sound. Note that a stored delay beyond the limit is dropped, whereas one asked for
        // through the service is cut to it.
        QTest::newRow("damaged entries")
            << QStringLiteral(R"({"audio":{"550":"es"},"retraso_subtitulos":{"550":{"es":"300","en":1.5,"fr":99999999,)"
                              R"("de":0,"it":-400," ":100},"13":5,"14":{"es":400}},)"
                              R"("estilo_subtitulos":{"tamano":"enorme","fondo":"si"},"decodificacion_hardware":false})")
            << "550=es" << true << "550/it=-400,14/es=400" << normal << false << automatica;
        // Each newer member has the wrong type or an unknown value. "NO" shows that the decoding
        // word is matched with its case, so it does not switch hardware decoding off.
        QTest::newRow("members of the wrong kind")
            << QStringLiteral(R"({"audio":{"550":"es"},"retraso_subtitulos":[1],"estilo_subtitulos":"grande",)"
                              R"("decodificacion_hardware":"NO"})")
            << "550=es" << true << "" << normal << false << automatica;
        // The parts of the look are read separately: a missing background gives false without
        // losing the size.
        QTest::newRow("only the size") << QStringLiteral(R"({"estilo_subtitulos":{"tamano":"grande"}})") << "" << true << ""
                                       << int(SubtitleStyle::Size::Large) << false << automatica;
    }

    void memoriaGuardada()
    {
        QFETCH(QString, guardado);
        QFETCH(QString, audio);
        QFETCH(bool, siguiente);
        QFETCH(QString, retrasos);
        QFETCH(int, tamano);
        QFETCH(bool, fondo);
        QFETCH(int, decodificacion);
        // Left-overs of the previous profile must not survive the load.
        esperar(PreferenciasReproduccionPerfilService::cargar(QStringLiteral("otro")));
        esperar(PreferenciasReproduccionPerfilService::guardarRetrasoSubtitulos(1, QStringLiteral("x"), 100));
        // Together with the lines around it, this gives the delays, the look and the decoding
        // values other than their defaults, so a row that expects defaults proves that the load
        // reset them.
        esperar(PreferenciasReproduccionPerfilService::guardarEstiloSubtitulos({SubtitleStyle::Size::VeryLarge, true}));
        esperar(PreferenciasReproduccionPerfilService::guardarDecodificacionHardware(HardwareDecoding::Off));
        escribir(claveReproduccion(QStringLiteral("5")), guardado);

        esperar(PreferenciasReproduccionPerfilService::cargar(QStringLiteral("5")));

        QCOMPARE(aTexto(audioPreferidoPerfilGlobal()), audio);
        QCOMPARE(PreferenciasReproduccionPerfilService::siguienteEpisodioAutomatico(), siguiente);
        QCOMPARE(aTexto(retrasoSubtitulosPerfilGlobal()), retrasos);
        QCOMPARE(PreferenciasReproduccionPerfilService::estiloSubtitulos(),
                 (SubtitleStyle{SubtitleStyle::Size(tamano), fondo}));
        QCOMPARE(PreferenciasReproduccionPerfilService::decodificacionHardware(), HardwareDecoding(decodificacion));
    }

    // A change of the look keeps what an older version wrote, in its order.
    void estiloJuntoALoAntiguo()
    {
        // The text is put in the store before the load, so the save that follows starts from what
        // an older version left.
        escribir(claveReproduccion(), kGuardadoAntiguo);
        esperar(PreferenciasReproduccionPerfilService::cargar());
        esperar(PreferenciasReproduccionPerfilService::guardarEstiloSubtitulos({SubtitleStyle::Size::Large, false}));
        // "true}" occurs once, at the very end, so the replacement adds the new member behind the
        // old text. The look is written whole, with "fondo" false, while delays and decoding stay
        // out because they are at their defaults.
        QCOMPARE(leer(claveReproduccion()),
                 QString(kGuardadoAntiguo).replace(QStringLiteral("true}"),
                                                   QStringLiteral(R"(true,"estilo_subtitulos":{"tamano":"grande","fondo":false}})")));
    }

    // Each switch can be saved alone. The first parameter is continuation, the second next
    // episode, and one left out or given as nullopt keeps its value.
    void ajustesGenerales()
    {
        esperar(PreferenciasReproduccionPerfilService::cargar());
        esperar(PreferenciasReproduccionPerfilService::guardarAjustesGenerales(true));
        QVERIFY(PreferenciasReproduccionPerfilService::continuarAutomaticamente());
        QVERIFY(PreferenciasReproduccionPerfilService::siguienteEpisodioAutomatico());
        // The continuation set just before must survive this call, both in memory and in the text,
        // which is always written with both switches.
        esperar(PreferenciasReproduccionPerfilService::guardarAjustesGenerales(std::nullopt, false));
        QVERIFY(PreferenciasReproduccionPerfilService::continuarAutomaticamente());
        QCOMPARE(leer(claveReproduccion()),
                 QStringLiteral(R"({"audio":{},"subtitulos":{},"siguiente_episodio_automatico":false,"continuar_automaticamente":true})"));

        esperar(PreferenciasReproduccionPerfilService::eliminarDatosPerfil(QString()));   // blank id: the guest
        QVERIFY(!almacen().contains(claveReproduccion()));
    }
};

// These tests need an event loop for the tasks but no window system, so a core application is
// enough.
QTEST_GUILESS_MAIN(TestPreferences)
#include "tst_preferences.moc"
