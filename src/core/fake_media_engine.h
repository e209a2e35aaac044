#pragma once

// A media engine that tests of screens script: it records what it is asked,
// decides whether opens succeed, and emits the events the test asks for.
//
//     FakeMediaEngine::install();                 // MediaEngine::create() now makes fakes
//     ... the screen creates its engine ...
//     FakeMediaEngine *engine = FakeMediaEngine::last();
//     engine->emitDuration(3000); engine->emitPosition(2900); engine->emitCompleted();
//     FakeMediaEngine::uninstall();

#include "media_engine.h"

#include <QPointer>
#include <QStringList>

namespace vexto {

class FakeMediaEngine : public MediaEngine
{
    Q_OBJECT

public:
    enum class OpenBehaviour {
        Succeed, // an open completes on the next turn of the event loop
        Fail,    // an open fails then with openError()
        Hold,    // an open waits for finishOpen() or failOpen()
    };

    explicit FakeMediaEngine(QObject *parent = nullptr);
    ~FakeMediaEngine() override;

    // Makes MediaEngine::create() and ensureInitialized() use fakes; an
    // initialisation error set here makes ensureInitialized() fail with it.
    static void install(const QString &initializationError = {});
    static void uninstall();
    // Fakes made by create() since install(), oldest first (null once destroyed).
    static QList<QPointer<FakeMediaEngine>> created();
    static FakeMediaEngine *last();
    // How fakes made from now on open (install() resets it to Succeed): for
    // screens that open at once when they start.
    static void setOpenBehaviourForNew(OpenBehaviour behaviour);

    void setOpenBehaviour(OpenBehaviour behaviour, const QString &error = QStringLiteral("loading failed"));
    QString openError() const { return m_openError; }
    void setStopHolds(bool holds) { m_stopHolds = holds; } // stop() then waits for finishStop()

    // What was asked: "open <target>", "play", "pause", "stop", "volume <n>",
    // "seek <ms>", "set <name> <value>", "sub-add <url> <title> <language>"
    // (the address the file was fetched from). Refused sources never reach
    // the engine and are not recorded. Timing, speed, subtitle look and
    // decoding arrive as properties: "set sub-delay -0.300", "set audio-delay
    // 0.050", "set speed 1.25", "set sub-font-size 68", "set sub-back-color
    // #C0000000", "set sub-pos 80", "set hwdec auto-safe" (see propertySets()).
    QStringList calls() const { return m_calls; }
    QList<SubtitleFile> addedSubtitles() const { return m_subtitles; }
    QList<MediaSource> openedSources() const { return m_sources; }
    void clearCalls() { m_calls.clear(); }

    bool hasPendingOpen() const;
    void finishOpen();                    // the held open succeeds
    void failOpen(const QString &error);  // the held open fails
    void finishStop();

    // Property names whose setting fails (an audio track "aid", "panscan", ...),
    // and whether loading subtitles fails.
    void setFailingProperties(const QStringList &names) { m_failingProperties = names; }
    void setSubtitleFails(bool fails) { m_subtitleFails = fails; }
    // Where a seek lands: the target plus this offset (a stream that cannot
    // seek precisely); seeks are not applied at all while ignoreSeeks is set.
    void setSeekOffset(qint64 ms) { m_seekOffset = ms; }
    void setIgnoreSeeks(bool ignore) { m_ignoreSeeks = ignore; }
    QStringList propertySets(const QString &name = {}) const; // "name value", in order
    QString lastProperty(const QString &name) const;

    // Engine events, as libmpv would report them.
    void emitAudioTracks(const QList<MediaTrack> &tracks) { updateAudioTracks(tracks); }
    void emitPosition(qint64 ms) { updatePosition(ms); }
    void emitDuration(qint64 ms) { updateDuration(ms); }
    void emitPlaying(bool playing) { updatePlaying(playing); }
    void emitBuffering(bool buffering) { updateBuffering(buffering); }
    void emitBufferingPercent(int percent) { updateBufferingPercent(percent); }
    void emitCompleted() { Q_EMIT completed(); }
    void emitError(const QString &error) { Q_EMIT errorOccurred(error); }
    void emitVideoSize(const QSize &size);

    void play() override;
    void pause() override;
    void setVolume(int volume) override;
    void seek(qint64 ms) override;

protected:
    void startOpen(const MediaSource &source, Pending done) override;
    void startStop(Pending done) override;
    void startSetProperty(const QString &name, const QString &value, Pending done) override;
    void startAddSubtitle(const SubtitleFile &file, Pending done) override;

private:
    OpenBehaviour m_behaviour = OpenBehaviour::Succeed;
    QString m_openError = QStringLiteral("loading failed");
    bool m_stopHolds = false;
    QStringList m_calls;
    QList<MediaSource> m_sources;
    QList<SubtitleFile> m_subtitles;
    Pending m_open;
    Pending m_stop;
    bool m_autoplay = true;
    QStringList m_failingProperties;
    bool m_subtitleFails = false;
    qint64 m_seekOffset = 0;
    bool m_ignoreSeeks = false;
};

} // namespace vexto
