#pragma once

// A live channel as the playlists describe it. Texts are UTF-8: the lists
// reach 100 000 channels, and the screens convert only what they show.

#include <string>
#include <utility>
#include <vector>

namespace vexto {

// Request headers of one address; only "User-Agent" and "Referer" occur, in
// the order they were first set.
using HeadersTv = std::vector<std::pair<std::string, std::string>>;

// One stream address of a channel: http or https, trimmed.
struct FuenteTv
{
    std::string url;
    HeadersTv headers;

    bool operator==(const FuenteTv &) const = default;
};

struct CanalTv
{
    std::string tvgId;            // may be empty
    std::string nombre;           // cleaned display name, never empty
    std::string logo;             // image address, may be empty
    std::string grupo;            // the playlist's group-title, white space collapsed; may be empty
    std::vector<FuenteTv> fuentes; // at least one, in the order found

    bool operator==(const CanalTv &) const = default;
};

} // namespace vexto
