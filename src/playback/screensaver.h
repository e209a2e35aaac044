#pragma once

#include <QObject>
#include <QString>

namespace vexto {

// Keeps the display awake while a video plays, through the desktop's
// screensaver service on the session bus. Without a session bus (or a
// service) it does nothing. Calls never block the interface thread.
// On Windows it is the thread's execution state, held while any player asks.
class InhibidorSalvapantallas : public QObject
{
    Q_OBJECT
public:
    explicit InhibidorSalvapantallas(QObject *parent = nullptr);
    ~InhibidorSalvapantallas() override; // releases a held inhibition

    void setActivo(bool activo);
    bool activo() const { return m_activo; }
#ifdef Q_OS_WIN
    // Players now keeping the display awake (tests).
    static int pedidosActivos();
#endif

private:
    bool m_activo = false;
#ifndef Q_OS_WIN
    void pedir();
    void soltar();
    static void liberar(quint32 cookie);

    quint32 m_cookie = 0;
    quint64 m_turno = 0;    // discards answers of calls made before the last change
#endif
};

} // namespace vexto
