// Subtitle and audio delay, speed, and the profile's subtitle look and
// decoding, against the scripted engine in virtual time: what reaches the
// engine, what is remembered for the title, and when it is written.
#include "../profiles/datos_locales.h"

#include "clock.h"
#include "engine_profile_settings.h"
#include "fake_media_engine.h"
#include "playback_timing.h"
#include "preferences.h"

#include <QSignalSpy>
#include <QTest>

using namespace vexto;

namespace {

const QString kEspanol = QStringLiteral("http://127.0.0.1:9/es.srt");
const QString kIngles = QStringLiteral("http://127.0.0.1:9/en.srt");

} // namespace

class TstPlaybackTiming : public QObject
{
    Q_OBJECT

    std::unique_ptr<pruebas::AlmacenTemporal> m_almacen;
    std::unique_ptr<VirtualClock> m_reloj;
    std::unique_ptr<FakeMediaEngine> m_motor;

    void avanzar(qint64 ms)
    {
        m_reloj->advance(ms);
        QCoreApplication::processEvents();
    }
    // What was written for the title, read from the store as a new start would.
    qint64 recordado(qint64 id, const QString &subtitulo)
    {
        PreferenciasReproduccionPerfilService::reiniciarParaPruebas();
        pruebas::esperar(PreferenciasReproduccionPerfilService::cargar());
        return PreferenciasReproduccionPerfilService::retrasoSubtitulosPara(id, subtitulo);
    }

private Q_SLOTS:
    void init()
    {
        m_almacen = std::make_unique<pruebas::AlmacenTemporal>();
        m_reloj = std::make_unique<VirtualClock>();
        Clock::setInstance(m_reloj.get());
        pruebas::esperar(PreferenciasReproduccionPerfilService::cargar());
        m_motor = std::make_unique<FakeMediaEngine>();
    }
    void cleanup()
    {
        m_motor.reset();
        Clock::setInstance(nullptr);
        m_reloj.reset();
        m_almacen.reset();
    }

    // G and H in steps, Shift for a second, a typed value, a reset; each one
    // reaches the engine, and only the settled value is written, once.
    void retrasoDeSubtitulos()
    {
        TiempoReproduccion tiempo;
        tiempo.vincular(m_motor.get(), 550);
        QVERIFY(!tiempo.moverRetrasoSubtitulos(100));          // no subtitle shown
        QCOMPARE(m_motor->propertySets(QStringLiteral("sub-delay")).size(), 0);

        tiempo.subtituloElegido(kEspanol);
        QVERIFY(tiempo.moverRetrasoSubtitulos(-TiempoReproduccion::kPasoSubtitulosMs));
        QVERIFY(tiempo.moverRetrasoSubtitulos(-TiempoReproduccion::kPasoSubtitulosMs));
        QVERIFY(tiempo.moverRetrasoSubtitulos(TiempoReproduccion::kPasoSubtitulosLargoMs));
        QCOMPARE(tiempo.retrasoSubtitulosMs(), qint64(800));
        QCOMPARE(m_motor->lastProperty(QStringLiteral("sub-delay")), QStringLiteral("0.800"));
        QCOMPARE(tiempo.textoRetrasoSubtitulos(), QStringLiteral("+0.800 s"));

        avanzar(TiempoReproduccion::kEsperaGuardadoMs - 1);
        QCOMPARE(recordado(550, kEspanol), qint64(0));          // still settling
        avanzar(1);
        QCOMPARE(recordado(550, kEspanol), qint64(800));

        QVERIFY(tiempo.fijarRetrasoSubtitulosTexto(QStringLiteral(" -1,5 ")));
        QCOMPARE(tiempo.retrasoSubtitulosMs(), qint64(-1500));
        QCOMPARE(tiempo.textoRetrasoSubtitulos(), QString(QChar(0x2212)) + QStringLiteral("1.500 s"));
        QVERIFY(!tiempo.fijarRetrasoSubtitulosTexto(QStringLiteral("pronto")));
        QVERIFY(!tiempo.fijarRetrasoSubtitulosTexto(QStringLiteral("nan")));
        QCOMPARE(tiempo.retrasoSubtitulosMs(), qint64(-1500));
        QVERIFY(tiempo.fijarRetrasoSubtitulosTexto(QStringLiteral("+99999")));   // kept to the limit
        QCOMPARE(tiempo.retrasoSubtitulosMs(), PreferenciasReproduccionPerfilService::kRetrasoMaximoMs);

        // Closing before it settles still writes it.
        tiempo.restablecerRetrasoSubtitulos();
        QCOMPARE(m_motor->lastProperty(QStringLiteral("sub-delay")), QStringLiteral("0.000"));
        tiempo.guardarPendiente();
        QCOMPARE(recordado(550, kEspanol), qint64(0));
    }

    // The delay belongs to the title and the subtitle: another subtitle has
    // its own, the next play of the title gets it back.
    void cadaSubtituloConElSuyo()
    {
        {
            TiempoReproduccion tiempo;
            tiempo.vincular(m_motor.get(), 550);
            tiempo.subtituloElegido(kEspanol);
            tiempo.fijarRetrasoSubtitulos(300);
            tiempo.subtituloElegido(kIngles);                   // the Spanish one is written on the way
            QCOMPARE(tiempo.retrasoSubtitulosMs(), qint64(0));
            QCOMPARE(m_motor->lastProperty(QStringLiteral("sub-delay")), QStringLiteral("0.000"));
            tiempo.fijarRetrasoSubtitulos(-200);
        }                                                       // closed: the English one too
        QCOMPARE(recordado(550, kEspanol), qint64(300));
        QCOMPARE(recordado(550, kIngles), qint64(-200));

        m_motor->clearCalls();
        TiempoReproduccion otra;
        otra.vincular(m_motor.get(), 550);
        otra.subtituloElegido(kEspanol);
        QCOMPARE(otra.retrasoSubtitulosMs(), qint64(300));
        QCOMPARE(m_motor->lastProperty(QStringLiteral("sub-delay")), QStringLiteral("0.300"));
        otra.subtituloElegido(QString());                       // subtitles off: no delay
        QCOMPARE(m_motor->lastProperty(QStringLiteral("sub-delay")), QStringLiteral("0.000"));

        TiempoReproduccion otroTitulo;
        otroTitulo.vincular(m_motor.get(), 551);
        otroTitulo.subtituloElegido(kEspanol);
        QCOMPARE(otroTitulo.retrasoSubtitulosMs(), qint64(0));
    }

    void velocidadYAudio_data()
    {
        QTest::addColumn<QList<int>>("pasos");     // +1 faster, -1 slower
        QTest::addColumn<double>("velocidad");
        QTest::newRow("one up") << QList<int>{1} << 1.25;
        QTest::newRow("to the top and past it") << QList<int>{1, 1, 1, 1, 1, 1} << 2.0;
        QTest::newRow("to the bottom and past it") << QList<int>{-1, -1, -1} << 0.5;
        QTest::newRow("up and down") << QList<int>{1, -1} << 1.0;
    }
    void velocidadYAudio()
    {
        QFETCH(QList<int>, pasos);
        QFETCH(double, velocidad);
        TiempoReproduccion tiempo;
        tiempo.vincular(m_motor.get(), 550);
        for (int p : pasos)
            p > 0 ? tiempo.subirVelocidad() : tiempo.bajarVelocidad();
        QCOMPARE(tiempo.velocidad(), velocidad);
        if (velocidad != 1.0)
            QCOMPARE(m_motor->lastProperty(QStringLiteral("speed")), QString::number(velocidad, 'f', 2));

        tiempo.moverRetrasoAudio(TiempoReproduccion::kPasoAudioMs);
        tiempo.moverRetrasoAudio(TiempoReproduccion::kPasoAudioMs);
        QCOMPARE(m_motor->lastProperty(QStringLiteral("audio-delay")), QStringLiteral("0.100"));
        tiempo.fijarRetrasoAudio(60'000);
        QCOMPARE(tiempo.retrasoAudioMs(), TiempoReproduccion::kRetrasoAudioMaximoMs);

        // A new title on the same engine starts at normal speed, in sync.
        tiempo.vincular(m_motor.get(), 551);
        QCOMPARE(tiempo.velocidad(), 1.0);
        QCOMPARE(m_motor->speed(), 1.0);
        QCOMPARE(m_motor->audioDelay(), qint64(0));
    }

    // The profile's subtitle look and decoding reach the engine when the
    // player gets it and whenever the settings change; the line is lifted
    // over the bar and dropped back.
    void ajustesDelPerfilEnElMotor()
    {
        pruebas::esperar(PreferenciasReproduccionPerfilService::guardarEstiloSubtitulos(
            SubtitleStyle{SubtitleStyle::Size::Large, true}));
        AjustesPerfilMotor ajustes;
        ajustes.vincular(m_motor.get());
        QCOMPARE(m_motor->subtitleStyle(), (SubtitleStyle{SubtitleStyle::Size::Large, true}));
        QCOMPARE(m_motor->hardwareDecoding(), HardwareDecoding::Automatic);
        QCOMPARE(m_motor->lastProperty(QStringLiteral("hwdec")), QStringLiteral("auto-safe"));

        pruebas::esperar(PreferenciasReproduccionPerfilService::guardarEstiloSubtitulos(
            SubtitleStyle{SubtitleStyle::Size::Small, false}));
        pruebas::esperar(PreferenciasReproduccionPerfilService::guardarDecodificacionHardware(HardwareDecoding::Off));
        QCOMPARE(m_motor->subtitleStyle(), (SubtitleStyle{SubtitleStyle::Size::Small, false}));
        QCOMPARE(m_motor->lastProperty(QStringLiteral("hwdec")), QStringLiteral("no"));

        ajustes.setElevacionSubtitulos(0.2);
        QCOMPARE(m_motor->subtitleLift(), 0.2);
        ajustes.setElevacionSubtitulos(5.0);
        QCOMPARE(m_motor->subtitleLift(), MediaEngine::kMaxSubtitleLift);
        ajustes.setElevacionSubtitulos(0);
        QCOMPARE(m_motor->subtitleLift(), 0.0);
    }
};

QTEST_GUILESS_MAIN(TstPlaybackTiming)
#include "tst_playback_timing.moc"
