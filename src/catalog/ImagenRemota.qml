import QtQuick
import Vexto.Core

// A picture from the network through the shared image cache, decoded at the
// size it is drawn with and cut to it as the crop shows it: a tall poster
// behind a wide banner costs the banner's pixels, not the poster's.
// `fallo` tells the caller to draw its placeholder. A picture that failed is
// asked for again when it is shown again, and when the service answers again.
Image {
    id: imagen
    property string url
    // Set for a moment by the cache to load the picture again.
    property bool reintentando: false
    readonly property bool fallo: url.length === 0 || status === Image.Error
    source: url.length > 0 && !reintentando ? ImageCacheInfo.sourceFor(url, true) : ""
    asynchronous: true
    fillMode: Image.PreserveAspectCrop
    sourceSize.width: Math.max(1, Math.round(width))
    sourceSize.height: Math.max(1, Math.round(height))
    smooth: true

    onStatusChanged: if (status === Image.Error) ImageCacheInfo.waitForService(imagen, url)
    onVisibleChanged: {
        if (visible && status === Image.Error) {
            reintentando = true
            reintentando = false
        }
    }
}
