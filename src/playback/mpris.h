#pragma once

// The desktop's media controls. Whatever plays (the movie and episode player,
// the TV player) holds the media session while it is open and keeps its title,
// picture, length, position, volume and state there; the session is exported
// on the session bus as org.mpris.MediaPlayer2.vexto_dazir, so panels, lock
// screens and the keyboard's media keys show and drive it. Commands reach only
// the player that holds the session.
//
// The desktop fetches or reads the picture itself, so the session keeps only
// an http(s) address or a file in the program's own artwork folder; anything
// else a player hands over (a playlist's file:// logo, a data: address) is
// dropped here, whichever player sent it.

#include <QObject>
#ifndef Q_OS_WIN
#include <QDBusConnection>
#endif
#include <QPointer>
#include <QString>

#include <functional>

namespace vexto {

class SesionMediosVexto : public QObject
{
    Q_OBJECT
public:
    enum class Estado { Detenido, Reproduciendo, Pausado };

    struct Controles {
        std::function<void()> reproducir;
        std::function<void()> pausar;
        std::function<void()> detener;
        std::function<void()> siguiente;   // empty: there is no next item
        std::function<void()> anterior;    // empty: there is no previous item
        std::function<void(qint64)> buscar; // absolute position in ms; empty: no seeking (live)
        std::function<void(double)> volumen; // the player's scale, 0..100; empty: fixed volume
    };

    struct Datos {
        QString titulo;
        QString imagen;          // address of the artwork, may be empty (see imagenPermitida)
        qint64 duracionMs = 0;   // 0 when unknown or live
    };

    static SesionMediosVexto *instancia();

    // The player becomes the one the controls drive (replacing any other).
    void tomar(QObject *dueno, Controles controles, Datos datos);
    // Back to Stopped with no item, when the dueno still holds the session.
    void soltar(QObject *dueno);
    void setDatos(QObject *dueno, Datos datos);
    void setEstado(QObject *dueno, Estado estado);
    // salto: the position jumped (a seek), which the controls are told about.
    void setPosicion(QObject *dueno, qint64 ms, bool salto = false);
    // The player's volume on its own scale (0..100, as the engine takes it).
    void setVolumen(QObject *dueno, double volumen);

    bool activa() const { return !m_dueno.isNull(); }
    Estado estado() const { return activa() ? m_estado : Estado::Detenido; }
    Datos datos() const { return m_datos; }
    qint64 posicionMs() const { return activa() ? m_posicionMs : 0; }
    double volumen() const { return activa() ? m_volumen : 100.0; }
    bool puedeVolumen() const { return activa() && bool(m_controles.volumen); }
    bool puedeSiguiente() const { return activa() && bool(m_controles.siguiente); }
    bool puedeAnterior() const { return activa() && bool(m_controles.anterior); }
    bool puedeBuscar() const { return activa() && bool(m_controles.buscar) && m_datos.duracionMs > 0; }
    quint64 elemento() const { return m_elemento; }   // changes with every item taken

    // Commands from the desktop or the media keys.
    void reproducir();
    void pausar();
    void alternar();
    void detener();
    void siguiente();
    void anterior();
    void buscarRelativo(qint64 ms);
    void buscarA(qint64 ms);
    void establecerVolumen(double volumen);   // the player's scale, 0..100
    // The keyboard's media keys (play/pause, play, pause, stop, next,
    // previous), for the player holding the session; false for any other key.
    bool manejarTecla(int tecla);

    // Start-up state (tests).
    void reiniciar();

    // The artwork address the desktop may be given: an http(s) address, or a
    // file:// address of a regular file inside carpetaArte(); "" for anything else.
    static QString imagenPermitida(const QString &direccion);
    // Where the program writes artwork for the desktop (<cache>/media-art).
    static QString carpetaArte();
    static void setCarpetaArte(const QString &carpeta);   // tests; "" back to the default

Q_SIGNALS:
    void estadoCambiado();
    void datosCambiados();
    void saltado(qint64 posicionMs);
    void volumenCambiado();

private:
    explicit SesionMediosVexto(QObject *parent = nullptr) : QObject(parent) {}

    QPointer<QObject> m_dueno;
    Controles m_controles;
    Datos m_datos;
    Estado m_estado = Estado::Detenido;
    qint64 m_posicionMs = 0;
    double m_volumen = 100.0;
    quint64 m_elemento = 0;
};

#ifndef Q_OS_WIN
// Exports the session on a bus under org.mpris.MediaPlayer2.vexto_dazir at
// /org/mpris/MediaPlayer2. False (and nothing exported) when the bus is not
// connected or the name is taken.
bool exportarMprisVexto(QDBusConnection bus = QDBusConnection::sessionBus());
#endif

// MPRIS's Volume is linear (1.0 full, 0.5 half the amplitude); the player's
// 0..100 is the engine's, which libmpv applies as a cubic gain, (v/100)^3.
double volumenMprisDesdeReproductor(double volumen);
double volumenReproductorDesdeMpris(double volumen);

inline constexpr const char *kServicioMpris = "org.mpris.MediaPlayer2.vexto_dazir";
inline constexpr const char *kRutaMpris = "/org/mpris/MediaPlayer2";

} // namespace vexto
