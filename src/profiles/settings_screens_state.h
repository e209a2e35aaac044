#pragma once

#include "media_engine.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace vexto {

// The interface language screen: the six languages and the one being saved.
class IdiomaScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString guardando READ guardando NOTIFY guardandoChanged)
    Q_PROPERTY(QVariantList opciones READ opciones CONSTANT)

public:
    explicit IdiomaScreenState(QObject *parent = nullptr) : QObject(parent) {}

    QString guardando() const { return m_guardando; }
    // [{codigo, nombre (Spanish, translated for display), nativo}] in the screen's order.
    static QVariantList opciones();

    // Switches every visible text at once, then stores the choice. Ignored
    // while a save runs and for the current language.
    Q_INVOKABLE void seleccionarIdioma(const QString &codigo);
    QCoro::Task<> seleccionarIdiomaTarea(QString codigo);

Q_SIGNALS:
    void guardandoChanged();

private:
    QString m_guardando;
};

// The notifications screen's switch.
class NotificacionesScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool guardando READ guardando NOTIFY guardandoChanged)

public:
    explicit NotificacionesScreenState(QObject *parent = nullptr) : QObject(parent) {}

    bool guardando() const { return m_guardando; }
    Q_INVOKABLE void cambiarNotificaciones(bool activas);
    QCoro::Task<> cambiarNotificacionesTarea(bool activas);

Q_SIGNALS:
    void guardandoChanged();

private:
    bool m_guardando = false;
};

// The playback screen: its two switches, the subtitle size and box, and
// hardware decoding, as they were when the screen opened and as the user
// changes them. Each change is applied at once (an open player follows the
// playback preferences' signals) and stored for the profile.
class ReproduccionScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool siguiente READ siguiente NOTIFY cambiado)
    Q_PROPERTY(bool continuar READ continuar NOTIFY cambiado)
    // 0 small, 1 normal, 2 large, 3 very large: the order of tamanos.
    Q_PROPERTY(int tamanoSubtitulos READ tamanoSubtitulos NOTIFY cambiado)
    Q_PROPERTY(bool fondoSubtitulos READ fondoSubtitulos NOTIFY cambiado)
    Q_PROPERTY(bool decodificacionAutomatica READ decodificacionAutomatica NOTIFY cambiado)
    Q_PROPERTY(QStringList tamanos READ tamanos CONSTANT)

public:
    explicit ReproduccionScreenState(QObject *parent = nullptr);

    bool siguiente() const { return m_siguiente; }
    bool continuar() const { return m_continuar; }
    int tamanoSubtitulos() const { return int(m_estilo.size); }
    bool fondoSubtitulos() const { return m_estilo.background; }
    bool decodificacionAutomatica() const { return m_decodificacion == HardwareDecoding::Automatic; }
    // The sizes' names, in Spanish (translated for display).
    static QStringList tamanos();

    Q_INVOKABLE void cambiarSiguiente(bool activo);
    Q_INVOKABLE void cambiarContinuar(bool activo);
    // A size outside the four, or the current one, is ignored.
    Q_INVOKABLE void cambiarTamanoSubtitulos(int tamano);
    Q_INVOKABLE void cambiarFondoSubtitulos(bool activo);
    Q_INVOKABLE void cambiarDecodificacionHardware(bool automatica);

Q_SIGNALS:
    void cambiado();

private:
    void guardarEstilo(SubtitleStyle estilo);

    bool m_siguiente;
    bool m_continuar;
    SubtitleStyle m_estilo;
    HardwareDecoding m_decodificacion;
};

// The storage screen: the decoded-picture cache's size and clearing it.
class AlmacenamientoScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double bytes READ bytes NOTIFY cambiado)
    Q_PROPERTY(QString tamano READ tamano NOTIFY cambiado)
    Q_PROPERTY(bool limpiando READ limpiando NOTIFY cambiado)

public:
    static constexpr int kEsperaLimpiezaMs = 220;
    static inline const QString kMensajeLimpia = QStringLiteral("Caché eliminada correctamente.");

    explicit AlmacenamientoScreenState(QObject *parent = nullptr);

    double bytes() const { return double(m_bytes); }
    QString tamano() const { return formatearBytes(double(m_bytes)); }
    bool limpiando() const { return m_limpiando; }

    Q_INVOKABLE void medir();
    // Empties the pictures and the prepared movie sources, then measures again.
    Q_INVOKABLE void limpiarCache();
    QCoro::Task<> limpiarCacheTarea();

    // "512 B", "1.5 KB", "5.0 MB".
    Q_INVOKABLE static QString formatearBytes(double bytes);

Q_SIGNALS:
    void cambiado();

private:
    qint64 m_bytes = 0;
    bool m_limpiando = false;
};

// The help screen's website pages.
class AyudaInformacionState : public QObject
{
    Q_OBJECT
    QML_ELEMENT

public:
    static inline const QString kMensajeFallo = QStringLiteral("No se pudo abrir la página solicitada.");

    explicit AyudaInformacionState(QObject *parent = nullptr) : QObject(parent) {}

    // Opens the page at a path of the service's website; the alert when it cannot.
    Q_INVOKABLE bool abrirWeb(const QString &ruta) const;
};

// The My List screen: what each card shows and opening a title's page.
class MiListaScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT

public:
    explicit MiListaScreenState(QObject *parent = nullptr) : QObject(parent) {}

    // "title", else "name", trimmed; "Sin título" when there is none.
    Q_INVOKABLE static QString tituloContenido(const QVariant &registro);
    // The poster at size w500, or "" when the record has none.
    Q_INVOKABLE static QString posterContenido(const QVariant &registro);
    Q_INVOKABLE static bool esSerieContenido(const QVariant &registro);
    // Starts preparing a movie's sources, then asks for its detail page.
    Q_INVOKABLE void abrirContenido(const QVariant &registro);

Q_SIGNALS:
    void detalleSolicitado(const QVariantMap &registro, bool esSerie, const QVariant &temporada,
                           const QVariant &episodio);
};

} // namespace vexto
