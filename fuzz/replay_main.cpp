// Runs a fuzz target's LLVMFuzzerTestOneInput once over every file of the
// folders (or files) given, in name order. Built with the normal compiler, it
// turns each corpus into a regression check; the clang build links libFuzzer
// in its place.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdint>
#include <cstdio>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int *argc, char ***argv);

namespace {

bool correr(const QString &ruta)
{
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "replay: cannot read %s\n", qPrintable(ruta));
        return false;
    }
    const QByteArray datos = f.readAll();
    // A copy of exactly the input's size, so that reads past its end are
    // caught by the sanitizers as they are under libFuzzer.
    std::vector<uint8_t> copia(datos.begin(), datos.end());
    LLVMFuzzerTestOneInput(copia.data(), copia.size());
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <corpus folder or file>...\n", argv[0]);
        return 2;
    }
    int corridos = 0;
    bool ok = true;
    for (int i = 1; i < argc; ++i) {
        const QString ruta = QString::fromLocal8Bit(argv[i]);
        if (QFileInfo(ruta).isDir()) {
            const QDir dir(ruta);
            const QStringList nombres = dir.entryList(QDir::Files, QDir::Name);
            for (const QString &n : nombres) {
                ok = correr(dir.filePath(n)) && ok;
                ++corridos;
            }
        } else {
            ok = correr(ruta) && ok;
            ++corridos;
        }
    }
    std::printf("replay: %d inputs\n", corridos);
    return ok && corridos > 0 ? 0 : 1;
}
