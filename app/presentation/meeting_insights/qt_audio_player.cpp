#include "presentation/meeting_insights/qt_audio_player.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QObject>

namespace mirel {

namespace {

class QtAudioPlayer final : public AudioPlayerBackend {
public:
    QtAudioPlayer()
    {
        m_player.setAudioOutput(&m_output);
        QObject::connect(&m_player, &QMediaPlayer::durationChanged, &m_context, [this](qint64 ms) {
            if (durationChanged)
                durationChanged(ms);
        });
        // After the end the backend may still report a last position short of it, and the stop
        // and the end of the media come in either order: positions are dropped once the end was
        // reached, and the end is reported once, from whichever comes first.
        QObject::connect(&m_player, &QMediaPlayer::positionChanged, &m_context, [this](qint64 ms) {
            if (!m_ended && positionChanged)
                positionChanged(ms);
        });
        QObject::connect(&m_player, &QMediaPlayer::playbackStateChanged, &m_context,
                         [this](QMediaPlayer::PlaybackState state) {
                             if (playingChanged)
                                 playingChanged(state == QMediaPlayer::PlayingState);
                             if (state == QMediaPlayer::StoppedState && m_player.mediaStatus() == QMediaPlayer::EndOfMedia)
                                 reachedEnd();
                         });
        QObject::connect(&m_player, &QMediaPlayer::mediaStatusChanged, &m_context, [this](QMediaPlayer::MediaStatus s) {
            if (s == QMediaPlayer::EndOfMedia)
                reachedEnd();
        });
        QObject::connect(&m_player, &QMediaPlayer::errorOccurred, &m_context,
                         [this](QMediaPlayer::Error error, const QString &text) {
                             if (error != QMediaPlayer::NoError && failed)
                                 failed(text);
                         });
    }
    ~QtAudioPlayer() override
    {
        m_context.disconnect();
        QObject::disconnect(&m_player, nullptr, &m_context, nullptr);
        m_player.stop();
    }

    void setSource(const QUrl &url) override { m_player.setSource(url); }
    void play(std::int64_t fromMs) override
    {
        m_ended = false;
        if (m_player.position() != fromMs)
            m_player.setPosition(fromMs);
        m_player.play();
    }
    void pause() override { m_player.pause(); }
    QString seek(std::int64_t ms) override
    {
        if (!m_player.isSeekable())
            return QStringLiteral("the recording cannot seek");
        m_ended = false;
        m_player.setPosition(ms);
        return {};
    }

private:
    void reachedEnd()
    {
        if (m_ended)
            return;
        m_ended = true;
        if (completed)
            completed();
    }

    bool m_ended = false;
    QObject m_context; // receiver of the player's signals, gone before the callbacks
    QAudioOutput m_output;
    QMediaPlayer m_player;
};

} // namespace

std::unique_ptr<AudioPlayerBackend> makeQtAudioPlayer() { return std::make_unique<QtAudioPlayer>(); }

} // namespace mirel
