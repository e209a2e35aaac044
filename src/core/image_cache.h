#pragma once

#include <QObject>
#include <QQuickAsyncImageProvider>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vexto {

// Pictures from the network for QML: registered by the app under the id
// "remote", so a view writes
//     source: "image://remote/" + encodeURIComponent(url)
// (or RemoteImageProvider::sourceFor(url) from C++), with sourceSize set to
// the size it is drawn at. Every picture named by outside data is loaded
// here: only http and https URLs are fetched, within a time limit and a size
// cap (cut off as the body arrives, with or without a Content-Length), and
// pictures whose decode would exceed a pixel budget are refused. A failed
// load finishes with an error string and no image, so the Image shows its
// placeholder.
//
// The files of pictures that decoded stay in a process-wide in-memory LRU
// cache with a byte budget, and in a disk cache in the app cache directory;
// decoded pixels live only until the scene graph has made their texture.
// Requests for the same URL share one download, and a download that no
// Image wants any more is aborted.
//
// A load that failed on the way (no answer, a time-out, a 5xx) is not
// remembered: an Image that calls ImageCacheInfo.waitForService() after such
// a failure is asked to load again (its "reintentando" property set, then
// cleared) as soon as any picture downloads again, or else after a wait that
// doubles from 2 s to a minute.
class RemoteImageProvider : public QQuickAsyncImageProvider
{
public:
    static constexpr const char *providerId = "remote";

    QQuickImageResponse *requestImageResponse(const QString &id, const QSize &requestedSize) override;

    // "image://remote/<percent-encoded url>", or "" for an empty url. With
    // `crop` the picture fills the Image's sourceSize (both sides) and is cut
    // to it, centred, as PreserveAspectCrop draws it; without, it fits inside.
    static QString sourceFor(const QString &url, bool crop = false);

    // Picture files held in memory, in bytes. Any thread.
    static qint64 memoryBytes();
    static void clearMemory();
    static qint64 memoryBudget();
    static void setMemoryBudget(qint64 bytes);          // default 32 MB

    // Downloaded bytes on disk. Interface thread only.
    static qint64 diskBytes();
    static void clearDisk();
    static QString diskDirectory();                     // default <CacheLocation>/images
    static void setDiskDirectory(const QString &path);  // tests; takes effect at once
    static constexpr qint64 diskBudget = 200LL * 1024 * 1024;
};

// The caches as seen by QML (the storage settings screen).
class ImageCacheInfo : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit ImageCacheInfo(QObject *parent = nullptr) : QObject(parent) {}

    Q_INVOKABLE qint64 memoryBytes() const { return RemoteImageProvider::memoryBytes(); }
    Q_INVOKABLE qint64 diskBytes() const { return RemoteImageProvider::diskBytes(); }
    Q_INVOKABLE void clearMemory() { RemoteImageProvider::clearMemory(); }
    // Empties both caches.
    Q_INVOKABLE void clear();
    Q_INVOKABLE QString sourceFor(const QString &url, bool crop = false) const
    {
        return RemoteImageProvider::sourceFor(url, crop);
    }
    // After `image` failed to load `url` (the address given to sourceFor):
    // asks it again once the service answers, if the failure may pass.
    Q_INVOKABLE void waitForService(QObject *image, const QString &url);
    // After `image` was hidden: unless it is shown again within two minutes,
    // it is asked to let its picture go (its "soltada" property set).
    Q_INVOKABLE void releaseWhenHidden(QObject *image);
    // Images waiting so (tests).
    static int waitingForService();
};

} // namespace vexto
