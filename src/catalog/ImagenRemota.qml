import QtQuick
import Vexto.Core

// A picture from the network through the shared image cache, decoded at the
// width it is drawn with. The provider fits into the requested size, so only
// the width is asked for: the crop then never enlarges a smaller decode.
// `fallo` tells the caller to draw its placeholder. A picture that failed is
// asked for again when it is shown again, and when the service answers again.
Image {
    id: imagen
    property string url
    // Set for a moment by the cache to load the picture again.
    property bool reintentando: false
    readonly property bool fallo: url.length === 0 || status === Image.Error
    source: url.length > 0 && !reintentando ? ImageCacheInfo.sourceFor(url) : ""
    asynchronous: true
    fillMode: Image.PreserveAspectCrop
    sourceSize.width: Math.max(1, Math.round(width))
    smooth: true

    onStatusChanged: if (status === Image.Error) ImageCacheInfo.waitForService(imagen, url)
    onVisibleChanged: {
        if (visible && status === Image.Error) {
            reintentando = true
            reintentando = false
        }
    }
}
