/*
 * Feeds bars one by one from a queue into the overlay host. show() and showFloating() append to
 * the same queue and start it only when no bar is up; from then on closed() drives it, calling
 * showNext() each time a bar finishes. Three 2 s bars asked for together thus start at about 0, 2
 * and 4 s.
 */
#include "snack_bar_messenger.h"

#include "engine/engine.h"
#include "presentation/ui_kit/overlay_host.h"

namespace mirel {

SnackBarMessenger::SnackBarMessenger(engine::Engine &engine) : m_engine(engine) {}

// Stops the timers and the entry's signal, which would otherwise call back into a dying object.
SnackBarMessenger::~SnackBarMessenger()
{
    m_timer.reset();
    m_retired.reset();
    if (m_current)
        m_current->disconnect(this);
}

SnackBarMessenger &SnackBarMessenger::of(engine::Engine &engine)
{
    return *engine.objects().getOrCreate<SnackBarMessenger>(
        [&engine] { return std::make_unique<SnackBarMessenger>(engine); });
}

void SnackBarMessenger::show(const QString &message, bool error, std::chrono::milliseconds shownFor)
{
    if (!m_engine.rootObject())
        return;
    m_queue.push_back(Bar{message, error, shownFor});
    if (!m_current)
        showNext();
}

void SnackBarMessenger::showFloating(const QString &message, bool error, std::chrono::milliseconds shownFor)
{
    if (!m_engine.rootObject())
        return;
    m_queue.push_back(Bar{message, error, shownFor, true});
    if (!m_current)
        showNext();
}

void SnackBarMessenger::clear()
{
    // Emptied before the dismissal: closed() calls showNext(), which would otherwise put up the
    // next waiting bar.
    m_queue.clear();
    if (m_current)
        m_current->dismiss();
}

void SnackBarMessenger::hideCurrent()
{
    if (m_current)
        m_current->dismiss();
}

void SnackBarMessenger::showNext()
{
    if (m_queue.empty())
        return;
    // A copy, because pop_front() destroys the queued element.
    const Bar bar = m_queue.front();
    m_queue.pop_front();
    OverlayOptions options;
    options.modal = false;
    m_current = OverlayHost::of(m_engine).insert(
        QString::fromLatin1(kKind), OverlayHost::frameUrl(QStringLiteral("MessengerSnackBarFrame.qml")),
        {{QStringLiteral("message"), bar.message}, {QStringLiteral("error"), bar.error},
         {QStringLiteral("floating"), bar.floating}},
        options);
    connect(m_current, &OverlayEntry::finishedWith, this, &SnackBarMessenger::closed);
    // The finished bar's timer may be the one calling us: keep it until the next turn.
    m_retired = std::move(m_timer);
    // The lambda looks at m_current when it fires, not at the bar it was made for, so closed() has
    // to cancel it before the next bar takes that place.
    m_timer = engine::clockOf(m_engine).schedule(bar.shownFor, false, [this] {
        if (m_current)
            m_current->dismiss();
    });
}

void SnackBarMessenger::closed()
{
    // Cancelled, not destroyed: this may run inside the timer's own callback.
    if (m_timer)
        m_timer->cancel();
    // Cleared before showNext(), which sets it again if a bar is waiting; with an empty queue it
    // stays null and the next show() starts at once.
    m_current = nullptr;
    showNext();
}

void showSnackBarInfo(engine::Engine &engine, const QString &message) { SnackBarMessenger::of(engine).show(message, false); }

void showSnackBarError(engine::Engine &engine, const QString &message) { SnackBarMessenger::of(engine).show(message, true); }

void showSnackbar(engine::Engine &engine, const QString &text) { showSnackBarInfo(engine, text); }

OverlayEntry *SnackBarMessenger::current() const { return m_current.data(); }

} // namespace mirel
