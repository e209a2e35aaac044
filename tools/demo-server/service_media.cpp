// The stream host's media: the generated clips and live channel under
// /media/ (plain files, so Range requests are answered by cpp-httplib's static
// mount), plus two broken streams for the players' fallback paths.
#include "demo_server.h"
#include "services.h"

namespace vexto::demo {

void addMediaRoutes(DemoServer &server)
{
    httplib::Server &stream = server.listener(Listener::Stream);
    stream.set_file_extension_and_mimetype_mapping("m3u8", "application/vnd.apple.mpegurl");
    stream.set_file_extension_and_mimetype_mapping("ts", "video/mp2t");
    stream.set_file_extension_and_mimetype_mapping("srt", "application/x-subrip");
    stream.set_file_extension_and_mimetype_mapping("vtt", "text/vtt");
    stream.set_mount_point("/media/", server.mediaDir());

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
}

} // namespace vexto::demo
