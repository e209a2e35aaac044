// vexto-probe subtitle-lang: the subtitle language check on a local file.
#include "probe_commands.h"

#include "track_languages.h"

#include <QByteArray>

#include <iostream>
#include <iterator>
#include <string>

namespace vexto::probe {

namespace {

int probeSubtitleLang(const QStringList &args)
{
    if (args.size() != 1) {
        printUsage("subtitle-lang");
        return 2;
    }
    // All of stdin is read so a writer never meets a closed pipe; only its
    // start is checked, as the player does.
    std::string bytes{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
    if (bytes.size() > std::size_t(kBytesVerificacionSubtitulo))
        bytes.resize(std::size_t(kBytesVerificacionSubtitulo));

    const QString code = idiomaDeTextoSubtitulo(args.front(), QByteArray(bytes.data(), qsizetype(bytes.size())));
    std::cout << code.toStdString() << '\n' << std::flush;
    return 0;
}

const Registration reg{{"subtitle-lang", &probeSubtitleLang,
                        "subtitle-lang <declared-code>: stdin the subtitle file -> the language code to use for it "
                        "(en, pt or fr when a subtitle declared Spanish is clearly in one of them, else the "
                        "declared code); only the first 60000 bytes are read"}};

} // namespace

} // namespace vexto::probe
