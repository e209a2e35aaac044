import QtQuick
import Vexto.Core

// A picture from the network through the shared image cache, decoded at the
// width it is drawn with. The provider fits into the requested size, so only
// the width is asked for: the crop then never enlarges a smaller decode.
// `fallo` tells the caller to draw its placeholder.
Image {
    property string url
    readonly property bool fallo: url.length === 0 || status === Image.Error
    source: url.length > 0 ? ImageCacheInfo.sourceFor(url) : ""
    asynchronous: true
    fillMode: Image.PreserveAspectCrop
    sourceSize.width: Math.max(1, Math.round(width))
    smooth: true
}
