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

    // The next new frame drawn is reported once (firstFrameRendered).
    void expectFirstFrame() { m_expectingFrame.store(true, std::memory_order_relaxed); }
    bool expectingFirstFrame() const { return m_expectingFrame.load(std::memory_order_relaxed); }

    // Render thread, after drawing a new video frame: tells the interface thread.
    void firstFrameDrawn()
    {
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
    ~MpvRenderer() override { release(); }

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

        const qreal dpr = item->window() ? item->window()->effectiveDevicePixelRatio() : 1.0;
        const QSize itemPixels(int(std::lround(item->width() * dpr)), int(std::lround(item->height() * dpr)));
        const QSize wanted = MpvVideoItem::framebufferSize(video->m_fillMode, itemPixels,
                                                           mpv ? mpv->videoSize() : QSize());
        if (wanted != m_size) {
            m_size = wanted;
            if (framebufferObject())
                invalidateFramebufferObject();
        }
    }

    QOpenGLFramebufferObject *createFramebufferObject(const QSize &size) override
    {
        return new QOpenGLFramebufferObject(m_size.isEmpty() ? size : m_size);
    }

    void render() override
    {
        ensureContext();
        QOpenGLFramebufferObject *fbo = framebufferObject();
        if (!m_context || !fbo) {
            QOpenGLFunctions *gl = QOpenGLContext::currentContext()->functions();
            gl->glClearColor(0, 0, 0, 1);
            gl->glClear(GL_COLOR_BUFFER_BIT);
            return;
        }
        // Only while a first frame is awaited: is a new video frame (not a
        // redraw of the last one, nor black) about to be drawn?
        bool newFrame = false;
        if (m_relay->expectingFirstFrame()) {
            mpv_render_frame_info info{};
            newFrame = mpv_render_context_get_info(m_context, {MPV_RENDER_PARAM_NEXT_FRAME_INFO, &info}) >= 0
                       && (info.flags & MPV_RENDER_FRAME_INFO_PRESENT) && !(info.flags & MPV_RENDER_FRAME_INFO_REDRAW);
        }
        mpv_opengl_fbo target{int(fbo->handle()), fbo->width(), fbo->height(), 0};
        int flip = 0;
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_OPENGL_FBO, &target},
            {MPV_RENDER_PARAM_FLIP_Y, &flip},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        mpv_render_context_render(m_context, params);
        QQuickOpenGLUtils::resetOpenGLState();
        if (newFrame)
            m_relay->firstFrameDrawn();
    }

private:
    void ensureContext()
    {
        if (m_context || !m_core || m_failed || !QOpenGLContext::currentContext())
            return;
        QOpenGLContext *current = QOpenGLContext::currentContext();
        QOpenGLFunctions *functions = current->functions();
        const auto glText = [functions](GLenum name) {
            return QByteArray(reinterpret_cast<const char *>(functions->glGetString(name)));
        };
        const bool egl = current->nativeInterface<QNativeInterface::QEGLContext>() != nullptr;
        m_core->prepareRenderContext(detail::RenderInterop::forOpenGL(glText(GL_VENDOR), glText(GL_RENDERER), egl));

        mpv_opengl_init_params gl{&glProcAddress, nullptr};
        // The X display lets a hardware decoder open the same device the
        // window draws on.
        void *x11 = nullptr;
        if (auto *app = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
            x11 = app->display();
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
            m_core->renderContextFreed();
        }
        m_core.reset();
    }

    std::shared_ptr<detail::VideoUpdateRelay> m_relay;
    std::shared_ptr<detail::MpvCore> m_core;
    mpv_render_context *m_context = nullptr;
    bool m_failed = false;
    QSize m_size;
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
    update();
    Q_EMIT fillModeChanged();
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
    // The base class always makes a texture node.
    if (auto *textureNode = static_cast<QSGSimpleTextureNode *>(result); textureNode && textureNode->texture())
        textureNode->setSourceRect(shownRect(m_fillMode, textureNode->texture()->textureSize(), size()));
    return result;
}

QSize MpvVideoItem::framebufferSize(FillMode mode, const QSize &itemSize, const QSize &videoSize)
{
    const QSize item(qMax(1, itemSize.width()), qMax(1, itemSize.height()));
    if (mode != PreserveAspectCrop || videoSize.isEmpty())
        return item;
    // The picture scaled to cover the item; libmpv fits it exactly.
    const double scale = std::max(double(item.width()) / videoSize.width(), double(item.height()) / videoSize.height());
    QSize cover(qMax(item.width(), int(std::lround(videoSize.width() * scale))),
                qMax(item.height(), int(std::lround(videoSize.height() * scale))));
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
    const double aspect = itemSize.width() / itemSize.height();
    double width = framebuffer.width();
    double height = framebuffer.height();
    if (width / height > aspect)
        width = height * aspect;
    else
        height = width / aspect;
    return QRectF((framebuffer.width() - width) / 2, (framebuffer.height() - height) / 2, width, height);
}

} // namespace vexto
