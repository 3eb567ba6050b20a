/*
 * Reveals a shared message's text by a count of code points that a repeating timer pushes forward.
 * start() chooses between typing and showing at once, update() takes in grown or replaced text and
 * restarts the timer if needed, and tick() advances until it catches up, then stops and marks the
 * message complete. visibleText() caches the prefix under the count alone, so a change of text
 * must reset m_cacheCount.
 */
#include "presentation/chat/answer_typewriter.h"

#include <algorithm>

namespace mirel {

AnswerTypewriter::AnswerTypewriter(ChatMessagePtr message, Clock &clock, QObject *parent)
    : QObject(parent), m_message(std::move(message)), m_clock(clock)
{
}

AnswerTypewriter::~AnswerTypewriter() = default;

int AnswerTypewriter::codePointCount(const QString &text)
{
    int n = 0;
    const qsizetype size = text.size();
    // A high surrogate followed by a low one counts once; an unpaired one counts by itself.
    for (qsizetype i = 0; i < size; ++i, ++n)
        if (text[i].isHighSurrogate() && i + 1 < size && text[i + 1].isLowSurrogate())
            ++i;
    return n;
}

QString AnswerTypewriter::codePointPrefix(const QString &text, int count)
{
    qsizetype i = 0;
    const qsizetype size = text.size();
    for (int n = 0; n < count && i < size; ++n, ++i)
        if (text[i].isHighSurrogate() && i + 1 < size && text[i + 1].isLowSurrogate())
            ++i;
    return text.left(i);
}

int AnswerTypewriter::stepFor(int remaining)
{
    if (remaining <= 100)
        return 1;
    if (remaining <= 300)
        return 2;
    // With 400 left, 400 / 20 = 20 is cut to 15.
    return std::clamp(remaining / 20, 3, 15);
}

void AnswerTypewriter::start()
{
    m_lastText = m_message->text;
    const int n = codePointCount(m_lastText);
    if (!m_message->isRenderComplete && !m_lastText.isEmpty() && n <= kTypeLimit) {
        m_shown = 0;
        startTyping();
        return;
    }
    m_shown = n;
    if (!m_message->isRenderComplete)
        reportRenderComplete();
}

void AnswerTypewriter::update(ChatMessagePtr message)
{
    // Has to be judged before m_message is overwritten, as it compares the old message with the
    // new one.
    const bool replacedByCompleted = message != m_message && message->isRenderComplete && !m_message->isRenderComplete;
    m_message = std::move(message);
    if (replacedByCompleted) {
        // Stopped: everything received so far at once.
        stopTyping();
        m_lastText = m_message->text;
        m_shown = codePointCount(m_lastText);
        m_cacheCount = -1;
        emit visibleChanged();
        return;
    }
    // The text can grow inside the same object, so only the copy in m_lastText tells that it
    // changed.
    if (m_message->text != m_lastText) {
        m_lastText = m_message->text;
        m_cacheCount = -1;
        if (!m_typing && codePointCount(m_lastText) > m_shown)
            startTyping();
        emit visibleChanged();
        return;
    }
    if (!m_lastText.isEmpty() && m_shown >= codePointCount(m_lastText) && !m_message->isRenderComplete)
        reportRenderComplete();
}

QString AnswerTypewriter::visibleText()
{
    if (m_cacheCount == m_shown)
        return m_cache;
    const QString &text = m_message->text;
    m_cache = m_shown < codePointCount(text) ? codePointPrefix(text, m_shown) : text;
    m_cacheCount = m_shown;
    return m_cache;
}

void AnswerTypewriter::startTyping()
{
    if (m_typing)
        return;
    m_typing = true;
    m_ticks = 0;
    m_typingTimer = m_clock.schedule(kTick, true, [this] { tick(); });
}

void AnswerTypewriter::stopTyping()
{
    m_typing = false;
    if (m_typingTimer)
        m_typingTimer->cancel();
}

void AnswerTypewriter::tick()
{
    const int total = codePointCount(m_message->text);
    const int shown = m_shown;
    // The end is noticed on the tick after the last code point, so text that arrives in between is
    // simply typed on.
    if (shown >= total) {
        stopTyping();
        if (!m_message->isRenderComplete)
            reportRenderComplete();
        m_cacheCount = -1;
        m_shown = std::max(m_shown, total);
        emit visibleChanged();
        return;
    }
    ++m_ticks;
    const int next = std::clamp(shown + stepFor(total - shown), 0, total);
    m_shown = next;
    // Ten code points typed from zero redraw at 1, 3, 5, 7, 9 and 10.
    if (m_ticks >= 2 || shown == 0 || next >= total || next % 10 == 0) {
        m_cacheCount = -1;
        m_ticks = 0;
        emit visibleChanged();
        throttledScroll();
    }
}

void AnswerTypewriter::reportRenderComplete()
{
    // Set at once, although the signal waits for the timer, so that the callers' checks keep it
    // from being reported twice.
    m_message->isRenderComplete = true;
    const QString id = m_message->id;
    // After the frame that shows it.
    m_frame = m_clock.schedule(std::chrono::milliseconds(0), false, [this, id] { emit renderCompleted(id); });
}

void AnswerTypewriter::throttledScroll()
{
    // The first request goes out at once; those within the next 50 ms merge into one when the
    // timer ends.
    if (m_scrollTimer && m_scrollTimer->isActive()) {
        m_scrollPending = true;
        return;
    }
    emit scrollRequested();
    m_scrollTimer = m_clock.schedule(kScrollThrottle, false, [this] {
        if (std::exchange(m_scrollPending, false))
            emit scrollRequested();
    });
}

} // namespace mirel
