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

void limitarArenasMemoria()
{
#ifdef __GLIBC__
    mallopt(M_ARENA_MAX, 2);
    // Picture buffers (decoded posters, scaled copies) are large and short-
    // lived: a fixed threshold keeps them in their own mappings, handed back
    // on free, instead of glibc raising the threshold and parking them in
    // the heap.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}

} // namespace vexto
