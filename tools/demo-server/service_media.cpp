// The stream host's media: the generated clips and live channel under
// /media/ (plain files, so Range requests are answered by cpp-httplib's static
// mount), plus three broken streams for the players' fallback paths:
//   /media/dead.mp4        404
//   /media/stall.mp4       never answers; the connection stays open until the
//                          client gives up or the double stops
//   /media/stallafter.mp4  movie.mp4's headers and its first 3 to 4 seconds, under
//                          the whole file's Content-Length (Range gives 206 as
//                          usual), then nothing more until the client gives up
//                          or the double stops; 404 while movie.mp4 is missing
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

#include "demo_server.h"
#include "services.h"

namespace vexto::demo {
namespace {

// movie.mp4 is 30 s long; a player gets this much of it before the stall.
constexpr std::uint64_t kMovieSeconds = 30;
constexpr std::uint64_t kSecondsBeforeStall = 4;
constexpr std::uint64_t kChunk = 64 * 1024;

std::uint64_t bigEndian(const unsigned char *p, int bytes)
{
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | p[i];
    return v;
}

// Where the stall begins: the media data's first seconds past the headers
// (movie.mp4 has its moov before the mdat), found from the top-level boxes.
// A file without a readable mdat is cut at the same share of its size.
std::uint64_t stallOffset(std::ifstream &file, std::uint64_t size)
{
    std::uint64_t cut = size * kSecondsBeforeStall / kMovieSeconds;
    std::uint64_t at = 0;
    unsigned char h[16];
    while (at + 8 <= size) {
        file.seekg(std::streamoff(at));
        if (!file.read(reinterpret_cast<char *>(h), 8))
            break;
        std::uint64_t box = bigEndian(h, 4);
        std::uint64_t header = 8;
        if (box == 1) {  // a 64-bit size follows the type
            if (!file.read(reinterpret_cast<char *>(h + 8), 8))
                break;
            box = bigEndian(h + 8, 8);
            header = 16;
        } else if (box == 0) {  // up to the end of the file
            box = size - at;
        }
        if (box < header)
            break;
        if (std::memcmp(h + 4, "mdat", 4) == 0) {
            const std::uint64_t payload = std::min(box, size - at) - header;
            cut = at + header + payload * kSecondsBeforeStall / kMovieSeconds;
            break;
        }
        at += box;
    }
    file.clear();
    return std::clamp<std::uint64_t>(cut, 1, size - 1);  // always something, never all
}

void answerStallAfter(DemoServer &server, const httplib::Request &req, httplib::Response &res)
{
    auto file = std::make_shared<std::ifstream>(server.mediaDir() + "/movie.mp4", std::ios::binary);
    const std::uint64_t size = *file && file->seekg(0, std::ios::end) ? std::uint64_t(file->tellg()) : 0;
    if (size < 2) {
        res.status = 404;
        res.set_content("not found", "text/plain");
        return;
    }
    if (req.ranges.size() == 1) {
        // cpp-httplib would answer a range past the end with a broken connection.
        const auto [first, last] = req.ranges.front();
        const long long start = first >= 0 ? first : (long long)size - last;
        if (start >= (long long)size) {
            res.status = 416;
            res.set_header("Content-Range", "bytes */" + std::to_string(size));
            return;
        }
    }
    const std::uint64_t cut = stallOffset(*file, size);
    res.set_header("Accept-Ranges", "bytes");
    // With a status left unset, cpp-httplib turns a Range into 206 and asks
    // the provider for the range's bytes only.
    res.set_content_provider(
        size, "video/mp4",
        [file, cut, &server, &req](size_t offset, size_t length, httplib::DataSink &sink) {
            if (offset < cut) {
                std::vector<char> buf(std::min<std::uint64_t>({length, cut - offset, kChunk}));
                file->seekg(std::streamoff(offset));
                if (!file->read(buf.data(), std::streamsize(buf.size())))
                    return false;
                return sink.write(buf.data(), buf.size());
            }
            // Returns once the client hangs up or the double stops, the
            // connection closed either way.
            server.hold(req);
            return false;
        });
}

} // namespace

void keepRangesInBounds(httplib::Server &listener)
{
    listener.set_post_routing_handler([](const httplib::Request &, httplib::Response &res) {
        if (res.status != 206)
            return;
        long long first = 0;
        long long last = 0;
        long long total = 0;
        if (std::sscanf(res.get_header_value("Content-Range").c_str(), "bytes %lld-%lld/%lld", &first, &last,
                        &total)
                != 3
            || last < total || first >= total)
            return;
        last = total - 1;
        res.headers.erase("Content-Range");
        res.set_header("Content-Range",
                       "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" + std::to_string(total));
        if (res.body.empty()) {  // a content provider: its length was announced from the range too
            res.headers.erase("Content-Length");
            res.set_header("Content-Length", std::to_string(last - first + 1));
        }
    });
}

void addMediaRoutes(DemoServer &server)
{
    httplib::Server &stream = server.listener(Listener::Stream);
    stream.set_file_extension_and_mimetype_mapping("m3u8", "application/vnd.apple.mpegurl");
    stream.set_file_extension_and_mimetype_mapping("ts", "video/mp2t");
    stream.set_file_extension_and_mimetype_mapping("srt", "application/x-subrip");
    stream.set_file_extension_and_mimetype_mapping("vtt", "text/vtt");
    stream.set_mount_point("/media/", server.mediaDir());
    keepRangesInBounds(stream);

    // Files win over routes, so these names must never exist in the media folder.
    stream.Get("/media/dead.mp4", [](const httplib::Request &, httplib::Response &res) {
        res.status = 404;
        res.set_content("not found", "text/plain");
    });
    stream.Get("/media/stall.mp4", [&server](const httplib::Request &req, httplib::Response &res) {
        // Returns only when the double stops or the client gives up; the
        // connection is closed by then, so the status goes nowhere.
        server.hold(req);
        res.status = 503;
    });
    stream.Get("/media/stallafter.mp4", [&server](const httplib::Request &req, httplib::Response &res) {
        answerStallAfter(server, req, res);
    });
}

} // namespace vexto::demo
