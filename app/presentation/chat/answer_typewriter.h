#pragma once
// Types one answer out. While the answer streams in (the bloc grows the shared message's text in
// place) the typewriter reveals it code point by code point on the engine's clock, faster when it
// falls behind, and reports once that the whole answer is shown. It belongs to the message, not
// to a delegate: a delegate made again after scrolling reads where it is, and completion is
// reported whether or not a delegate is alive.
//
// Pace: a tick every 20 ms; per tick 1 code point while at most 100 are left, 2 while at most
// 300, above that (left / 20) clamped to 3..15. The view is told to redraw at most every second
// tick, plus at the first step, at the end and when the count reaches a multiple of ten. Counting
// is in code points, so a surrogate pair is never cut in half.

#include "engine/clock.h"
#include "presentation/chat/mirel_chat_bloc.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <memory>

namespace mirel {

class AnswerTypewriter final : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kTick{20};
    static constexpr std::chrono::milliseconds kScrollThrottle{50};
    static constexpr int kTypeLimit = 500; // longer answers appear at once when first shown

    AnswerTypewriter(ChatMessagePtr message, Clock &clock, QObject *parent = nullptr);
    ~AnswerTypewriter() override;

    // The first showing: types a short unfinished answer from the start, else shows it all (and
    // reports an unfinished one complete).
    void start();
    // The list was rebuilt with `message` (the same object grown, or a completed copy after a stop).
    void update(ChatMessagePtr message);

    const ChatMessagePtr &message() const { return m_message; }
    int shownRunes() const { return m_shown; }
    bool isTyping() const { return m_typing; }
    // The revealed prefix.
    QString visibleText();

    // Code points advanced per tick with `remaining` left.
    static int stepFor(int remaining);
    static int codePointCount(const QString &text);
    // The first `count` code points of `text`.
    static QString codePointPrefix(const QString &text, int count);

signals:
    void visibleChanged();            // the view should draw again
    void scrollRequested();           // follow the end (throttled)
    void renderCompleted(QString id); // once per message, a frame after it was all shown

private:
    void startTyping();
    void stopTyping();
    void tick();
    void reportRenderComplete();
    void throttledScroll();

    ChatMessagePtr m_message;
    Clock &m_clock;
    QString m_lastText;
    int m_shown = 0;
    bool m_typing = false;
    int m_ticks = 0;
    std::unique_ptr<ClockTimer> m_typingTimer;
    std::unique_ptr<ClockTimer> m_scrollTimer;
    std::unique_ptr<ClockTimer> m_frame;
    bool m_scrollPending = false;
    QString m_cache;
    int m_cacheCount = -1;
};

} // namespace mirel
