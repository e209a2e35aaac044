import QtQuick
import Vexto.Core

// A picture from the network through the shared image cache, decoded at the
// size it is drawn with and cut to it as the crop shows it: a tall poster
// behind a wide banner costs the banner's pixels, not the poster's.
// `fallo` tells the caller to draw its placeholder. A picture that failed is
// asked for again when it is shown again, and when the service answers again;
// one hidden for long lets its texture go until it is shown again.
Image {
    id: imagen
    property string url
    // Set for a moment by the cache to load the picture again.
    property bool reintentando: false
    // Set by the cache once the picture has been hidden for long.
    property bool soltada: false
    readonly property bool fallo: url.length === 0 || status === Image.Error
    source: url.length > 0 && !reintentando && !soltada ? ImageCacheInfo.sourceFor(url, true) : ""
    asynchronous: true
    fillMode: Image.PreserveAspectCrop
    sourceSize.width: Math.max(1, Math.round(width))
    sourceSize.height: Math.max(1, Math.round(height))
    smooth: true

    onStatusChanged: {
        if (status === Image.Error)
            ImageCacheInfo.waitForService(imagen, url)
        else if (status === Image.Ready && !visible)
            ImageCacheInfo.releaseWhenHidden(imagen)
    }
    onVisibleChanged: {
        if (!visible) {
            if (status === Image.Ready)
                ImageCacheInfo.releaseWhenHidden(imagen)
        } else if (soltada) {
            soltada = false
        } else if (status === Image.Error) {
            reintentando = true
            reintentando = false
        }
    }
}
