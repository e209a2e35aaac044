#pragma once

// Pictures the double draws on request instead of shipping files: posters,
// backdrops, episode stills and cast photos, each a deterministic gradient
// with big shapes chosen by a seed, posters with their title in a blocky
// built-in lettering (no font database, so any thread may draw). JPEG.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <deque>

#include <httplib.h>

namespace vexto::demo {

enum class ImageShape {
    Poster,    // 2:3, title at the bottom
    Backdrop,  // 16:9, no text
    Still,     // 16:9, a small label in a corner
    Profile,   // 2:3, a head-and-shoulders silhouette
};

struct Drawing {
    ImageShape shape = ImageShape::Poster;
    int width = 500;  // clamped to 16..2000
    std::uint64_t seed = 0;
    std::string caption;  // posters: the title (UTF-8; Spanish accents drawn plain)
    std::string label;    // stills: e.g. "T1 E2"

    int height() const;
};

// The encoded JPEG; empty when encoding failed.
std::string drawJpeg(const Drawing &drawing, int quality = 80);

// Encoded images by address, so a poster asked for again costs nothing.
// Thread-safe; the oldest entries go once the byte budget is spent.
class ImageCache {
public:
    explicit ImageCache(size_t maxBytes = size_t(64) << 20);

    // The cached image for `key`, drawn from `drawing` when missing (outside the lock).
    std::shared_ptr<const std::string> obtain(const std::string &key, const Drawing &drawing);

    int drawn() const;   // images drawn so far
    int served() const;  // images handed out so far
    void resetCounts();

private:
    mutable std::mutex m_mutex;
    size_t m_maxBytes;
    size_t m_bytes = 0;
    std::map<std::string, std::shared_ptr<const std::string>> m_images;
    std::deque<std::string> m_order;  // insertion order, for eviction
    int m_drawn = 0;
    int m_served = 0;
};

// 200 with the JPEG and a long cache lifetime, as an image CDN answers; 500 when drawing failed.
void answerImage(httplib::Response &res, const std::shared_ptr<const std::string> &jpeg);

} // namespace vexto::demo
