#pragma once

#include <string>

namespace vexto::demo::media {

// The clips and the live channel the stream host serves, made with the ffmpeg
// command line into a cache directory and reused while the stamp matches:
//   movie.mp4      30 s, 640x360 H.264, AAC tracks "spa" and "eng" (different tones)
//   feature.mp4    movie.mp4 five times over (2 min 30 s): what the addon offers
//                  for movies, long enough for progress to be kept
//   episode.mp4    20 s, one AAC track
//   live/chan1/    HLS, 2 s segments over 20 s of test pattern with a running clock
std::string defaultDir();  // <user cache>/vexto-demo-server/media

struct Result {
    bool ok = false;
    bool made = false;   // false: reused what was there
    double seconds = 0;  // time spent making them
    std::string error;
};

bool isCurrent(const std::string &dir);
Result ensure(const std::string &dir);

} // namespace vexto::demo::media
