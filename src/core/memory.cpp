#include "memory.h"

#include <QCoreApplication>
#include <QTimer>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace vexto {

void devolverMemoriaLibre(int delayMs)
{
    QTimer::singleShot(delayMs, QCoreApplication::instance(), [] {
#ifdef __GLIBC__
        malloc_trim(0);
#endif
    });
}

} // namespace vexto
