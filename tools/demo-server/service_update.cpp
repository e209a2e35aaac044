// The installer download of the update check: a small generated file that
// is not a program, or a real installer named at start, signed with the
// double's own fixed Ed25519 key (a real installer also carries its own
// Authenticode signature, which the Windows program checks instead).
#include "service_update.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <stdexcept>

#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include "demo_server.h"
#include "services.h"

namespace vexto::demo {
namespace {

using Json = nlohmann::ordered_json;

// Fixed seeds, so the publisher setting of a demo build never changes.
constexpr unsigned char kSeed[32] = {0x56, 0x65, 0x78, 0x74, 0x6f, 0x20, 0x44, 0x61, 0x7a, 0x69, 0x72,
                                     0x20, 0x64, 0x65, 0x6d, 0x6f, 0x20, 0x69, 0x6e, 0x73, 0x74, 0x61,
                                     0x6c, 0x6c, 0x65, 0x72, 0x20, 0x6b, 0x65, 0x79, 0x20, 0x31};
// Signs only when the signature setting is "bad": the result is a well-formed signature of the
// right length that does not verify under the published key.
constexpr unsigned char kOtherSeed[32] = {0x4e, 0x6f, 0x74, 0x20, 0x74, 0x68, 0x65, 0x20, 0x70, 0x75, 0x62,
                                          0x6c, 0x69, 0x73, 0x68, 0x65, 0x72, 0x27, 0x73, 0x20, 0x6b, 0x65,
                                          0x79, 0x20, 0x61, 0x74, 0x20, 0x61, 0x6c, 0x6c, 0x2e, 0x2e};

using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

// Ed25519 takes the 32 raw bytes as the whole private key, so the same seed gives the same key on
// every run. The seed must point to at least 32 bytes. Throws instead of returning an empty
// pointer, so callers use the key unchecked.
KeyPtr privateKey(const unsigned char *seed)
{
    KeyPtr key(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, seed, 32), &EVP_PKEY_free);
    if (!key)
        throw std::runtime_error("Ed25519 is not available");
    return key;
}

// Ed25519 signs the whole message in one call: the digest argument stays null and there is no
// update step. The signature is deterministic, so rebuilding with the same bytes and seed gives
// the same 64 bytes.
std::string sign(const unsigned char *seed, const std::string &data)
{
    KeyPtr key = privateKey(seed);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    std::string sig(64, '\0');
    size_t len = sig.size();
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1
        || EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char *>(sig.data()), &len,
                          reinterpret_cast<const unsigned char *>(data.data()), data.size())
               != 1)
        throw std::runtime_error("signing failed");
    sig.resize(len);
    return sig;
}

std::string base64(const std::string &bytes)
{
    // EVP_EncodeBlock also writes a closing NUL, hence the extra byte. A 32-byte key needs 4 *
    // ((32 + 2) / 3) + 1 = 45 bytes; the call returns 44, and the resize drops the NUL.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char *>(out.data()),
                                  reinterpret_cast<const unsigned char *>(bytes.data()),
                                  static_cast<int>(bytes.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

struct Config {
    size_t sizeBytes = 256 * 1024;
    bool sizeGiven = false;  // a size asked for: the stand-in is served even when a file was named
    bool chunked = false;
    int pieceDelayMs = 0;
    std::string signature = "valid";
    bool tampered = false;  // one byte of the served installer changed after signing
};

struct State {
    std::mutex mutex;
    Config config;
    std::string fileName;   // the real installer served, if one was named
    // Stays as read at start; rebuild() tampers with a copy, so turning tampered off brings the
    // original bytes back.
    std::string fileBytes;
    std::string installer;  // what is served: the file, or made for config.sizeBytes
    std::string signature;  // of installer, by the key config.signature names
    int installerDownloads = 0;
    int signatureDownloads = 0;

    // Derives installer and signature from config and must run after every change to it. Callers
    // hold the mutex once the routes share the state.
    void rebuild()
    {
        installer.clear();
        if (!fileName.empty() && !config.sizeGiven) {
            installer = fileBytes;
        } else {
            const std::string head = "VEXTO-DAZIR-DEMO-INSTALLER (not a program)\n";
            // The first round appends the 43-byte head, later ones a letter each: i = 1 gives 'h',
            // i = 2 gives 'o'. The content depends on the size alone. A size of 0 skips the loop,
            // and for a size of 10 the resize below cuts the head short.
            for (size_t i = 0; installer.size() < config.sizeBytes; ++i)
                installer += i == 0 ? head : std::string(1, static_cast<char>('a' + (i * 7) % 26));
            installer.resize(config.sizeBytes);
        }
        signature = config.signature == "missing" ? std::string()
                                                  : sign(config.signature == "bad" ? kOtherSeed : kSeed, installer);
        // Changed on the way: neither signature matches any more.
        if (config.tampered && !installer.empty())
            installer[installer.size() / 2] = static_cast<char>(installer[installer.size() / 2] ^ 0x01);
    }
};


// The caller holds the mutex. sizeBytes is the setting and installerBytes the length really
// served; they differ while a named file is served. installerFile keeps its name even when a
// requested size has replaced the file.
Json stateJson(const State &s)
{
    return Json{{"config", {{"sizeBytes", s.config.sizeBytes},
                            {"chunked", s.config.chunked},
                            {"pieceDelayMs", s.config.pieceDelayMs},
                            {"signature", s.config.signature},
                            {"tampered", s.config.tampered}}},
                {"installerFile", s.fileName},
                {"installerBytes", s.installer.size()},
                {"publisher", demoInstallerPublisher()},
                {"downloads", {{"installer", s.installerDownloads}, {"signature", s.signatureDownloads}}}};
}

void applyControl(State &s, const Json &change)
{
    if (!change.is_object())
        throw std::invalid_argument("expected a JSON object");
    // Changes gather in a copy, so a setting refused halfway leaves the live config alone. The
    // reset applies first wherever it stands in the object: {"sizeBytes": 1000, "reset": true}
    // ends with the defaults and a size of 1000.
    Config c = change.value("reset", false) ? Config{} : s.config;
    for (auto it = change.begin(); it != change.end(); ++it) {
        const std::string &k = it.key();
        const Json &v = it.value();
        if (k == "reset") {
            if (!v.is_boolean())
                throw std::invalid_argument("reset must be a boolean");
        } else if (k == "sizeBytes") {
            // Negative numbers and fractions fail the type test before the value is read. 67108864
            // is still accepted, 67108865 is not.
            if (!v.is_number_unsigned() || v.get<size_t>() > 64u * 1024 * 1024)
                throw std::invalid_argument("sizeBytes must be an integer from 0 to 64 MiB");
            c.sizeBytes = v.get<size_t>();
            // Stays set until a reset, which is the way back to a named installer; even asking for
            // the default size switches to the generated one.
            c.sizeGiven = true;
        } else if (k == "chunked") {
            if (!v.is_boolean())
                throw std::invalid_argument("chunked must be a boolean");
            c.chunked = v.get<bool>();
        } else if (k == "pieceDelayMs") {
            if (!v.is_number_unsigned() || v.get<int>() > 10000)
                throw std::invalid_argument("pieceDelayMs must be an integer from 0 to 10000");
            c.pieceDelayMs = v.get<int>();
        } else if (k == "signature") {
            if (!v.is_string() || (v != "valid" && v != "bad" && v != "missing"))
                throw std::invalid_argument("signature must be \"valid\", \"bad\" or \"missing\"");
            c.signature = v.get<std::string>();
        } else if (k == "tampered") {
            if (!v.is_boolean())
                throw std::invalid_argument("tampered must be a boolean");
            c.tampered = v.get<bool>();
        } else {
            throw std::invalid_argument("unknown setting " + k);
        }
    }
    // Done after the loop, so a refused change keeps the counts too.
    if (change.value("reset", false)) {
        s.installerDownloads = 0;
        s.signatureDownloads = 0;
    }
    s.config = std::move(c);
    s.rebuild();
}

// The default 262144 bytes make 16 pieces; with a delay of 100 ms that is 15 pauses, or 16 when
// chunked, where the closing call waits as well.
constexpr size_t kPiece = 16 * 1024;

// Sends body in pieces so that a client sees several chunks arrive.
void sendInPieces(DemoServer &server, httplib::Response &res, std::shared_ptr<const std::string> body,
                  bool chunked, std::chrono::milliseconds pause)
{
    // Waits before every piece but the first; false when the double stops.
    auto paced = [&server, pause](size_t offset) {
        return offset == 0 || pause.count() == 0 || server.sleepFor(pause);
    };
    // An empty installer is answered directly, without a provider, even when chunked is set.
    if (body->empty()) {
        res.set_content(std::string(), "application/octet-stream");
        return;
    }
    if (chunked) {
        // The provider runs after the route handler has returned, so it holds body and paced by
        // value.
        res.set_chunked_content_provider("application/octet-stream", [body, paced](size_t offset, httplib::DataSink &sink) {
            if (!paced(offset))
                return false;
            // The end is found on an extra call: 40000 bytes go out as 16384, 16384 and 7232, then
            // the call at offset 40000 ends the stream.
            if (offset >= body->size()) {
                sink.done();
                return true;
            }
            return sink.write(body->data() + offset, std::min(kPiece, body->size() - offset));
        });
        return;
    }
    res.set_content_provider(body->size(), "application/octet-stream",
                             [body, paced](size_t offset, size_t length, httplib::DataSink &sink) {
                                 // length is what remains to be sent; writing less is fine, as the
                                 // library calls again from the new offset. Returning false breaks
                                 // off the transfer.
                                 return paced(offset) && sink.write(body->data() + offset, std::min(length, kPiece));
                             });
}

} // namespace

// Derived from kSeed whatever the signature setting, so "bad" never changes the publisher. The
// result is 52 characters: the 8 of the prefix and 44 of Base64.
std::string demoInstallerPublisher()
{
    KeyPtr key = privateKey(kSeed);
    std::string pub(32, '\0');
    size_t len = pub.size();
    if (EVP_PKEY_get_raw_public_key(key.get(), reinterpret_cast<unsigned char *>(pub.data()), &len) != 1)
        throw std::runtime_error("Ed25519 public key unavailable");
    pub.resize(len);
    return "ed25519:" + base64(pub);
}

void addUpdateRoutes(DemoServer &server)
{
    auto s = std::make_shared<State>();
    // The file is read once, here; later changes on disk are not served. An unreadable file throws
    // before any update route is added.
    if (!server.options().installerFile.empty()) {
        std::ifstream in(server.options().installerFile, std::ios::binary);
        if (!in)
            throw std::runtime_error("cannot read the installer " + server.options().installerFile);
        s->fileName = server.options().installerFile;
        s->fileBytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Needs no lock, as no handler shares the state yet. The first request already finds a signed
    // installer.
    s->rebuild();
    httplib::Server &web = server.listener(Listener::Web);

    web.Get(std::string(kInstallerPath) + R"(\.sig)", [s](const httplib::Request &, httplib::Response &res) {
        std::lock_guard lock(s->mutex);
        // Counted before the check below, so a request answered with 404 counts as well.
        ++s->signatureDownloads;
        if (s->config.signature == "missing") {
            res.status = 404;
            res.set_content("not found", "text/plain");
            return;
        }
        res.set_content(s->signature, "application/octet-stream");
    });
    web.Get(kInstallerPath, [s, &server](const httplib::Request &, httplib::Response &res) {
        std::lock_guard lock(s->mutex);
        ++s->installerDownloads;
        // The body gets its own copy of the installer under the lock, so a control change during a
        // slow download alters neither its bytes nor its pace, and the lock is not held while
        // sending.
        sendInPieces(server, res, std::make_shared<const std::string>(s->installer), s->config.chunked,
                     std::chrono::milliseconds(s->config.pieceDelayMs));
    });

    addServiceControl(
        web, "/__demo/update",
        [s](const Json &change) {
            std::lock_guard lock(s->mutex);
            applyControl(*s, change);
        },
        [s] {
            std::lock_guard lock(s->mutex);
            return stateJson(*s);
        });
}

} // namespace vexto::demo
