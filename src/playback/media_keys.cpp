#include "media_keys.h"

#include "mpris.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWindow>
#include <Qt>

#ifdef Q_OS_WIN
#include <QAbstractNativeEventFilter>
#include <windows.h>
#endif

namespace vexto {

int teclaMultimediaDesdeComandoWindows(int comando)
{
    // The APPCOMMAND_* values of winuser.h, spelled out so the table is the
    // same on every system.
    switch (comando) {
    case 11: return Qt::Key_MediaNext;             // APPCOMMAND_MEDIA_NEXTTRACK
    case 12: return Qt::Key_MediaPrevious;         // APPCOMMAND_MEDIA_PREVIOUSTRACK
    case 13: return Qt::Key_MediaStop;             // APPCOMMAND_MEDIA_STOP
    case 14: return Qt::Key_MediaTogglePlayPause;  // APPCOMMAND_MEDIA_PLAY_PAUSE
    case 46: return Qt::Key_MediaPlay;             // APPCOMMAND_MEDIA_PLAY
    case 47: return Qt::Key_MediaPause;            // APPCOMMAND_MEDIA_PAUSE
    default: return 0;
    }
}

namespace {

bool esTeclaMultimedia(int tecla)
{
    switch (tecla) {
    case Qt::Key_MediaTogglePlayPause:
    case Qt::Key_MediaPlay:
    case Qt::Key_MediaPause:
    case Qt::Key_MediaStop:
    case Qt::Key_MediaNext:
    case Qt::Key_MediaPrevious:
        return true;
    default:
        return false;
    }
}

class FiltroTeclasMultimedia : public QObject
{
public:
    bool eventFilter(QObject *destino, QEvent *evento) override
    {
        if (evento->type() != QEvent::KeyPress && evento->type() != QEvent::KeyRelease)
            return false;
        // Taken where the window receives it: the window then hands it to
        // no item, and the platform learns that it was handled.
        if (!qobject_cast<QWindow *>(destino))
            return false;
        auto *tecla = static_cast<QKeyEvent *>(evento);
        SesionMediosVexto *sesion = SesionMediosVexto::instancia();
        if (!esTeclaMultimedia(tecla->key()) || !sesion->activa())
            return false;
        if (evento->type() == QEvent::KeyPress && !tecla->isAutoRepeat())
            sesion->manejarTecla(tecla->key());
        evento->accept();
        return true;
    }
};

} // namespace

void instalarTeclasMultimediaDelTeclado()
{
    static FiltroTeclasMultimedia *filtro = nullptr;
    if (filtro || !QCoreApplication::instance())
        return;
    filtro = new FiltroTeclasMultimedia;
    QCoreApplication::instance()->installEventFilter(filtro);
}

#ifdef Q_OS_WIN

namespace {

class FiltroComandosWindows : public QAbstractNativeEventFilter
{
public:
    bool nativeEventFilter(const QByteArray &tipo, void *mensaje, qintptr *resultado) override
    {
        if (tipo != "windows_generic_MSG")
            return false;
        const MSG *msg = static_cast<const MSG *>(mensaje);
        if (msg->message != WM_APPCOMMAND)
            return false;
        const int tecla = teclaMultimediaDesdeComandoWindows(GET_APPCOMMAND_LPARAM(msg->lParam));
        // Nothing playing: Windows passes the command on (to another player).
        SesionMediosVexto *sesion = SesionMediosVexto::instancia();
        if (tecla == 0 || !sesion->activa())
            return false;
        // A keyboard's command follows its own key press, which the key
        // filter gives the player: carried out once, not twice.
        if (GET_DEVICE_LPARAM(msg->lParam) != FAPPCOMMAND_KEY && !sesion->manejarTecla(tecla))
            return false;
        if (resultado)
            *resultado = TRUE;   // the command was carried out
        return true;
    }
};

} // namespace

void instalarTeclasMultimediaWindows()
{
    static FiltroComandosWindows *filtro = nullptr;
    if (filtro || !QCoreApplication::instance())
        return;
    filtro = new FiltroComandosWindows;
    QCoreApplication::instance()->installNativeEventFilter(filtro);
}

#endif

} // namespace vexto
