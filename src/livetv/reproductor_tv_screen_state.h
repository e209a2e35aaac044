#pragma once

// State of the TV player. It tries a channel's addresses in order until one
// plays (12 s to open, 8 s to start), moves to the next one on an engine
// error or 18 s of buffering, and shows the unavailable view after the last.
// It also carries the auto-hiding controls, the volume (sent to the engine
// at most once per 24 ms, always the latest value), brightness and volume
// drags, full screen and the keys. ReproductorTvScreen.qml lays it out.
//
// With a ZappingTv it also changes channel without leaving the picture
// (PageUp next, PageDown previous, Backspace back to the one before, the
// media keys and the desktop's next/previous; Enter or L the channel list):
// the new channel's addresses are tried in the same way, on the same engine,
// so the volume and full screen stay as they are.
//
// Everything runs on the interface thread. Every open raises the generation
// counter; an open's steps stop when they find another generation after a
// wait, and `abriendo` keeps engine events from starting a second open.

#include "canal_tv.h"
#include "media_engine.h"
#include "zapping_tv.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vexto {

class Timer;
class InhibidorSalvapantallas;

class ReproductorTvScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    // The channel, set once before iniciar(): {nombre, fuentes: [{url, headers}]}.
    Q_PROPERTY(QVariantMap canal READ canalQml WRITE setCanalQml NOTIFY canalChanged)
    Q_PROPERTY(QWindow *ventana READ ventana WRITE setVentana NOTIFY ventanaChanged)
    Q_PROPERTY(vexto::MediaEngine *engine READ engine NOTIFY engineChanged)
    Q_PROPERTY(QString nombre READ nombre NOTIFY canalChanged)
    Q_PROPERTY(int totalFuentes READ totalFuentes NOTIFY canalChanged)
    // Set once before iniciar(), or never (no changing channel). The player
    // takes it over.
    Q_PROPERTY(vexto::ZappingTv *zapping READ zapping WRITE setZapping NOTIFY zappingChanged)
    Q_PROPERTY(bool listaCanalesVisible READ listaCanalesVisible NOTIFY cambiado)

    Q_PROPERTY(bool listo READ listo NOTIFY cambiado)
    Q_PROPERTY(bool reproduciendo READ reproduciendo NOTIFY cambiado)
    Q_PROPERTY(bool controlesVisibles READ controlesVisibles NOTIFY cambiado)
    Q_PROPERTY(bool abriendo READ abriendo NOTIFY cambiado)
    Q_PROPERTY(bool noDisponible READ noDisponible NOTIFY cambiado)
    // Opening an address, or the picture waiting for data.
    Q_PROPERTY(bool conectando READ conectando NOTIFY cambiado)
    Q_PROPERTY(int indiceFuente READ indiceFuente NOTIFY cambiado)
    Q_PROPERTY(double brillo READ brillo NOTIFY cambiado)
    Q_PROPERTY(double volumen READ volumen NOTIFY cambiado)
    Q_PROPERTY(bool ajustandoBrillo READ ajustandoBrillo NOTIFY cambiado)
    Q_PROPERTY(QString indicadorAjuste READ indicadorAjuste NOTIFY cambiado)
    Q_PROPERTY(bool pantallaCompleta READ pantallaCompleta NOTIFY cambiado)
    // From the programme guide kept in memory, for the channel (see
    // guia::programaAVariant); empty when the guide has nothing on now / next.
    Q_PROPERTY(QVariantMap programaActual READ programaActual NOTIFY programaCambiado)
    Q_PROPERTY(QVariantMap programaSiguiente READ programaSiguiente NOTIFY programaCambiado)

public:
    static constexpr int kAbrirMs = 12000;
    static constexpr int kArrancarMs = 8000;
    static constexpr int kBufferingMs = 18000;
    static constexpr int kControlesMs = 4000;
    static constexpr int kIndicadorMs = 850;
    static constexpr int kPausaVolumenMs = 24;

    explicit ReproductorTvScreenState(QObject *parent = nullptr);
    ~ReproductorTvScreenState() override; // disposal: releases the engine, leaves full screen

    void setCanal(CanalTv canal);
    const CanalTv &canal() const { return m_canal; }

    // Start: engine, volume, events, the first address.
    Q_INVOKABLE void iniciar();
    // "REINTENTAR": from the first address again.
    Q_INVOKABLE void reintentar();

    Q_INVOKABLE void alternarControles();
    Q_INVOKABLE void alternarReproduccion();
    Q_INVOKABLE void establecerVolumen(double volumen); // slider
    Q_INVOKABLE void alternarSilencio();
    Q_INVOKABLE void alternarPantallaCompleta();

    // Changing channel; each does nothing without another channel to go to.
    Q_INVOKABLE void siguienteCanal();
    Q_INVOKABLE void canalAnterior();
    Q_INVOKABLE void volverAlCanalAnterior();
    // The channel list over the picture: while open it has the keyboard.
    Q_INVOKABLE void abrirListaCanales();
    Q_INVOKABLE void cerrarListaCanales();
    // A row of the list: plays it (unless it is playing) and closes the list.
    Q_INVOKABLE void elegirCanal(int fila);

    // Vertical drags on the picture: brightness on the left half, volume on
    // the right. Positions and sizes in the screen's coordinates.
    Q_INVOKABLE void iniciarAjuste(double x, double y, double ancho, double alto);
    Q_INVOKABLE void actualizarAjuste(double y, double alto);
    Q_INVOKABLE void terminarAjuste();

    // Key-down events: true when handled.
    Q_INVOKABLE bool manejarTecla(int tecla);
    // System back: leaves full screen, always lets the page close.
    Q_INVOKABLE bool prepararSalida();
    // Back button and Escape.
    Q_INVOKABLE void cerrarReproductor();

    MediaEngine *engine() const { return m_engine; }
    QString nombre() const { return QString::fromStdString(m_canal.nombre); }
    int totalFuentes() const { return int(m_canal.fuentes.size()); }
    bool listo() const { return m_listo; }
    bool reproduciendo() const { return m_reproduciendo; }
    bool controlesVisibles() const { return m_controlesVisibles; }
    bool abriendo() const { return m_abriendo; }
    bool noDisponible() const { return m_noDisponible; }
    bool conectando() const { return m_abriendo || (m_listo && m_engine && m_engine->isBuffering()); }
    ZappingTv *zapping() const { return m_zapping; }
    void setZapping(ZappingTv *zapping);
    bool listaCanalesVisible() const { return m_listaCanalesVisible; }
    int indiceFuente() const { return m_indiceFuente; }
    quint64 generacion() const { return m_generacion; }
    double brillo() const { return m_brillo; }
    double volumen() const { return m_volumen; }
    bool ajustandoBrillo() const { return m_ajustandoBrillo; }
    QString indicadorAjuste() const { return m_indicadorAjuste; }
    bool pantallaCompleta() const { return m_pantallaCompleta; }
    bool procesandoVolumen() const { return m_procesandoVolumen; }
    QWindow *ventana() const { return m_ventana; }
    void setVentana(QWindow *ventana);
    QVariantMap programaActual() const { return m_programaActual; }
    QVariantMap programaSiguiente() const { return m_programaSiguiente; }

Q_SIGNALS:
    void canalChanged();
    void zappingChanged();
    void ventanaChanged();
    void engineChanged();
    void cambiado();
    void programaCambiado();
    // The page must close.
    void cerrar();

private:
    QVariantMap canalQml() const;
    void setCanalQml(const QVariantMap &mapa);

    // detener: stop what plays first (always for a later address).
    QCoro::Task<> abrirFuente(int indice, bool detener = false);
    void cambiarCanal(std::optional<CanalTv> canal);
    QCoro::Task<> probarSiguienteFuente();
    QCoro::Task<> procesarVolumen();
    void solicitarVolumen(double volumen);
    void programarOcultarControles();
    void alReproduciendo(bool reproduciendo);
    void alError(const QString &error);
    void alBuffering(bool buffering);
    void alLimiteBuffering();
    void ponerPantallaCompleta(bool activa);
    // Now/next again, and a wake-up at the next minute or programme change.
    void actualizarPrograma();

    CanalTv m_canal;
    QPointer<ZappingTv> m_zapping;
    bool m_listaCanalesVisible = false;
    QPointer<QWindow> m_ventana;
    QPointer<MediaEngine> m_engine;
    InhibidorSalvapantallas *m_inhibidor = nullptr;
    bool m_iniciado = false;

    bool m_listo = false;
    bool m_reproduciendo = false;
    bool m_controlesVisibles = true;
    bool m_abriendo = false;
    bool m_noDisponible = false;
    int m_indiceFuente = 0;
    quint64 m_generacion = 0;
    double m_brillo = 1.0;
    double m_volumen = 100.0;
    bool m_ajustandoBrillo = true;
    double m_valorInicialAjuste = 0.0;
    std::optional<double> m_inicioArrastre;
    QString m_indicadorAjuste;
    std::optional<double> m_volumenPendiente;
    bool m_procesandoVolumen = false;
    bool m_pantallaCompleta = false;
    bool m_maximizadaAntes = false;

    Timer *m_temporizadorControles;
    Timer *m_temporizadorBuffering;
    Timer *m_temporizadorIndicador;

    QVariantMap m_programaActual;
    QVariantMap m_programaSiguiente;
    Timer *m_temporizadorGuia;
};

} // namespace vexto
