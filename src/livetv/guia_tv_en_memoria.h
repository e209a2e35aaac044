#pragma once

// The programme guide live TV shows, kept for the life of the process beside
// the channel list in memory: the tab loads it, the TV player reads it. It
// belongs to one generation of that list, and goes with it when the sources
// or the account change. Interface thread only.

#include "guia_programas.h"

#include <QObject>
#include <QStringList>

namespace vexto {

class AlmacenGuias;

class GuiaTvEnMemoria : public QObject
{
    Q_OBJECT
public:
    // Null while there is none.
    static GuiaProgramasPtr guia();
    // The addresses it was read from (or is being read from).
    static QStringList direcciones();
    // Keeps the guide (null: none) of these addresses when `generacion` is the
    // channel list's current one; false (and nothing kept) for an older one.
    static bool guardar(GuiaProgramasPtr guia, QStringList direcciones, quint64 generacion);
    // The program's guide store (downloads and the disk cache), made on first use.
    static AlmacenGuias &almacen();
    // Emits cambiada() whenever the guide kept changes.
    static GuiaTvEnMemoria *avisos();

Q_SIGNALS:
    void cambiada();

private:
    using QObject::QObject;
};

} // namespace vexto
