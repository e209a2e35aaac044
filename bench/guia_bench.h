#pragma once

// Programme-guide figures, for bench_livetv (or any bench's main) to call:
//   xmltv_parse_mb_per_s   one core reading a gzip guide of 2 000 channels x
//                          7 days built from the real fixtures' programmes
//                          (MB of XML per second, inflating included)
//   xmltv_rss_mb           resident memory that guide adds once read
//   epg_now_next_2000_ms   now/next for 2 000 cards, channels matched once
// plus a few figures around them (plain guide, matching, texts all distinct).
// Prints "name value unit" lines; details go to stderr.

#include "bytes_prueba.h"
#include "canales_tv.h"
#include "guia_programas.h"
#include "lector_xmltv.h"
#include "process_memory.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryFile>

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <optional>
#include <string>
#include <vector>

namespace vexto::bench_guia {

struct ProgramaFixture
{
    std::string dentro;       // the elements inside <programme>, as written
    std::int64_t duracion;    // seconds
};

// Every programme of the real guides, with its own length (half an hour when
// its stop says nothing usable).
inline std::vector<ProgramaFixture> programasDeFixtures()
{
    std::vector<ProgramaFixture> out;
    const QDir dir(QStringLiteral(VEXTO_FIXTURES_DIR "/xmltv"));
    for (const QString &n : dir.entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(n));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const std::string t = f.readAll().toStdString();
        for (size_t i = t.find("<programme "); i != std::string::npos; i = t.find("<programme ", i + 1)) {
            const size_t cierreAbre = t.find('>', i);
            const size_t fin = t.find("</programme>", i);
            if (cierreAbre == std::string::npos || fin == std::string::npos)
                break;
            const std::string abre = t.substr(i, cierreAbre - i);
            const auto attr = [&](const char *nombre) -> std::optional<std::int64_t> {
                const size_t p = abre.find(nombre);
                if (p == std::string::npos)
                    return std::nullopt;
                const size_t a = abre.find('"', p) + 1;
                return guia::leerHoraXmltv(abre.substr(a, abre.find('"', a) - a));
            };
            const auto s = attr(" start="), e = attr(" stop=");
            std::int64_t d = s && e && *e > *s && *e - *s <= 4 * 3600 ? *e - *s : 1800;
            out.push_back({t.substr(cierreAbre + 1, fin - cierreAbre - 1), d});
        }
    }
    return out;
}

inline std::string horaXmltv(std::int64_t s)
{
    const QDateTime t = QDateTime::fromSecsSinceEpoch(s, Qt::UTC);
    return t.toString(QStringLiteral("yyyyMMddHHmmss")).toStdString() + " +0000";
}

// canales x dias of programmes from desde (seconds), the fixtures' programmes
// in turn. distintos: every description made unique (no text repeats).
inline std::string construirGuia(std::int64_t desde, int canales, int dias, bool distintos, size_t *programas)
{
    const std::vector<ProgramaFixture> fuente = programasDeFixtures();
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tv generator-info-name=\"bench\">\n";
    for (int c = 0; c < canales; ++c)
        out += "  <channel id=\"Canal" + std::to_string(c) + ".es\"><display-name lang=\"es\">Canal " + std::to_string(c)
               + "</display-name><icon src=\"https://logos.example/" + std::to_string(c) + ".png\"/></channel>\n";
    size_t k = 0;
    for (int c = 0; c < canales; ++c) {
        const std::string id = "Canal" + std::to_string(c) + ".es";
        for (std::int64_t t = desde; t < desde + std::int64_t(dias) * 86400;) {
            const ProgramaFixture &p = fuente[k++ % fuente.size()];
            std::string dentro = p.dentro;
            if (distintos) {
                const size_t d = dentro.find("</desc>");
                const std::string marca = " #" + std::to_string(k);
                if (d != std::string::npos)
                    dentro.insert(d, marca);
                else
                    dentro += "<desc>" + marca + "</desc>";
            }
            out += "  <programme start=\"" + horaXmltv(t) + "\" stop=\"" + horaXmltv(t + p.duracion) + "\" channel=\""
                   + id + "\">" + dentro + "</programme>\n";
            t += p.duracion;
        }
    }
    out += "</tv>\n";
    if (programas)
        *programas = k;
    return out;
}


// Reads the file as the guide store does (from disk, in pieces).
inline GuiaProgramasPtr leerArchivo(const QString &ruta, qint64 ahoraMs, double *segundos)
{
    QFile f(ruta);
    f.open(QIODevice::ReadOnly);
    OpcionesXmltv op;
    op.idioma = QStringLiteral("es");
    op.ahoraMs = ahoraMs;
    QElapsedTimer t;
    t.start();
    GuiaProgramasPtr g = guia::leerXmltv(std::vector<QIODevice *>{&f}, op).guia;
    if (segundos)
        *segundos = double(t.nsecsElapsed()) / 1e9;
    return g;
}

inline QString escribirTemporal(const QByteArray &bytes)
{
    QTemporaryFile f(QDir::tempPath() + QStringLiteral("/guia-bench-XXXXXX"));
    f.setAutoRemove(false);
    f.open();
    f.write(bytes);
    return f.fileName();
}

inline void medir()
{
    constexpr std::int64_t kAhora = 1'704'110'400; // 2024-01-01 12:00 UTC
    constexpr int kCanales = 2000;
    const qint64 pid = QCoreApplication::applicationPid();

    size_t programas = 0;
    const std::string plano = construirGuia(kAhora - 3600, kCanales, 7, false, &programas);
    const QString rutaGz = escribirTemporal(test::gzip(QByteArray::fromStdString(plano)));
    const QString rutaPlano = escribirTemporal(QByteArray::fromStdString(plano));
    const double mb = double(plano.size()) / 1e6;
    std::fprintf(stderr, "  guide: %d channels x 7 days, %zu programmes, %.1f MB of XML, %.1f MB gzip\n", kCanales,
                 programas, mb, double(QFile(rutaGz).size()) / 1e6);

    // Best of three: the figure is the machine's, not its neighbours'.
    const auto mejor = [&](const QString &ruta) {
        double s = 1e9;
        for (int i = 0; i < 3; ++i) {
            double t = 0;
            leerArchivo(ruta, kAhora * 1000, &t);
            s = std::min(s, t);
        }
        return s;
    };
    std::printf("xmltv_parse_mb_per_s %.1f MB/s\n", mb / mejor(rutaGz));
    std::printf("xmltv_parse_plain_mb_per_s %.1f MB/s\n", mb / mejor(rutaPlano));

    malloc_trim(0);
    const qint64 antes = residentKb(pid);
    GuiaProgramasPtr g = leerArchivo(rutaGz, kAhora * 1000, nullptr);
    malloc_trim(0);
    const qint64 despues = residentKb(pid);
    std::printf("xmltv_rss_mb %.1f MB\n", double(despues - antes) / 1024.0);
    std::fprintf(stderr, "  kept: %zu channels, %zu programmes, %.1f MB of texts\n", g->totalCanales(),
                 g->totalProgramas(), double(g->bytesTexto()) / 1e6);

    // The tab's path: a playlist of 2 000 channels matched once, then now/next
    // for every card.
    QString lista = QStringLiteral("#EXTM3U\n");
    for (int c = 0; c < kCanales; ++c)
        lista += QStringLiteral("#EXTINF:-1 tvg-id=\"Canal%1.es@HD\",Canal %1 (720p)\nhttps://tv.example/%1.m3u8\n").arg(c);
    const CatalogoCanalesTvPtr catalogo = canales::construirCatalogo({lista});
    QElapsedTimer t;
    t.start();
    const std::vector<std::int32_t> emparejados = guia::emparejarCatalogo(*g, *catalogo);
    std::printf("epg_match_2000_ms %.2f ms\n", double(t.nsecsElapsed()) / 1e6);
    size_t conAhora = 0;
    constexpr int kVueltas = 200;
    t.start();
    for (int v = 0; v < kVueltas; ++v) {
        const qint64 momento = (kAhora + v * 97) * 1000;
        for (const std::int32_t c : emparejados)
            conAhora += g->ahoraYSiguiente(c, momento).ahora ? 1 : 0;
    }
    std::printf("epg_now_next_2000_ms %.3f ms\n", double(t.nsecsElapsed()) / 1e6 / kVueltas);
    std::fprintf(stderr, "  %zu of %d cards with a programme on air\n", conAhora / kVueltas, kCanales);
    t.start();
    for (int v = 0; v < 20; ++v)
        for (size_t i = 0; i < catalogo->size(); ++i)
            conAhora += g->ahoraYSiguiente(g->buscarCanal(catalogo->tvgId(i), catalogo->nombre(i)), kAhora * 1000)
                            .siguiente
                        ? 1
                        : 0;
    std::printf("epg_now_next_with_match_2000_ms %.3f ms\n", double(t.nsecsElapsed()) / 1e6 / 20);
    g.reset();
    QFile::remove(rutaPlano);

    // Every description distinct: the texts cannot be shared.
    // Built and written in its own statement, so none of it is held while measured.
    const QString rutaDistintos =
        escribirTemporal(test::gzip(QByteArray::fromStdString(construirGuia(kAhora - 3600, kCanales, 7, true, nullptr))));
    malloc_trim(0);
    const qint64 antes2 = residentKb(pid);
    g = leerArchivo(rutaDistintos, kAhora * 1000, nullptr);
    malloc_trim(0);
    std::printf("xmltv_rss_distinct_texts_mb %.1f MB\n", double(residentKb(pid) - antes2) / 1024.0);
    g.reset();
    QFile::remove(rutaDistintos);
    QFile::remove(rutaGz);
}

} // namespace vexto::bench_guia
