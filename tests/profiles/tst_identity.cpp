/*
 * Tests the rules that turn a title's JSON record into its type, its "type:id" key and its
 * progress id, and a profile id into the id used in storage keys. The record checks are
 * table-driven: each _data function supplies rows and the slot of the same name runs once per row.
 * They need no store; only the profile test opens one, because without a given id the result
 * depends on the active profile.
 */
#include "datos_locales.h"
#include "identity.h"

#include <QTest>

using namespace vexto;
using namespace vexto::pruebas;

class TestIdentity : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // One row feeds four functions, so it also shows where they differ: a record may have a type
    // but no key, or a key but no progress id.
    void tipoClaveYProgreso_data()
    {
        QTest::addColumn<QByteArray>("registro");
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("clave");         // "" when there is none
        QTest::addColumn<QVariant>("idProgreso");   // null when there is none

        // Type names are compared without regard to case, and 1399.0 counts as the integer 1399,
        // so the key carries no decimals.
        QTest::newRow("TV in capitals, floating id") << QByteArray(R"({"media_type":"TV","id":1399.0})")
                                                      << "tv" << "tv:1399" << QVariant(qint64(1399));
        QTest::newRow("media_type wins over __media_type")
            << QByteArray(R"({"media_type":"movie","__media_type":"tv","id":550})") << "movie" << "movie:550"
            << QVariant(qint64(550));
        // "Series" is another accepted spelling of tv; the result is the normalized "tv".
        QTest::newRow("__media_type only when media_type is absent")
            << QByteArray(R"({"__media_type":"Series","id":7})") << "tv" << "tv:7" << QVariant(qint64(7));
        QTest::newRow("media_type null counts as absent")
            << QByteArray(R"({"media_type":null,"__media_type":"tv","id":7})") << "tv" << "tv:7"
            << QVariant(qint64(7));
        QTest::newRow("no type at all") << QByteArray(R"({"id":550})") << "movie" << "movie:550"
                                        << QVariant(qint64(550));
        // A type that is not text is treated like a missing one and yields movie.
        QTest::newRow("numeric media_type") << QByteArray(R"({"media_type":5,"id":1})") << "movie" << "movie:1"
                                            << QVariant(qint64(1));
        // Text ids are refused, not converted, which leaves neither key nor progress id.
        QTest::newRow("id as text") << QByteArray(R"({"media_type":"movie","id":"550"})") << "movie" << ""
                                    << QVariant();
        // The key ignores __progress_id, so an episode shares "tv:1399" with its series while its
        // progress is kept apart. The two adjacent literals join into one JSON text.
        QTest::newRow("episode of season 2, episode 5")
            << QByteArray(R"({"id":1399,"media_type":"tv","__media_type":"tv","__progress_id":-1399002005,)"
                          R"("__season_number":2,"__episode_number":5,"__episode_name":""})")
            << "tv" << "tv:1399" << QVariant(qint64(-1399002005));
        // A member that is present but unusable blocks the fallback to 550; only null, in the next
        // row, counts as absent.
        QTest::newRow("non-numeric __progress_id does not fall back to id")
            << QByteArray(R"({"id":550,"__progress_id":"x"})") << "movie" << "movie:550" << QVariant();
        QTest::newRow("null __progress_id falls back to id")
            << QByteArray(R"({"id":550,"__progress_id":null})") << "movie" << "movie:550" << QVariant(qint64(550));
        QTest::newRow("floating __progress_id") << QByteArray(R"({"id":1,"__progress_id":-1399002005.0})")
                                                << "movie" << "movie:1" << QVariant(qint64(-1399002005));
        // -12.9 becomes -12; rounding down would give -13.
        QTest::newRow("negative fraction truncates toward zero") << QByteArray(R"({"id":-12.9})") << "movie"
                                                                 << "movie:-12" << QVariant(qint64(-12));
        // Anything but an object still reports movie as its type, so the type alone does not prove
        // a record usable; the missing key does.
        QTest::newRow("array") << QByteArray("[1399]") << "movie" << "" << QVariant();
        QTest::newRow("null") << QByteArray("null") << "movie" << "" << QVariant();
        QTest::newRow("text") << QByteArray(R"("tv:1399")") << "movie" << "" << QVariant();
    }

    void tipoClaveYProgreso()
    {
        QFETCH(QByteArray, registro);
        QFETCH(QString, tipo);
        QFETCH(QString, clave);
        QFETCH(QVariant, idProgreso);
        const Json r = Json::parse(registro.toStdString());

        QCOMPARE(tipoContenido(r), tipo);
        QCOMPARE(esSerie(r), tipo == QLatin1String("tv"));
        // The table writes a missing key as "", so value_or maps the empty optional to the same
        // text.
        QCOMPARE(claveContenido(r).value_or(QString()), clave);
        const auto id = idProgresoContenido(r);
        // Presence is compared first, because only an optional that holds a value may be
        // dereferenced below.
        QCOMPARE(id.has_value(), idProgreso.isValid());
        if (id)
            QCOMPARE(*id, idProgreso.toLongLong());
    }

    // Season and episode take three digits each: 2 and 5 become 002005 behind 1399. The sign keeps
    // episodes apart from titles with positive ids.
    void episodioNegativo()
    {
        QCOMPARE(idProgresoEpisodio(1399, 2, 5), qint64(-1399002005));
        QVERIFY(idProgresoEpisodio(1, 1, 1) < 0);
    }

    // Two records are the same title when both have a key and the keys are equal.
    void mismoContenido_data()
    {
        QTest::addColumn<QByteArray>("a");
        QTest::addColumn<QByteArray>("b");
        QTest::addColumn<bool>("igual");

        QTest::newRow("integer and floating id") << QByteArray(R"({"id":550})") << QByteArray(R"({"id":550.0})")
                                                  << true;
        // Without a type the first is movie:550, the second tv:550.
        QTest::newRow("same id, other type") << QByteArray(R"({"id":550})")
                                             << QByteArray(R"({"id":550,"media_type":"tv"})") << false;
        // Progress ids play no part, and "series" equals "tv", so both sides are tv:1399.
        QTest::newRow("episode and its series")
            << QByteArray(R"({"id":1399,"media_type":"tv","__progress_id":-1399002005})")
            << QByteArray(R"({"id":1399,"media_type":"series"})") << true;
        // Identical records still do not match, since two missing keys are not an equality.
        QTest::newRow("both ids as text") << QByteArray(R"({"id":"550"})") << QByteArray(R"({"id":"550"})")
                                          << false;
        QTest::newRow("b without a key") << QByteArray(R"({"id":550})") << QByteArray(R"({"id":"550"})") << false;
        QTest::newRow("a not an object") << QByteArray("null") << QByteArray(R"({"id":550})") << false;
    }

    void mismoContenido()
    {
        QFETCH(QByteArray, a);
        QFETCH(QByteArray, b);
        QFETCH(bool, igual);
        // The namespace is needed because the slot of the same name hides the function inside the
        // class.
        QCOMPARE(vexto::mismoContenido(Json::parse(a.toStdString()), Json::parse(b.toStdString())), igual);
    }

    // Covers the difference between no id given, which means the active profile, and an empty id,
    // which means the guest even while a profile is active.
    void idDatosPerfil_data()
    {
        QTest::addColumn<QVariant>("perfilId");   // null: none given
        QTest::addColumn<bool>("conPerfilActivo");
        QTest::addColumn<QString>("esperado");

        QTest::newRow("blank and slash replaced") << QVariant(QStringLiteral("a b/c")) << false << "a_b_c";
        // Each blank becomes one underscore, and the text is not trimmed first.
        QTest::newRow("untrimmed text, one for one") << QVariant(QStringLiteral(" x ")) << false << "_x_";
        // The letter outside ASCII gives a single underscore; the hyphen, digit and underscore
        // stay.
        QTest::newRow("non-ASCII letter") << QVariant(QStringLiteral("ñu-1_A")) << false << "_u-1_A";
        QTest::newRow("decimal ids pass unchanged") << QVariant(QStringLiteral("1700000000123456")) << false
                                                    << "1700000000123456";
        // Text of blanks alone becomes the guest id, not "___".
        QTest::newRow("blank") << QVariant(QStringLiteral("   ")) << false << "invitado";
        QTest::newRow("empty given, a profile active") << QVariant(QStringLiteral("")) << true << "invitado";
        QTest::newRow("none given, none active") << QVariant() << false << "invitado";
        QTest::newRow("none given: the active profile") << QVariant() << true << "<activo>";
    }

    void idDatosPerfil()
    {
        QFETCH(QVariant, perfilId);
        QFETCH(bool, conPerfilActivo);
        QFETCH(QString, esperado);

        // Also resets the services, so no active profile is left over from an earlier row.
        AlmacenTemporal almacenTemporal;
        if (conPerfilActivo) {
            const VextoProfile p = crearPerfil(QStringLiteral("Ana"));
            // Creating the first profile also makes it active, which the rows with an active
            // profile rely on.
            QCOMPARE(perfilActivoId(), std::optional<QString>(p.id));
            // The id is only known once the profile exists, so the table holds a marker that is
            // swapped here.
            if (esperado == QLatin1String("<activo>"))
                esperado = p.id;
        }
        // An invalid QVariant stands for no id; one holding "" is valid and stays an empty text.
        const std::optional<QString> id = perfilId.isValid() ? std::optional<QString>(perfilId.toString())
                                                             : std::nullopt;
        QCOMPARE(vexto::idDatosPerfil(id), esperado);
    }
};

// The profile row needs an event-driven core application but no GUI.
QTEST_GUILESS_MAIN(TestIdentity)
#include "tst_identity.moc"
