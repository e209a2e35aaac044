#pragma once

#include "json.h"
#include "media_engine.h"
#include "profiles.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <exception>
#include <optional>

namespace vexto {

// What the profile tab, the profile editor and the settings screens ask of the
// rest of the program. The real services by default; tests replace single
// entries (a switch that takes its time, a browser that cannot open, ...).
struct ServiciosPerfilVexto {
    std::function<QCoro::Task<>(QString)> seleccionar;
    std::function<QCoro::Task<VextoProfile>(std::optional<QString>, QString, int)> guardar;
    std::function<QCoro::Task<>(QString)> eliminar;
    std::function<QCoro::Task<int>()> contarFuentes;
    std::function<QCoro::Task<>()> cerrarSesion;
    std::function<bool(const QUrl &)> abrirUrl;
    std::function<QCoro::Task<>(QString)> guardarIdioma;
    std::function<QCoro::Task<>(bool)> guardarNotificaciones;
    std::function<QCoro::Task<>(std::optional<bool>, std::optional<bool>)> guardarAjustesGenerales;
    std::function<QCoro::Task<>(SubtitleStyle)> guardarEstiloSubtitulos;
    std::function<QCoro::Task<>(HardwareDecoding)> guardarDecodificacionHardware;
    std::function<qint64()> tamanoCacheImagenes;
    std::function<void()> vaciarCacheImagenes;
    std::function<void()> vaciarFuentesPreparadas;
    std::function<void(Json)> precalentarPelicula;

    static ServiciosPerfilVexto &actuales();
    static void restaurar();
};

// Switches to a profile through the services above and hands back what went
// wrong instead of throwing, so that a screen settles its own state first.
struct CambioPerfil {
    std::exception_ptr fallo;  // null when the switch went through
};
QCoro::Task<CambioPerfil> cambiarPerfilRecogiendoFallo(QString id);

// The website page at a path below the service's origin ("support/", ...).
QUrl paginaWebVexto(const QString &ruta);

// The profile tab's behaviour: switching profile with its busy flag, the
// number of sources for the "Mis Fuentes" tile, the editor's limit check,
// signing out and the account deletion page.
class ProfileScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool ocupado READ ocupado NOTIFY ocupadoChanged)
    Q_PROPERTY(int cantidadFuentes READ cantidadFuentes NOTIFY cantidadFuentesChanged)

public:
    static inline const QString kMensajeLimite = QStringLiteral("Puedes crear un máximo de 5 perfiles.");
    static inline const QString kMensajeEliminarCuenta =
        QStringLiteral("No se pudo abrir la página para eliminar la cuenta.");

    explicit ProfileScreenState(QObject *parent = nullptr);

    bool ocupado() const { return m_ocupado; }
    int cantidadFuentes() const { return m_cantidadFuentes; }

    // Makes a profile active; ignored while another switch runs.
    Q_INVOKABLE void seleccionarPerfil(const QString &id);
    QCoro::Task<> seleccionarPerfilTarea(QString id);

    // Counts the user's sources again.
    Q_INVOKABLE void refrescarFuentes();
    QCoro::Task<> refrescarFuentesTarea();

    // Whether the editor may open: creating a sixth profile shows the limit
    // alert instead.
    Q_INVOKABLE bool puedeAbrirEditor(bool nuevo) const;

    // Signs out; sesionCerrada follows when this tab still exists.
    Q_INVOKABLE void cerrarSesion();
    QCoro::Task<> cerrarSesionTarea();

    Q_INVOKABLE void abrirEliminarCuenta() const;

Q_SIGNALS:
    void ocupadoChanged();
    void cantidadFuentesChanged();
    void sesionCerrada();

private:
    bool m_ocupado = false;
    int m_cantidadFuentes = 0;
};

// The profile editor: creating (no profile given) or editing one.
class EditarPerfilState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantMap perfil READ perfil WRITE setPerfil NOTIFY perfilChanged)
    Q_PROPERTY(bool editando READ editando NOTIFY perfilChanged)
    Q_PROPERTY(QString nombre READ nombre WRITE setNombre NOTIFY nombreChanged)
    Q_PROPERTY(QString nombreMostrado READ nombreMostrado NOTIFY nombreChanged)
    // A new profile starts with the first avatar no profile uses.
    Q_PROPERTY(int avatarIndex READ avatarIndex WRITE setAvatarIndex NOTIFY avatarIndexChanged)
    Q_PROPERTY(bool guardando READ guardando NOTIFY guardandoChanged)
    Q_PROPERTY(int largoMaximo READ largoMaximo CONSTANT)

public:
    static constexpr int kLargoMaximoNombre = 24;
    static constexpr int kAvatares = 36;
    static inline const QString kMensajeNombre = QStringLiteral("Escribe un nombre para el perfil.");
    static inline const QString kMensajeGuardar = QStringLiteral("No se pudo guardar el perfil.");

    explicit EditarPerfilState(QObject *parent = nullptr);

    QVariantMap perfil() const { return m_perfil; }
    void setPerfil(const QVariantMap &perfil);   // {} creates
    bool editando() const { return m_id.has_value(); }
    QString nombre() const { return m_nombre; }
    void setNombre(const QString &nombre);
    // The trimmed name, or "" while it is blank (the screen then shows "NUEVO PERFIL").
    QString nombreMostrado() const { return m_nombre.trimmed(); }
    int avatarIndex() const { return m_avatarIndex; }
    void setAvatarIndex(int indice);
    bool guardando() const { return m_guardando; }
    int largoMaximo() const { return kLargoMaximoNombre; }

    // Capitalises each word and keeps at most 24 characters, as the name field does.
    Q_INVOKABLE static QString formatearNombre(const QString &texto);
    Q_INVOKABLE static int indiceAvatarValido(int indice);
    // The avatar a new profile starts with: the first that no profile uses
    // (the first of all when every one is taken).
    static int primerAvatarLibre(const QList<VextoProfile> &perfiles);
    // The delete dialog's question for a name.
    Q_INVOKABLE static QString preguntaEliminar(const QString &nombre);

    // Saves, then makes the saved profile active; cerrar(true) on success.
    Q_INVOKABLE void guardar();
    QCoro::Task<> guardarTarea();
    // Deletes the edited profile (after the dialog said yes); cerrar(true).
    Q_INVOKABLE void eliminar();
    QCoro::Task<> eliminarTarea();

Q_SIGNALS:
    void perfilChanged();
    void nombreChanged();
    void avatarIndexChanged();
    void guardandoChanged();
    void cerrar(bool resultado);

private:
    QVariantMap m_perfil;
    std::optional<QString> m_id;
    QString m_nombre;
    int m_avatarIndex = 0;
    bool m_guardando = false;
    bool m_eliminando = false;
};

} // namespace vexto
