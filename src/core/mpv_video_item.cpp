#include "mpv_video_item.h"

#include "log.h"
#include "mpv_engine.h"

#include <mpv/client.h>
#include <mpv/render_gl.h>

#include <QGuiApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QQuickOpenGLUtils>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSGSimpleTextureNode>
#include <QSGTexture>
#include <QtGui/qguiapplication_platform.h>
#include <QtGui/qopenglcontext_platform.h>

#include <atomic>
#include <cmath>

namespace vexto {

namespace detail {

// Lets libmpv's update callback reach the item without outliving it: the
// item detaches itself on destruction, under the same lock.
class VideoUpdateRelay
{
public:
    explicit VideoUpdateRelay(MpvVideoItem *item) : m_item(item) {}

    void detach()
    {
        // Waits for a schedule() or firstFrameDrawn() in progress, so once this returns neither
        // can touch the item again. Calls already queued have the item as their context, and Qt
        // drops them when it is destroyed.
        QMutexLocker lock(&m_mutex);
        m_item = nullptr;
    }

    // Any thread: schedules a repaint of the item on the interface thread.
    void schedule()
    {
        QMutexLocker lock(&m_mutex);
        if (MpvVideoItem *item = m_item)
            QMetaObject::invokeMethod(item, [item] { item->update(); }, Qt::QueuedConnection);
    }

    // Whether the picture goes under the scene: set by the interface thread,
    // read by the render thread on every frame, whether or not the item was
    // synchronised for that frame.
    void setUnderlay(bool on) { m_underlay.store(on, std::memory_order_relaxed); }
    bool underlay() const { return m_underlay.load(std::memory_order_relaxed); }

    // The next new frame drawn is reported once (firstFrameRendered).
    void expectFirstFrame() { m_expectingFrame.store(true, std::memory_order_relaxed); }
    bool expectingFirstFrame() const { return m_expectingFrame.load(std::memory_order_relaxed); }

    // Render thread, after drawing a new video frame: tells the interface thread.
    void firstFrameDrawn()
    {
        // The exchange clears the flag, so later frames are not reported until expectFirstFrame()
        // sets it again.
        if (!m_expectingFrame.exchange(false))
            return;
        QMutexLocker lock(&m_mutex);
        if (MpvVideoItem *item = m_item)
            QMetaObject::invokeMethod(item, [item] { Q_EMIT item->firstFrameRendered(); }, Qt::QueuedConnection);
    }

private:
    QMutex m_mutex;
    MpvVideoItem *m_item;
    std::atomic_bool m_expectingFrame{false};
    std::atomic_bool m_underlay{false};
};

} // namespace detail

namespace {

void *glProcAddress(void *, const char *name)
{
    QOpenGLContext *context = QOpenGLContext::currentContext();
    return context ? reinterpret_cast<void *>(context->getProcAddress(QByteArray(name))) : nullptr;
}

void onRenderUpdate(void *relay)
{
    static_cast<detail::VideoUpdateRelay *>(relay)->schedule();
}

void logOnce(std::atomic_bool &flag, const QString &text)
{
    if (!flag.exchange(true))
        log::line(text);
}

std::atomic_bool loggedNoOpenGL{false};
std::atomic_bool loggedNoContext{false};

} // namespace

// Lives on the render thread; owns the mpv render context. Everything the item
// tells it crosses over in synchronize(), while the interface thread waits.
class MpvRenderer : public QQuickFramebufferObject::Renderer
{
public:
    explicit MpvRenderer(std::shared_ptr<detail::VideoUpdateRelay> relay) : m_relay(std::move(relay)) {}
    ~MpvRenderer() override
    {
        QObject::disconnect(m_underlayConnection);
        release();
    }

    void synchronize(QQuickFramebufferObject *item) override
    {
        auto *video = static_cast<MpvVideoItem *>(item);
        auto *mpv = qobject_cast<MpvEngine *>(video->m_engine.data());
        std::shared_ptr<detail::MpvCore> core = mpv ? mpv->core() : nullptr;
        if (core != m_core) {
            release();
            m_core = std::move(core);
            m_failed = false;
        }
        ensureContext();

        QQuickWindow *window = item->window();
        const qreal dpr = window ? window->effectiveDevicePixelRatio() : 1.0;
        m_underlay = video->m_underlayActive && window;
        if (m_underlay) {
            m_windowPixels = QSize(int(std::lround(window->width() * dpr)), int(std::lround(window->height() * dpr)));
            if (m_window != window) {
                QObject::disconnect(m_underlayConnection);
                m_window = window;
                // Right after the window's framebuffer is cleared, before the scene.
                m_underlayConnection = QObject::connect(window, &QQuickWindow::beforeRenderPassRecording, window,
                                                        [this] { drawUnderScene(); }, Qt::DirectConnection);
            }
        }
        const QSize itemPixels(int(std::lround(item->width() * dpr)), int(std::lround(item->height() * dpr)));
        // Under the scene the framebuffer is not drawn: it shrinks to nothing
        // until the picture goes through it again.
        const QSize wanted = m_underlay ? QSize(1, 1)
                                        : MpvVideoItem::framebufferSize(video->m_fillMode, itemPixels,
                                                                        mpv ? mpv->videoSize() : QSize());
        if (wanted != m_size) {
            m_size = wanted;
            if (framebufferObject())
                invalidateFramebufferObject();
        }
    }

    QOpenGLFramebufferObject *createFramebufferObject(const QSize &size) override
    {
        m_pictureKept = false;
        return new QOpenGLFramebufferObject(m_size.isEmpty() ? size : m_size);
    }

    // Into the item's framebuffer, before the frame; the scene then draws it.
    void render() override
    {
        if (m_underlay)
            return;
        ensureContext();
        QOpenGLFramebufferObject *fbo = framebufferObject();
        if (!m_context || !fbo) {
            QOpenGLFunctions *gl = QOpenGLContext::currentContext()->functions();
            gl->glClearColor(0, 0, 0, 1);
            gl->glClear(GL_COLOR_BUFFER_BIT);
            m_pictureKept = false;
            return;
        }
        // The framebuffer keeps its picture: drawn again only when libmpv has
        // a new one, or the framebuffer is new.
        const bool newFrame = (mpv_render_context_update(m_context) & MPV_RENDER_UPDATE_FRAME) != 0;
        if (!newFrame && m_pictureKept)
            return;
        m_pictureKept = true;
        renderInto(int(fbo->handle()), fbo->size(), false);
    }

private:
    // Straight into the window, under the scene: the window was just cleared,
    // so the picture is drawn on every frame, libmpv's new one or its last.
    void drawUnderScene()
    {
        if (!m_underlay || !m_window || !m_relay->underlay())
            return;
        ensureContext();
        m_window->beginExternalCommands();
        QOpenGLFunctions *gl = QOpenGLContext::currentContext()->functions();
        GLint target = 0;
        gl->glGetIntegerv(GL_FRAMEBUFFER_BINDING, &target);
        if (m_context) {
            mpv_render_context_update(m_context);
            // The scene's last state (scissor, masks) must not reach libmpv,
            // whose redraw of a kept picture is a blit.
            QQuickOpenGLUtils::resetOpenGLState();
            gl->glBindFramebuffer(GL_FRAMEBUFFER, GLuint(target));
            renderInto(target, m_windowPixels, true);
        } else {
            gl->glDisable(GL_SCISSOR_TEST);
            gl->glClearColor(0, 0, 0, 1);
            gl->glClear(GL_COLOR_BUFFER_BIT);
        }
        QQuickOpenGLUtils::resetOpenGLState();
        // The scene goes on in the window's framebuffer, over the whole window.
        gl->glBindFramebuffer(GL_FRAMEBUFFER, GLuint(target));
        gl->glViewport(0, 0, m_windowPixels.width(), m_windowPixels.height());
        m_window->endExternalCommands();
    }

    // One libmpv draw into the framebuffer fbo of size; flip for a window's own.
    void renderInto(int fbo, const QSize &size, bool flip)
    {
        // Only while a first frame is awaited: is a new video frame (not a
        // redraw of the last one, nor black) about to be drawn?
        bool newFrame = false;
        if (m_relay->expectingFirstFrame()) {
            mpv_render_frame_info info{};
            newFrame = mpv_render_context_get_info(m_context, {MPV_RENDER_PARAM_NEXT_FRAME_INFO, &info}) >= 0
                       && (info.flags & MPV_RENDER_FRAME_INFO_PRESENT) && !(info.flags & MPV_RENDER_FRAME_INFO_REDRAW);
        }
        mpv_opengl_fbo target{fbo, size.width(), size.height(), 0};
        int flipY = flip ? 1 : 0;
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_OPENGL_FBO, &target},
            {MPV_RENDER_PARAM_FLIP_Y, &flipY},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        mpv_render_context_render(m_context, params);
        QQuickOpenGLUtils::resetOpenGLState();
        if (newFrame)
            m_relay->firstFrameDrawn();
    }

    void ensureContext()
    {
        if (m_context || !m_core || m_failed || !QOpenGLContext::currentContext())
            return;
        QOpenGLContext *current = QOpenGLContext::currentContext();
        QOpenGLFunctions *functions = current->functions();
        const auto glText = [functions](GLenum name) {
            return QByteArray(reinterpret_cast<const char *>(functions->glGetString(name)));
        };
#if QT_CONFIG(egl)
        const bool egl = current->nativeInterface<QNativeInterface::QEGLContext>() != nullptr;
#else
        const bool egl = false; // Windows: WGL, whose functions Qt looks up in opengl32 too
#endif
        m_core->prepareRenderContext(detail::RenderInterop::forOpenGL(glText(GL_VENDOR), glText(GL_RENDERER), egl));

        mpv_opengl_init_params gl{&glProcAddress, nullptr};
        // The X display lets a hardware decoder open the same device the
        // window draws on.
        void *x11 = nullptr;
#if QT_CONFIG(xcb)
        if (auto *app = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
            x11 = app->display();
#endif
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_API_TYPE, const_cast<char *>(MPV_RENDER_API_TYPE_OPENGL)},
            {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &gl},
            {x11 ? MPV_RENDER_PARAM_X11_DISPLAY : MPV_RENDER_PARAM_INVALID, x11},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        if (const int rc = mpv_render_context_create(&m_context, m_core->handle(), params); rc < 0) {
            m_context = nullptr;
            m_failed = true; // not retried for this engine
            logOnce(loggedNoContext, QStringLiteral("[VEXTO VIDEO] libmpv render context not created: %1")
                                         .arg(QString::fromUtf8(mpv_error_string(rc))));
            m_core->renderContextFailed();
            return;
        }
        mpv_render_context_set_update_callback(m_context, &onRenderUpdate, m_relay.get());
        m_core->renderContextCreated();
    }

    // The render context goes before the core (the core may go with it).
    void release()
    {
        if (m_context) {
            mpv_render_context_free(m_context);
            m_context = nullptr;
            m_pictureKept = false;
            m_core->renderContextFreed();
        }
        m_core.reset();
    }

    std::shared_ptr<detail::VideoUpdateRelay> m_relay;
    std::shared_ptr<detail::MpvCore> m_core;
    mpv_render_context *m_context = nullptr;
    bool m_failed = false;
    QSize m_size;
    bool m_underlay = false;
    QQuickWindow *m_window = nullptr;
    QSize m_windowPixels;
    QMetaObject::Connection m_underlayConnection;
    // The framebuffer holds libmpv's last picture.
    bool m_pictureKept = false;
};

MpvVideoItem::MpvVideoItem(QQuickItem *parent)
    : QQuickFramebufferObject(parent), m_relay(std::make_shared<detail::VideoUpdateRelay>(this))
{
    // The framebuffer size depends on the fill mode and the video, not only on the item.
    setTextureFollowsItemSize(false);
}

MpvVideoItem::~MpvVideoItem()
{
    m_relay->detach();
}

void MpvVideoItem::setEngine(MediaEngine *engine)
{
    if (m_engine == engine)
        return;
    if (m_engine)
        disconnect(m_engine, nullptr, this, nullptr);
    m_engine = engine;
    if (engine) {
        m_relay->expectFirstFrame();
        // A new picture size may change the framebuffer; a destroyed engine lets
        // the renderer release its render context.
        connect(engine, &MediaEngine::videoReconfigured, this, [this] {
            m_relay->expectFirstFrame();
            update();
        });
        // Qt clears m_engine before it emits destroyed, so the synchronize() that follows this
        // update sees no engine and drops the core.
        connect(engine, &QObject::destroyed, this, [this] {
            update();
            Q_EMIT engineChanged();
        });
    }
    update();
    Q_EMIT engineChanged();
}

void MpvVideoItem::setFillMode(FillMode mode)
{
    if (m_fillMode == mode)
        return;
    m_fillMode = mode;
    refreshUnderlay();
    update();
    Q_EMIT fillModeChanged();
}

void MpvVideoItem::setUnderlay(bool underlay)
{
    if (m_underlay == underlay)
        return;
    m_underlay = underlay;
    refreshUnderlay();
    Q_EMIT underlayChanged();
}

void MpvVideoItem::itemChange(ItemChange change, const ItemChangeData &value)
{
    if (change == ItemSceneChange) {
        disconnect(m_windowConnection);
        if (value.window)
            m_windowConnection = connect(value.window, &QQuickWindow::afterAnimating, this, &MpvVideoItem::refreshUnderlay);
    }
    QQuickFramebufferObject::itemChange(change, value);
    if (change == ItemSceneChange || change == ItemVisibleHasChanged)
        refreshUnderlay();
}

bool MpvVideoItem::layerEnabled() const
{
    for (const QQuickItem *item = this; item; item = item->parentItem()) {
        const auto *layer = item->property("layer").value<QObject *>();
        if (layer && layer->property("enabled").toBool())
            return true;
    }
    return false;
}

void MpvVideoItem::refreshUnderlay()
{
    bool active = false;
    if (QQuickWindow *w = window(); w && m_underlay && m_fillMode == PreserveAspectFit && isVisible()
                                    && QQuickWindow::graphicsApi() == QSGRendererInterface::OpenGL) {
        const QRectF shown = mapRectToScene(boundingRect());
        const auto casi = [](qreal a, qreal b) { return std::abs(a - b) < 0.5; };
        active = casi(shown.left(), 0) && casi(shown.top(), 0) && casi(shown.width(), w->width())
                 && casi(shown.height(), w->height());
        for (const QQuickItem *item = this; active && item; item = item->parentItem())
            active = item->opacity() >= 1.0;
        active = active && !layerEnabled();
    }
    if (active == m_underlayActive)
        return;
    m_underlayActive = active;
    m_relay->setUnderlay(active);
    update();
    Q_EMIT underlayActiveChanged();
}

QQuickFramebufferObject::Renderer *MpvVideoItem::createRenderer() const
{
    return new MpvRenderer(m_relay);
}

QSGNode *MpvVideoItem::updatePaintNode(QSGNode *node, UpdatePaintNodeData *data)
{
    QQuickWindow *w = window();
    QSGRendererInterface *renderer = w ? w->rendererInterface() : nullptr;
    if (!renderer || renderer->graphicsApi() != QSGRendererInterface::OpenGL) {
        logOnce(loggedNoOpenGL, QStringLiteral("[VEXTO VIDEO] the window does not draw with OpenGL: video is not shown"));
        if (auto *mpv = qobject_cast<MpvEngine *>(m_engine.data()))
            QMetaObject::invokeMethod(mpv, &MpvEngine::useNullVideoOutput, Qt::QueuedConnection);
        delete node;
        return nullptr;
    }
    QSGNode *result = QQuickFramebufferObject::updatePaintNode(node, data);
    // The base class always makes a texture node; under the scene it draws nothing.
    if (auto *textureNode = static_cast<QSGSimpleTextureNode *>(result); textureNode && textureNode->texture()) {
        textureNode->setSourceRect(shownRect(m_fillMode, textureNode->texture()->textureSize(), size()));
        if (m_underlayActive)
            textureNode->setRect(QRectF());
    }
    return result;
}

QSize MpvVideoItem::framebufferSize(FillMode mode, const QSize &itemSize, const QSize &videoSize)
{
    const QSize item(qMax(1, itemSize.width()), qMax(1, itemSize.height()));
    if (mode != PreserveAspectCrop || videoSize.isEmpty())
        return item;
    // The picture scaled to cover the item; libmpv fits it exactly.
    const double scale = std::max(double(item.width()) / videoSize.width(), double(item.height()) / videoSize.height());
    // For an item of 1000x1000 and a video of 1920x1080 the scale is max(0.521, 0.926), which
    // gives 1778x1000. The qMax keeps rounding from making a side shorter than the item.
    QSize cover(qMax(item.width(), int(std::lround(videoSize.width() * scale))),
                qMax(item.height(), int(std::lround(videoSize.height() * scale))));
    // An item of 5120x2880 with a 1080x1920 video would need 5120x9102; it becomes 4608x8192. The
    // framebuffer may then be smaller than the item and is stretched when shown, with the
    // picture's shape kept.
    constexpr int limit = 8192; // a texture size every OpenGL implementation takes
    if (cover.width() > limit || cover.height() > limit)
        cover.scale(limit, limit, Qt::KeepAspectRatio);
    return cover;
}

QRectF MpvVideoItem::shownRect(FillMode mode, const QSize &framebuffer, const QSizeF &itemSize)
{
    const QRectF whole(QPointF(0, 0), QSizeF(framebuffer));
    if (mode != PreserveAspectCrop || framebuffer.isEmpty() || itemSize.isEmpty())
        return whole;
    // Only the ratio of the item's sides is used, so its size may be in logical units while the
    // framebuffer is in pixels.
    const double aspect = itemSize.width() / itemSize.height();
    double width = framebuffer.width();
    double height = framebuffer.height();
    if (width / height > aspect)
        width = height * aspect;
    else
        height = width / aspect;
    // Centred, so both sides lose the same amount: a 1778x1000 framebuffer in a square item shows
    // 1000x1000 starting at x = 389.
    return QRectF((framebuffer.width() - width) / 2, (framebuffer.height() - height) / 2, width, height);
}

} // namespace vexto
