// Programme-guide figures (see guia_bench.h), on their own: a process that
// holds nothing else, so the memory a guide adds is measured alone.

#include "guia_bench.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    vexto::bench_guia::medir();
    return 0;
}
