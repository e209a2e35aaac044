// Ranking figure: time to turn 1 000 raw stream objects into the player's
// list, the work done on every press of a play button. Prints
// "name value unit" lines.

#include "ranking.h"

#include <QElapsedTimer>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

using namespace vexto;

namespace {

// Fixed-seed generator so that every run ranks the same input.
struct Lcg
{
    std::uint64_t state = 0x9E3779B97F4A7C15ULL;
    std::uint32_t next()
    {
        // Unsigned arithmetic wraps modulo 2^64, which is the modulus this linear congruential
        // step relies on.
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        // The low bits of such a generator repeat after short cycles, so the top 31 are returned;
        // results stay below 2^31.
        return std::uint32_t(state >> 33);
    }
    // N comes from the array itself, so a table can grow without a count to update. An entry
    // listed twice is twice as likely to be drawn.
    template <std::size_t N>
    const char *pick(const char *const (&items)[N]) { return items[next() % N]; }
};

// All streams share one generator, so adding, removing or moving a draw shifts the later ones, and
// figures no longer compare with earlier runs.
Json buildStreams(int count)
{
    const char *const addons[] = {"Torrentio", "MediaFusion", "Comet", "Peerflix", "Jackettio"};
    const char *const tags[] = {"[TB+]", "[TB download]", "TB⚡", "TB⏳", "cached", "", "", "download to debrid"};
    const char *const qualities[] = {"2160p", "4K", "1080p", "720p", "480p", "576p", "360p", "240p", "", "1080p 720p"};
    const char *const titles[] = {"Dune Part Two", "Dune: Parte Dos", "El Señor de los Anillos", "Oppenheimer",
                                  "Pokémon Detective Pikachu", "Dunes", "Random Show"};
    const char *const extras[] = {"", "", "", "", "HDCAM", "TS", "Sample", "Featurette", "trailer", "AV1", "x265 HEVC",
                                  "WEB-DL DDP5.1", "Añtc", "Telesync"};
    const char *const exts[] = {"mkv", "mp4", "srt", "avi", "nfo", "mkv", "mkv"};
    const char *const schemes[] = {"https://", "http://", "https://", "magnet:?xt=urn:btih:", "https://", ""};

    Lcg rng;
    Json streams = Json::array();
    for (int i = 0; i < count; ++i) {
        // One draw decides two rare cases: 0 gives a malformed entry and 1 a repeated id, each
        // about one time in forty.
        const unsigned kind = rng.next() % 40;
        if (kind == 0) { // garbage the network may send
            // Odd positions hold null and even ones a bare integer, so neither is an object.
            streams.push_back(i % 2 ? Json(nullptr) : Json(i));
            continue;
        }
        const std::string title = rng.pick(titles);
        const std::string quality = rng.pick(qualities);
        const std::string extra = rng.pick(extras);
        Json s = Json::object();
        // A few repeats of earlier addresses.
        const int id = kind == 1 && i > 10 ? i - 7 : i;
        // With kind 1 and i = 20, id is 13, giving host cdn0 and path /stream/13/; scheme and
        // extension are still drawn anew.
        s["url"] = std::string(rng.pick(schemes)) + "cdn" + std::to_string(id % 13) + ".example.net/stream/"
                   + std::to_string(id) + "/video." + rng.pick(exts);
        s["name"] = std::string(rng.pick(addons)) + "\n" + rng.pick(tags) + " " + quality;
        s["title"] = title + " S0" + std::to_string(1 + rng.next() % 3) + "E0" + std::to_string(1 + rng.next() % 9)
                     + " " + quality + " " + extra + "\n👤 " + std::to_string(rng.next() % 500) + " 💾 "
                     + std::to_string(rng.next() % 40) + ".2 GB ⚙️ ThePirateBay";
        if (rng.next() % 3 == 0)
            s["description"] = "Multi Audio | Español Latino | English | Subs";
        Json hints = Json::object();
        hints["bingeGroup"] = "group-" + std::to_string(rng.next() % 20);
        if (rng.next() % 4)
            hints["filename"] = title + "." + quality + "." + extra + ".mkv";
        // The size arrives as an integer, a floating-point number, text or, in two cases of five,
        // not at all.
        switch (rng.next() % 5) {
        // Widened before multiplying, since a 31-bit draw times 7 can exceed 32 bits.
        case 0: hints["videoSize"] = std::int64_t(rng.next()) * 7; break;
        case 1: hints["videoSize"] = double(rng.next()) * 3.5; break;
        case 2: hints["videoSize"] = "unknown"; break;
        default: break;
        }
        if (rng.next() % 6 == 0)
            hints["proxyHeaders"] = {{"request", {{"User-Agent", "Addon/1.0"}, {"Referer", "https://example.net/"}}}};
        s["behaviorHints"] = std::move(hints);
        if (rng.next() % 8 == 0)
            s["headers"] = {{"Authorization", "Bearer abc"}, {"X-Empty", " "}};
        streams.push_back(std::move(s));
    }
    return streams;
}

} // namespace

int main()
{
    const Json streams = buildStreams(1000);
    const QStringList titles{QStringLiteral("Dune: Parte Dos"), QStringLiteral("Dune Part Two"), QString(),
                             QStringLiteral("Dune: Part Two")};
    OpcionesFuentes episodio;
    episodio.temporada = 1;
    episodio.episodio = 5;
    episodio.esEpisodio = true;

    // Warm-up compiles the patterns and fills caches.
    std::size_t sink = extraerFuentesStreaming(streams, titles).size();

    const int runs = 41;
    std::vector<double> ms;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer clock;
        clock.start();
        // Odd runs rank as an episode, even ones with default options: 20 and 21 of the 41. Adding
        // the size to sink keeps each result in use.
        sink += extraerFuentesStreaming(streams, titles, r % 2 ? episodio : OpcionesFuentes{}).size();
        ms.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    // Only the middle element needs its sorted place: index 20 of 41, with 20 samples on either
    // side.
    std::nth_element(ms.begin(), ms.begin() + runs / 2, ms.end());
    std::printf("ranking_1000_streams %.3f ms\n", ms[runs / 2]);
    return sink == 0 ? 1 : 0;
}
