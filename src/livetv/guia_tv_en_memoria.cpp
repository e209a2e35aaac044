/*
 * Keeps the guide on show, with its addresses, in one function-local static that the getters copy
 * out and guardar() replaces. The getters and guardar() go through avisos() first, whose first
 * call subscribes to the channel list being emptied, so a guide is dropped along with its list.
 * Nothing here takes a lock.
 */
#include "guia_tv_en_memoria.h"

#include "almacen_guias.h"
#include "canales_tv.h"

#include <QCoreApplication>

namespace vexto {

namespace {

struct Estado
{
    GuiaProgramasPtr guia;
    QStringList direcciones;
};

Estado &estado()
{
    static Estado e;
    return e;
}

} // namespace

GuiaTvEnMemoria *GuiaTvEnMemoria::avisos()
{
    static GuiaTvEnMemoria *const a = [] {
        auto *nuevo = new GuiaTvEnMemoria(QCoreApplication::instance());
        CanalesTvEnMemoria::install();
        // A guide goes with the list it was loaded for.
        QObject::connect(CanalesTvEnMemoria::avisos(), &CanalesTvEnMemoria::vaciada, nuevo, [nuevo] {
            Estado &e = estado();
            // Noted before the reset, so emptying a list that had no guide emits nothing.
            const bool habia = e.guia != nullptr;
            e = {};
            if (habia)
                Q_EMIT nuevo->cambiada();
        });
        return nuevo;
    }();
    return a;
}

GuiaProgramasPtr GuiaTvEnMemoria::guia()
{
    avisos();
    return estado().guia;
}

QStringList GuiaTvEnMemoria::direcciones()
{
    avisos();
    return estado().direcciones;
}

bool GuiaTvEnMemoria::guardar(GuiaProgramasPtr guia, QStringList direcciones, quint64 generacion)
{
    GuiaTvEnMemoria *a = avisos();
    if (generacion != CanalesTvEnMemoria::generacion())
        return false;
    Estado &e = estado();
    // Compared before the move empties the argument. The same guide with other addresses is stored
    // without a signal.
    const bool cambia = e.guia != guia;
    e.guia = std::move(guia);
    e.direcciones = std::move(direcciones);
    if (cambia)
        Q_EMIT a->cambiada();
    return true;
}

AlmacenGuias &GuiaTvEnMemoria::almacen()
{
    static AlmacenGuias *const a = new AlmacenGuias(QString(), QCoreApplication::instance());
    return *a;
}

} // namespace vexto
