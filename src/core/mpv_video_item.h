#pragma once

// VextoVideoOutput: the picture of a MediaEngine in Qt Quick.
//
//     VextoVideoOutput { anchors.fill: parent; engine: screenState.engine }
//
// Draws libmpv through its OpenGL render API into the item's framebuffer
// object; the window must use OpenGL (main() forces it before any window).
// With the default fill mode the picture fits inside the item, centred on
// black; PreserveAspectCrop covers the item and crops. On a window that does
// not draw with OpenGL (the software backend of offscreen tests) nothing is
// drawn: it says so once in the log and lets the engine play without a picture.
// An engine other than MpvEngine (the fake of tests) shows black.
//
// With underlay set, while the item covers its whole window with the default
// fill mode, fully opaque and without a layer (underlayActive), libmpv draws
// straight into the window before the scene, with no framebuffer of its own
// and no copy of the picture: the scene then draws over it, so whatever it
// draws on the item's area (a backdrop behind the item) covers the picture
// and must hide while underlayActive. Otherwise the picture goes through the
// framebuffer as above, which libmpv redraws only when it has a new frame.

#include "media_engine.h"

#include <QPointer>
#include <QQuickFramebufferObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace vexto {

namespace detail {
class VideoUpdateRelay;
}

class MpvVideoItem : public QQuickFramebufferObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(VextoVideoOutput)

    Q_PROPERTY(vexto::MediaEngine *engine READ engine WRITE setEngine NOTIFY engineChanged)
    Q_PROPERTY(FillMode fillMode READ fillMode WRITE setFillMode NOTIFY fillModeChanged)
    Q_PROPERTY(bool underlay READ underlay WRITE setUnderlay NOTIFY underlayChanged)
    Q_PROPERTY(bool underlayActive READ underlayActive NOTIFY underlayActiveChanged)

public:
    enum FillMode {
        PreserveAspectFit,  // whole picture, black bars
        PreserveAspectCrop, // covers the item, the overflow is cut off
    };
    Q_ENUM(FillMode)

    explicit MpvVideoItem(QQuickItem *parent = nullptr);
    ~MpvVideoItem() override;

    MediaEngine *engine() const { return m_engine; }
    void setEngine(MediaEngine *engine);
    FillMode fillMode() const { return m_fillMode; }
    void setFillMode(FillMode mode);
    bool underlay() const { return m_underlay; }
    void setUnderlay(bool underlay);
    bool underlayActive() const { return m_underlayActive; }

    Renderer *createRenderer() const override;

    // Geometry of the picture, in pixels: the framebuffer to render into for an
    // item of itemSize showing video of videoSize, and the part of that
    // framebuffer that is shown.
    static QSize framebufferSize(FillMode mode, const QSize &itemSize, const QSize &videoSize);
    static QRectF shownRect(FillMode mode, const QSize &framebuffer, const QSizeF &itemSize);

Q_SIGNALS:
    void engineChanged();
    void fillModeChanged();
    void underlayChanged();
    void underlayActiveChanged();
    // A new video frame has been drawn for the first time since the engine was
    // set or its video was reconfigured (a new file, size or format).
    void firstFrameRendered();

protected:
    QSGNode *updatePaintNode(QSGNode *node, UpdatePaintNodeData *data) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    friend class MpvRenderer;

    // Whether the picture may go under the scene now; run on the interface
    // thread before every frame, as positions, sizes and layers can change
    // anywhere above the item.
    void refreshUnderlay();
    bool layerEnabled() const;

    QPointer<MediaEngine> m_engine;
    QMetaObject::Connection m_engineConnection;
    FillMode m_fillMode = PreserveAspectFit;
    bool m_underlay = false;
    bool m_underlayActive = false;
    QMetaObject::Connection m_windowConnection;
    std::shared_ptr<detail::VideoUpdateRelay> m_relay;
};

} // namespace vexto
