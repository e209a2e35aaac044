#include "image_cache.h"

#include "clock.h"
#include "http.h"

#include <QBuffer>
#include <QCache>
#include <QCoreApplication>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QImage>
#include <QImageReader>
#include <QMutex>
#include <QNetworkCacheMetaData>
#include <QNetworkDiskCache>
#include <QPointer>
#include <QQuickImageResponse>
#include <QQuickTextureFactory>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

namespace vexto {

namespace {

// Files, not decoded pixels: a poster is some 20 kB here against 160 kB
// decoded, so this holds far more than a session shows.
constexpr qint64 kDefaultMemoryBudget = 32LL * 1024 * 1024;
// Enough to keep HTTP/1.1 connections to one image host busy; the rest wait
// in line, so a long row does not start its time limits all at once.
constexpr int kMaxDownloads = 8;
constexpr int kTimeoutMs = 15000;
// A picture's file, announced or not: a body past this is cut off as it
// arrives. Far above any poster or logo.
constexpr qint64 kMaxBytes = 8LL * 1024 * 1024;
// What one decode may allocate, whatever the file claims: a small file can
// describe a huge picture.
constexpr qint64 kMaxDecodedBytes = 64LL * 1024 * 1024;

const QString kCanceled = QStringLiteral("Canceled");
// Before the encoded URL in an id: fill the requested box and cut to it.
// An encoded URL never starts so (its scheme's ":" is encoded).
constexpr const char *kCropPrefix = "cut/";

// Pictures that failed while the service was down are asked for again: at
// once when a picture loads again, else after these waits (doubled each time).
constexpr int kFirstRetryMs = 2000;
constexpr int kLastRetryMs = 60000;
// A picture hidden this long (a page under another, another tab) lets its
// texture go; it comes back from the caches when shown again.
constexpr int kReleaseHiddenMs = 120000;

class RemoteImageResponse;

// One Image's request, shared between its response (on the engine's reader
// thread), the interface thread (download) and a decoding thread.
struct Link
{
    QUrl url;
    QString key;                    // the URL, fully encoded
    QSize requested;
    bool crop = false;              // fill the requested box and cut to it
    // Atomic because it is set on the response's side and read by the interface and decoding
    // threads without taking the lock.
    std::atomic<bool> canceled{false};

    QMutex lock;                    // guards what follows
    RemoteImageResponse *response = nullptr;
    bool done = false;
    QImage image;
    QByteArray encoded;             // the file the image was decoded from
    QString error;

    void finish(const QImage &img, const QString &err, const QByteArray &file = {});
};

QImage decodeImage(const QByteArray &bytes, QSize requested, bool crop, QString *error);

// A decoded picture handed to the scene graph: once its texture is made the
// pixels are let go (the texture holds them), and decoded again from the
// file if a texture has to be made anew. A picture on screen so costs its
// texture and its file, not a second copy of its pixels.
class RemoteTextureFactory final : public QQuickTextureFactory
{
public:
    RemoteTextureFactory(const QImage &image, QByteArray file, QSize requested, bool crop)
        : m_image(image), m_file(std::move(file)), m_requested(requested), m_crop(crop), m_size(image.size()),
          m_bytes(image.sizeInBytes())
    {
    }

    QSGTexture *createTexture(QQuickWindow *window) const override
    {
        const QImage img = image();
        QSGTexture *texture = img.isNull() ? nullptr : window->createTextureFromImage(img, QQuickWindow::TextureCanUseAtlas);
        QMutexLocker l(&m_lock);
        if (!m_file.isEmpty())
            m_image = QImage();
        return texture;
    }
    QSize textureSize() const override { return m_size; }
    int textureByteCount() const override { return int(qMin<qint64>(m_bytes, INT_MAX)); }
    QImage image() const override
    {
        QMutexLocker l(&m_lock);
        if (!m_image.isNull() || m_file.isEmpty())
            return m_image;
        QString error;
        return decodeImage(m_file, m_requested, m_crop, &error);
    }

private:
    mutable QMutex m_lock;
    mutable QImage m_image;
    const QByteArray m_file;
    const QSize m_requested;
    const bool m_crop;
    const QSize m_size;
    const qint64 m_bytes;
};

class RemoteImageResponse final : public QQuickImageResponse
{
public:
    explicit RemoteImageResponse(std::shared_ptr<Link> link) : m_link(std::move(link))
    {
        QMutexLocker l(&m_link->lock);
        m_link->response = this;
    }
    ~RemoteImageResponse() override
    {
        QMutexLocker l(&m_link->lock);
        // Taken under the lock that finish() holds while posting its call, so finish() either sees
        // a living response or null, not one halfway through destruction.
        m_link->response = nullptr;
    }

    QQuickTextureFactory *textureFactory() const override
    {
        QMutexLocker l(&m_link->lock);
        return m_link->image.isNull() ? nullptr
                                      : new RemoteTextureFactory(m_link->image, m_link->encoded, m_link->requested, m_link->crop);
    }

    QString errorString() const override
    {
        QMutexLocker l(&m_link->lock);
        return m_link->error;
    }

    void cancel() override;

private:
    std::shared_ptr<Link> m_link;
};

void Link::finish(const QImage &img, const QString &err, const QByteArray &file)
{
    QMutexLocker l(&lock);
    if (done)
        return;
    done = true;
    image = img;
    encoded = img.isNull() ? QByteArray() : file;
    error = img.isNull() ? (err.isEmpty() ? QStringLiteral("No image") : err) : QString();
    // Always delivered from the response's own thread's event loop: the
    // engine connects to finished() only after requestImageResponse returns,
    // and a response deleted meanwhile simply drops the call.
    if (response) {
        RemoteImageResponse *r = response;
        QMetaObject::invokeMethod(r, [r] { Q_EMIT r->finished(); }, Qt::QueuedConnection);
    }
}

// Scale only down, keep the aspect ratio and fit inside the requested box;
// a zero side is free. Returns an invalid size when no scaling is needed.
QSize targetSize(QSize original, QSize requested)
{
    const int rw = qMax(0, requested.width());
    const int rh = qMax(0, requested.height());
    if (original.isEmpty() || (rw == 0 && rh == 0))
        return {};
    // Zero means that no side has asked for shrinking yet. For 1000x500 in a 200x200 box the width
    // gives 0.2 and the height 0.4; the smaller wins and the result is 200x100. A 100x100 original
    // in the same box leaves the ratio at 0 and is not scaled.
    qreal ratio = 0;
    if (rw > 0 && rw < original.width())
        ratio = qreal(rw) / original.width();
    if (rh > 0 && rh < original.height()) {
        const qreal hr = qreal(rh) / original.height();
        ratio = ratio == 0 ? hr : qMin(ratio, hr);
    }
    if (ratio <= 0)
        return {};
    // The floor of 1 keeps very flat images alive: 3000x1 at a width of 100 would otherwise round
    // to a height of 0.
    return QSize(qMax(1, qRound(original.width() * ratio)), qMax(1, qRound(original.height() * ratio)));
}

// Filling the requested box (both sides set) and cut to it, centred, as a
// PreserveAspectCrop Image shows it: the part outside the box is never
// decoded into memory. A picture smaller than the box keeps its own scale
// and is cut to the box's proportions. `scaled` is invalid when no scaling
// is needed; `clip` is in the coordinates of `scaled` (or of the original).
struct Cut
{
    QSize scaled;
    QRect clip;
};

Cut cutFor(QSize original, QSize box)
{
    if (original.isEmpty() || box.width() <= 0 || box.height() <= 0)
        return {};
    const qreal s = qMax(qreal(box.width()) / original.width(), qreal(box.height()) / original.height());
    if (s < 1) {
        const QSize scaled(qMax(box.width(), qRound(original.width() * s)), qMax(box.height(), qRound(original.height() * s)));
        return {scaled, QRect(QPoint((scaled.width() - box.width()) / 2, (scaled.height() - box.height()) / 2), box)};
    }
    const QSize part(qMin(original.width(), qMax(1, qRound(box.width() / s))),
                     qMin(original.height(), qMax(1, qRound(box.height() / s))));
    return {{}, QRect(QPoint((original.width() - part.width()) / 2, (original.height() - part.height()) / 2), part)};
}

QImage cutDecoded(const QImage &img, QSize box)
{
    const Cut cut = cutFor(img.size(), box);
    if (cut.clip.isNull())
        return img;
    const QImage scaled = cut.scaled.isValid() ? img.scaled(cut.scaled, Qt::IgnoreAspectRatio, Qt::SmoothTransformation) : img;
    return scaled.copy(cut.clip);
}

QImage decodeImage(const QByteArray &bytes, QSize requested, bool crop, QString *error)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const bool jpeg = reader.format() == "jpeg";
    const QSize original = reader.size();
    crop = crop && requested.width() > 0 && requested.height() > 0;
    const Cut cut = crop ? cutFor(original, requested) : Cut{};
    const QSize target = crop ? cut.scaled : targetSize(original, requested);
    // JPEG decodes straight at the smaller size (down to an eighth of each
    // side); the other formats decode whole, then scale.
    QSize decoded = original;
    if (target.isValid() && jpeg)
        decoded = target.expandedTo(QSize((original.width() + 7) / 8, (original.height() + 7) / 8));
    if (decoded.isValid() && qint64(decoded.width()) * decoded.height() * 4 > kMaxDecodedBytes) {
        *error = QStringLiteral("Picture too large");
        return {};
    }
    if (target.isValid())
        reader.setScaledSize(target);
    if (!cut.clip.isNull()) {
        if (target.isValid())
            reader.setScaledClipRect(cut.clip);
        else
            reader.setClipRect(cut.clip);
    }
    QImage img = reader.read();
    if (img.isNull()) {
        *error = QStringLiteral("Cannot decode image: ") + reader.errorString();
        return {};
    }
    if (!reader.size().isValid()) {
        // Formats that do not tell their size up front are scaled afterwards.
        if (crop) {
            img = cutDecoded(img, requested);
        } else {
            const QSize late = targetSize(img.size(), requested);
            if (late.isValid())
                img = img.scaled(late, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
    }
    // The formats the scene graph uploads without another conversion.
    img.convertTo(img.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    return img;
}

// Looks at the start of the data without decoding it, which is cheap enough for the interface
// thread. Data that passes can still fail in decodeImage().
bool looksLikeImage(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader(&buffer).canRead();
}

bool onInterfaceThread()
{
    const auto *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

class Store
{
public:
    // Never destroyed: decoding threads may still use it while the process ends.
    static Store &instance()
    {
        static Store *store = new Store;
        return *store;
    }

    // Memory cache of files that decoded, by URL: any thread.
    QByteArray memoryGet(const QString &key)
    {
        QMutexLocker l(&m_memoryLock);
        const QByteArray *bytes = m_memory.object(key);   // also marks it recently used
        return bytes ? *bytes : QByteArray();
    }
    void memoryPut(const QString &key, const QByteArray &bytes)
    {
        QMutexLocker l(&m_memoryLock);
        if (!m_memory.contains(key))
            m_memory.insert(key, new QByteArray(bytes), bytes.size());
    }
    qint64 memoryBytes()
    {
        QMutexLocker l(&m_memoryLock);
        return m_memory.totalCost();
    }
    void clearMemory()
    {
        QMutexLocker l(&m_memoryLock);
        m_memory.clear();
    }
    qint64 memoryBudget()
    {
        QMutexLocker l(&m_memoryLock);
        return m_memory.maxCost();
    }
    void setMemoryBudget(qint64 bytes)
    {
        QMutexLocker l(&m_memoryLock);
        m_memory.setMaxCost(qMax<qint64>(0, bytes));
    }

    // Disk cache: interface thread.
    QString diskDirectory() const
    {
        if (!m_diskDir.isEmpty())
            return m_diskDir;
        return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/images");
    }
    void setDiskDirectory(const QString &path)
    {
        m_diskDir = path;
        // An open cache moves to the new directory now; otherwise disk() picks the path up when it
        // creates the cache. An empty path returns to the default location.
        if (m_disk)
            m_disk->setCacheDirectory(diskDirectory());
    }
    QNetworkDiskCache *disk()
    {
        // Created on first use, and only on the interface thread. The application object owns it,
        // so m_disk becomes null when that goes away, and callers have to handle a null result.
        if (!m_disk && onInterfaceThread()) {
            m_disk = new QNetworkDiskCache(QCoreApplication::instance());
            m_disk->setCacheDirectory(diskDirectory());
            m_disk->setMaximumCacheSize(RemoteImageProvider::diskBudget);
        }
        return m_disk;
    }

    // Interface thread: a request that missed the memory cache.
    void request(const std::shared_ptr<Link> &link);
    void canceled(const std::shared_ptr<Link> &link);

    void decodeLater(QByteArray bytes, std::vector<std::shared_ptr<Link>> waiters, QUrl url, bool fromDisk);

    // Images waiting for the pictures that failed while the service was down.
    // Interface thread.
    void waitForService(QObject *image, const QString &url);
    void releaseWhenHidden(QObject *image);

    int waitingForService() const
    {
        return int(std::count_if(m_waiting.begin(), m_waiting.end(), [](const QPointer<QObject> &w) { return !w.isNull(); }));
    }

private:
    Store()
    {
        m_memory.setMaxCost(kDefaultMemoryBudget);
        // Between one and four threads: 2 cores give 2, 16 cores give 4.
        m_decoders.setMaxThreadCount(qBound(1, QThread::idealThreadCount(), 4));
    }

    // One download of one URL and every Image waiting for it.
    struct Job
    {
        QUrl url;
        QString key;
        std::vector<std::shared_ptr<Link>> waiters;
        // Passed to the request as abortWith, so destroying this object is what aborts the
        // download.
        std::unique_ptr<QObject> abortToken = std::make_unique<QObject>();
        // Tells canceled() whether the job still sits in m_queue or already has a download to
        // abort.
        bool started = false;
    };

    static bool allCanceled(const Job &job)
    {
        for (const auto &w : job.waiters) {
            if (!w->canceled)
                return false;
        }
        return true;
    }
    static void finishAll(const Job &job, const QString &error)
    {
        for (const auto &w : job.waiters)
            w->finish({}, error);
    }

    void pump();
    QCoro::Task<void> download(std::shared_ptr<Job> job);
    void retryNow();
    void releaseHidden();
    void storeOnDisk(const QUrl &url, const QByteArray &bytes, const QByteArray &contentType);

    QMutex m_memoryLock;
    QCache<QString, QByteArray> m_memory;
    QThreadPool m_decoders;

    QString m_diskDir;
    QPointer<QNetworkDiskCache> m_disk;
    QHash<QString, std::shared_ptr<Job>> m_jobs;    // by URL key, waiting or running
    std::deque<std::shared_ptr<Job>> m_queue;
    int m_running = 0;

    QSet<QString> m_outage;                     // URL keys whose last load failed on the way
    std::vector<QPointer<QObject>> m_waiting;
    Timer *m_retry = nullptr;
    int m_retryMs = kFirstRetryMs;

    struct Hidden
    {
        QPointer<QObject> image;
        qint64 sinceMs;
    };
    std::vector<Hidden> m_hidden;
    Timer *m_release = nullptr;
};

void Store::releaseWhenHidden(QObject *image)
{
    if (!image)
        return;
    for (auto &h : m_hidden) {
        if (h.image == image) {
            h.sinceMs = Clock::instance().nowMs();
            return;
        }
    }
    m_hidden.push_back({image, Clock::instance().nowMs()});
    if (!m_release) {
        m_release = new Timer(QCoreApplication::instance());
        m_release->setSingleShot(true);
        QObject::connect(m_release, &Timer::timeout, m_release, [this] { releaseHidden(); });
    }
    if (!m_release->isActive())
        m_release->start(kReleaseHiddenMs);
}

// Images shown again meanwhile are simply forgotten; the timer runs only
// while some Image is hidden.
void Store::releaseHidden()
{
    const qint64 now = Clock::instance().nowMs();
    qint64 next = -1;
    std::vector<Hidden> still;
    for (const auto &h : std::exchange(m_hidden, {})) {
        if (!h.image || h.image->property("visible").toBool())
            continue;
        if (now - h.sinceMs >= kReleaseHiddenMs) {
            h.image->setProperty("soltada", true);
            continue;
        }
        still.push_back(h);
        const qint64 due = h.sinceMs + kReleaseHiddenMs - now;
        next = next < 0 ? due : qMin(next, due);
    }
    m_hidden = std::move(still);
    if (next >= 0)
        m_release->start(int(next));
}

// A failure on the way (no answer, a time-out, a server in trouble) may pass;
// a picture that is not there, not a picture or too large stays so.
bool passing(const HttpResponse &r)
{
    if (r.error == HttpError::Timeout)
        return true;
    if (r.error == HttpError::Network)
        return !r.errorString.startsWith(QLatin1String("The answer is larger"));
    return r.error == HttpError::None && (r.status >= 500 || r.status == 408 || r.status == 429);
}

void Store::waitForService(QObject *image, const QString &url)
{
    const QString key = QUrl(url).toString(QUrl::FullyEncoded);
    if (!image || !m_outage.contains(key))
        return;
    for (const auto &w : m_waiting) {
        if (w == image)
            return;
    }
    m_waiting.emplace_back(image);
    if (!m_retry) {
        m_retry = new Timer(QCoreApplication::instance());
        m_retry->setSingleShot(true);
        QObject::connect(m_retry, &Timer::timeout, m_retry, [this] {
            m_retryMs = qMin(m_retryMs * 2, kLastRetryMs);
            retryNow();
        });
    }
    if (!m_retry->isActive())
        m_retry->start(m_retryMs);
}

// An Image loads only when its source changes, so each waiting one drops its
// source and takes it back; one that fails again waits anew.
void Store::retryNow()
{
    if (m_retry)
        m_retry->stop();
    for (const auto &w : std::exchange(m_waiting, {})) {
        if (w) {
            w->setProperty("reintentando", true);
            w->setProperty("reintentando", false);
        }
    }
}

void Store::request(const std::shared_ptr<Link> &link)
{
    if (link->canceled) {
        link->finish({}, kCanceled);
        return;
    }
    // It may have arrived while this request crossed threads.
    const QByteArray hit = memoryGet(link->key);
    if (!hit.isEmpty()) {
        decodeLater(hit, {link}, link->url, false);
        return;
    }
    if (const auto job = m_jobs.value(link->key)) {
        job->waiters.push_back(link);
        return;
    }
    if (QNetworkDiskCache *cache = disk()) {
        const std::unique_ptr<QIODevice> stored(cache->data(link->url));
        if (stored) {
            QByteArray bytes = stored->readAll();
            if (!bytes.isEmpty()) {
                decodeLater(std::move(bytes), {link}, link->url, true);
                return;
            }
        }
    }
    auto job = std::make_shared<Job>();
    job->url = link->url;
    job->key = link->key;
    job->waiters.push_back(link);
    m_jobs.insert(job->key, job);
    m_queue.push_back(job);
    pump();
}

void Store::canceled(const std::shared_ptr<Link> &link)
{
    const auto job = m_jobs.value(link->key);
    // While one waiter still wants the image the job goes on, and the canceled Link is finished
    // later along with the others.
    if (!job || !allCanceled(*job))
        return;
    // Nobody wants it any more; a later request for the URL starts afresh.
    m_jobs.remove(job->key);
    if (job->started) {
        job->abortToken.reset();    // aborts the reply; download() finishes the waiters
    } else {
        m_queue.erase(std::remove(m_queue.begin(), m_queue.end(), job), m_queue.end());
        finishAll(*job, kCanceled);
    }
}

void Store::pump()
{
    while (m_running < kMaxDownloads && !m_queue.empty()) {
        auto job = m_queue.front();
        m_queue.pop_front();
        job->started = true;
        // Counted before the call, because download() runs up to its first wait inside it and the
        // loop tests m_running again right after.
        ++m_running;
        download(std::move(job));   // runs on by itself; finishes every waiter
    }
}

QCoro::Task<void> Store::download(std::shared_ptr<Job> job)
{
    HttpRequest req;
    req.url = job->url;
    req.timeoutMs = kTimeoutMs;
    req.maxBodyBytes = kMaxBytes;
    req.abortWith = job->abortToken.get();
    auto sending = Http::send(std::move(req));   // made first: GCC 12 and co_await temporaries
    const HttpResponse r = co_await std::move(sending);
    --m_running;
    if (m_jobs.value(job->key) == job)
        m_jobs.remove(job->key);

    QString error;
    if (r.error == HttpError::Canceled)
        error = kCanceled;
    else if (r.error != HttpError::None)
        error = r.errorString.isEmpty() ? QStringLiteral("Network error") : r.errorString;
    else if (!r.ok())
        error = QStringLiteral("HTTP %1").arg(r.status);
    else if (!looksLikeImage(r.body))
        error = QStringLiteral("Not an image");

    if (error.isEmpty()) {
        storeOnDisk(job->url, r.body, r.header("Content-Type"));
        decodeLater(r.body, job->waiters, job->url, false);
        m_outage.remove(job->key);
        // The service answers again: what failed meanwhile is asked again.
        if (!m_waiting.empty()) {
            m_retryMs = kFirstRetryMs;
            retryNow();
        }
    } else {
        if (passing(r))
            m_outage.insert(job->key);
        else
            m_outage.remove(job->key);
        finishAll(*job, error);
    }
    pump();
}

void Store::storeOnDisk(const QUrl &url, const QByteArray &bytes, const QByteArray &contentType)
{
    QNetworkDiskCache *cache = disk();
    if (!cache)
        return;
    QNetworkCacheMetaData meta;
    meta.setUrl(url);
    meta.setSaveToDisk(true);
    meta.setLastModified(QDateTime::currentDateTimeUtc());
    meta.setRawHeaders({{"Content-Type", contentType}, {"Content-Length", QByteArray::number(bytes.size())}});
    QIODevice *out = cache->prepare(meta);
    if (!out)
        return;
    // insert() completes the entry. After a short write the entry is removed instead, so no
    // truncated image is found later.
    if (out->write(bytes) == bytes.size())
        cache->insert(out);
    else
        cache->remove(url);
}

void Store::decodeLater(QByteArray bytes, std::vector<std::shared_ptr<Link>> waiters, QUrl url, bool fromDisk)
{
    m_decoders.start([this, bytes = std::move(bytes), waiters = std::move(waiters), url, fromDisk] {
        bool failed = false;
        QHash<quint64, QImage> made;    // one decode per requested size
        for (const auto &w : waiters) {
            if (w->canceled) {
                w->finish({}, kCanceled);
                continue;
            }
            const quint64 size = (quint64(qMax(0, w->requested.width())) << 33)
                | (quint64(qMax(0, w->requested.height())) << 1) | quint64(w->crop);
            QImage img = made.value(size);
            QString error;
            if (img.isNull()) {
                img = decodeImage(bytes, w->requested, w->crop, &error);
                if (img.isNull())
                    failed = true;
                else
                    memoryPut(w->key, bytes);
            }
            made.insert(size, img);
            w->finish(img, error, bytes);
        }
        // A stored file that no longer decodes is dropped, so the next
        // request downloads it again.
        if (failed && fromDisk) {
            if (auto *app = QCoreApplication::instance()) {
                QMetaObject::invokeMethod(app, [this, url] {
                    if (QNetworkDiskCache *cache = disk())
                        cache->remove(url);
                }, Qt::QueuedConnection);
            }
        }
    });
}

void RemoteImageResponse::cancel()
{
    // Set at once so that a decode about to begin can skip this Link; the job bookkeeping follows
    // on the interface thread. finished() is still emitted, by whichever step finishes the Link.
    m_link->canceled = true;
    if (auto *app = QCoreApplication::instance()) {
        // Captures the Link and not the response, which may be deleted before the call runs.
        QMetaObject::invokeMethod(app, [link = m_link] { Store::instance().canceled(link); },
                                  Qt::QueuedConnection);
    }
}

} // namespace

QQuickImageResponse *RemoteImageProvider::requestImageResponse(const QString &id, const QSize &requestedSize)
{
    // Runs on the engine's reader thread: only the memory cache is touched
    // here; downloads start on the interface thread.
    auto link = std::make_shared<Link>();
    link->requested = requestedSize;
    auto *response = new RemoteImageResponse(link);

    link->crop = id.startsWith(QLatin1String(kCropPrefix));
    const QUrl url(QUrl::fromPercentEncoding(id.mid(link->crop ? int(qstrlen(kCropPrefix)) : 0).toUtf8()));
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"http" && scheme != u"https")) {
        link->finish({}, QStringLiteral("Only http and https images are loaded"));
        return response;
    }
    link->url = url;
    link->key = url.toString(QUrl::FullyEncoded);

    const QByteArray hit = Store::instance().memoryGet(link->key);
    if (!hit.isEmpty()) {
        Store::instance().decodeLater(hit, {link}, link->url, false);
        return response;
    }
    auto *app = QCoreApplication::instance();
    if (!app) {
        link->finish({}, QStringLiteral("No application"));
        return response;
    }
    QMetaObject::invokeMethod(app, [link] { Store::instance().request(link); }, Qt::QueuedConnection);
    return response;
}

QString RemoteImageProvider::sourceFor(const QString &url, bool crop)
{
    if (url.isEmpty())
        return {};
    return QStringLiteral("image://") + QLatin1String(providerId) + u'/' + QLatin1String(crop ? kCropPrefix : "")
        + QString::fromLatin1(QUrl::toPercentEncoding(url));
}

qint64 RemoteImageProvider::memoryBytes()
{
    return Store::instance().memoryBytes();
}

void RemoteImageProvider::clearMemory()
{
    Store::instance().clearMemory();
}

qint64 RemoteImageProvider::memoryBudget()
{
    return Store::instance().memoryBudget();
}

void RemoteImageProvider::setMemoryBudget(qint64 bytes)
{
    Store::instance().setMemoryBudget(bytes);
}

qint64 RemoteImageProvider::diskBytes()
{
    QNetworkDiskCache *cache = Store::instance().disk();
    // Reports 0 when there is no disk cache, as when this is called off the interface thread
    // before one was created.
    return cache ? cache->cacheSize() : 0;
}

void RemoteImageProvider::clearDisk()
{
    if (QNetworkDiskCache *cache = Store::instance().disk())
        cache->clear();
}

QString RemoteImageProvider::diskDirectory()
{
    return Store::instance().diskDirectory();
}

void RemoteImageProvider::setDiskDirectory(const QString &path)
{
    Store::instance().setDiskDirectory(path);
}

void ImageCacheInfo::waitForService(QObject *image, const QString &url)
{
    Store::instance().waitForService(image, url);
}

void ImageCacheInfo::releaseWhenHidden(QObject *image)
{
    Store::instance().releaseWhenHidden(image);
}

int ImageCacheInfo::waitingForService()
{
    return Store::instance().waitingForService();
}

void ImageCacheInfo::clear()
{
    // Downloads and decodes already under way are not stopped, so they can put images back into
    // either cache afterwards.
    RemoteImageProvider::clearMemory();
    RemoteImageProvider::clearDisk();
}

} // namespace vexto
