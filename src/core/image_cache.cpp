#include "image_cache.h"

#include "http.h"

#include <QBuffer>
#include <QCache>
#include <QCoreApplication>
#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QMutex>
#include <QNetworkCacheMetaData>
#include <QNetworkDiskCache>
#include <QPointer>
#include <QQuickImageResponse>
#include <QQuickTextureFactory>
#include <QStandardPaths>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <deque>
#include <memory>
#include <vector>

namespace vexto {

namespace {

constexpr qint64 kDefaultMemoryBudget = 96LL * 1024 * 1024;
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

class RemoteImageResponse;

// One Image's request, shared between its response (on the engine's reader
// thread), the interface thread (download) and a decoding thread.
struct Link
{
    QUrl url;
    QString key;                    // the URL, fully encoded
    QSize requested;
    std::atomic<bool> canceled{false};

    QMutex lock;                    // guards what follows
    RemoteImageResponse *response = nullptr;
    bool done = false;
    QImage image;
    QString error;

    void finish(const QImage &img, const QString &err);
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
        m_link->response = nullptr;
    }

    QQuickTextureFactory *textureFactory() const override
    {
        QMutexLocker l(&m_link->lock);
        return m_link->image.isNull() ? nullptr : QQuickTextureFactory::textureFactoryForImage(m_link->image);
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

void Link::finish(const QImage &img, const QString &err)
{
    QMutexLocker l(&lock);
    if (done)
        return;
    done = true;
    image = img;
    error = img.isNull() ? (err.isEmpty() ? QStringLiteral("No image") : err) : QString();
    // Always delivered from the response's own thread's event loop: the
    // engine connects to finished() only after requestImageResponse returns,
    // and a response deleted meanwhile simply drops the call.
    if (response) {
        RemoteImageResponse *r = response;
        QMetaObject::invokeMethod(r, [r] { Q_EMIT r->finished(); }, Qt::QueuedConnection);
    }
}

QString memoryKey(const QString &url, QSize requested)
{
    return QString::number(qMax(0, requested.width())) + u'x' + QString::number(qMax(0, requested.height()))
        + u'|' + url;
}

// Scale only down, keep the aspect ratio and fit inside the requested box;
// a zero side is free. Returns an invalid size when no scaling is needed.
QSize targetSize(QSize original, QSize requested)
{
    const int rw = qMax(0, requested.width());
    const int rh = qMax(0, requested.height());
    if (original.isEmpty() || (rw == 0 && rh == 0))
        return {};
    qreal ratio = 0;
    if (rw > 0 && rw < original.width())
        ratio = qreal(rw) / original.width();
    if (rh > 0 && rh < original.height()) {
        const qreal hr = qreal(rh) / original.height();
        ratio = ratio == 0 ? hr : qMin(ratio, hr);
    }
    if (ratio <= 0)
        return {};
    return QSize(qMax(1, qRound(original.width() * ratio)), qMax(1, qRound(original.height() * ratio)));
}

QImage decodeImage(const QByteArray &bytes, QSize requested, QString *error)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const bool jpeg = reader.format() == "jpeg";
    const QSize original = reader.size();
    const QSize target = targetSize(original, requested);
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
    QImage img = reader.read();
    if (img.isNull()) {
        *error = QStringLiteral("Cannot decode image: ") + reader.errorString();
        return {};
    }
    if (!reader.size().isValid()) {
        // Formats that do not tell their size up front are scaled afterwards.
        const QSize late = targetSize(img.size(), requested);
        if (late.isValid())
            img = img.scaled(late, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    // The formats the scene graph uploads without another conversion.
    img.convertTo(img.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    return img;
}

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

    // Memory cache: any thread.
    QImage memoryGet(const QString &key)
    {
        QMutexLocker l(&m_memoryLock);
        const QImage *img = m_memory.object(key);   // also marks it recently used
        return img ? *img : QImage();
    }
    void memoryPut(const QString &key, const QImage &img)
    {
        QMutexLocker l(&m_memoryLock);
        m_memory.insert(key, new QImage(img), img.sizeInBytes());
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
        if (m_disk)
            m_disk->setCacheDirectory(diskDirectory());
    }
    QNetworkDiskCache *disk()
    {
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

private:
    Store()
    {
        m_memory.setMaxCost(kDefaultMemoryBudget);
        m_decoders.setMaxThreadCount(qBound(1, QThread::idealThreadCount(), 4));
    }

    // One download of one URL and every Image waiting for it.
    struct Job
    {
        QUrl url;
        QString key;
        std::vector<std::shared_ptr<Link>> waiters;
        std::unique_ptr<QObject> abortToken = std::make_unique<QObject>();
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
    void storeOnDisk(const QUrl &url, const QByteArray &bytes, const QByteArray &contentType);

    QMutex m_memoryLock;
    QCache<QString, QImage> m_memory;
    QThreadPool m_decoders;

    QString m_diskDir;
    QPointer<QNetworkDiskCache> m_disk;
    QHash<QString, std::shared_ptr<Job>> m_jobs;    // by URL key, waiting or running
    std::deque<std::shared_ptr<Job>> m_queue;
    int m_running = 0;
};

void Store::request(const std::shared_ptr<Link> &link)
{
    if (link->canceled) {
        link->finish({}, kCanceled);
        return;
    }
    // It may have been decoded while this request crossed threads.
    const QImage hit = memoryGet(memoryKey(link->key, link->requested));
    if (!hit.isNull()) {
        link->finish(hit, {});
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
    } else {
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
    if (out->write(bytes) == bytes.size())
        cache->insert(out);
    else
        cache->remove(url);
}

void Store::decodeLater(QByteArray bytes, std::vector<std::shared_ptr<Link>> waiters, QUrl url, bool fromDisk)
{
    m_decoders.start([this, bytes = std::move(bytes), waiters = std::move(waiters), url, fromDisk] {
        bool failed = false;
        QHash<QString, QImage> made;    // one decode per requested size
        for (const auto &w : waiters) {
            if (w->canceled) {
                w->finish({}, kCanceled);
                continue;
            }
            const QString key = memoryKey(w->key, w->requested);
            QImage img = made.value(key);
            if (img.isNull())
                img = memoryGet(key);
            QString error;
            if (img.isNull()) {
                img = decodeImage(bytes, w->requested, &error);
                if (img.isNull())
                    failed = true;
                else
                    memoryPut(key, img);
            }
            made.insert(key, img);
            w->finish(img, error);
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
    m_link->canceled = true;
    if (auto *app = QCoreApplication::instance()) {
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

    const QUrl url(QUrl::fromPercentEncoding(id.toUtf8()));
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"http" && scheme != u"https")) {
        link->finish({}, QStringLiteral("Only http and https images are loaded"));
        return response;
    }
    link->url = url;
    link->key = url.toString(QUrl::FullyEncoded);

    const QImage hit = Store::instance().memoryGet(memoryKey(link->key, requestedSize));
    if (!hit.isNull()) {
        link->finish(hit, {});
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

QString RemoteImageProvider::sourceFor(const QString &url)
{
    if (url.isEmpty())
        return {};
    return QStringLiteral("image://") + QLatin1String(providerId) + u'/'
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

void ImageCacheInfo::clear()
{
    RemoteImageProvider::clearMemory();
    RemoteImageProvider::clearDisk();
}

} // namespace vexto
