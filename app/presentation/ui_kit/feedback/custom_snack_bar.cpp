/*
 * Keeps at most one overlay entry per engine and ties it to a timer and a tap action. show()
 * inserts the entry, connects its finishedWith signal to closed() and starts the timer. dismiss()
 * only asks the entry to go; closed() is what forgets the entry and the action and lets the next
 * show() through.
 */
#include "custom_snack_bar.h"

#include "notification_sound.h"

#include "engine/engine.h"
#include "ground/uncaught_errors.h"
#include "presentation/ui_kit/overlay_host.h"

namespace mirel {

CustomSnackBar::CustomSnackBar(engine::Engine &engine) : m_engine(engine) {}

// Cuts both ways back into this object: the timer's lambda and the entry's signal each hold
// `this`.
CustomSnackBar::~CustomSnackBar()
{
    m_timer.reset();
    if (m_entry)
        m_entry->disconnect(this);
}

CustomSnackBar &CustomSnackBar::of(engine::Engine &engine)
{
    return *engine.objects().getOrCreate<CustomSnackBar>([&engine] { return std::make_unique<CustomSnackBar>(engine); });
}

void CustomSnackBar::show(const QString &message, std::function<void()> onTap, const QString &title)
{
    if (m_entry || !m_engine.rootObject())
        return;
    // The flag can be set while no bar is up; left set, timerFired() would not close this new bar.
    setShowLoader(false);
    m_onTap = std::move(onTap);
    OverlayOptions options;
    options.modal = false;
    m_entry = OverlayHost::of(m_engine).insert(
        QString::fromLatin1(kKind), OverlayHost::frameUrl(QStringLiteral("SnackBarFrame.qml")),
        {{QStringLiteral("title"), title},
         {QStringLiteral("message"), message},
         {QStringLiteral("bar"), QVariant::fromValue<QObject *>(this)}},
        options);
    connect(m_entry, &OverlayEntry::finishedWith, this, &CustomSnackBar::closed);
    playSound();
    m_timer = engine::clockOf(m_engine).schedule(kVisibleFor, false, [this] { timerFired(); });
}

void CustomSnackBar::dismiss()
{
    if (!m_entry)
        return;
    setShowLoader(false);
    m_entry->dismiss(); // closed() clears the rest
}

void CustomSnackBar::playSound() { NotificationSound::of(m_engine).play(); }

void CustomSnackBar::setShowLoader(bool show)
{
    if (m_showLoader == show)
        return;
    m_showLoader = show;
    emit isShowLoaderChanged();
}

void CustomSnackBar::tapped()
{
    if (!m_entry || !m_onTap)
        return;
    const auto action = m_onTap; // the action may close this bar and open another
    // An exception must not pass through the QML call that led here, so it goes to the engine's
    // error sink.
    try {
        action();
    } catch (...) {
        uncaughtErrorSink(m_engine)(std::current_exception());
    }
}

// Nothing here starts another timer, so a bar whose loader is on at 10 s stays until something
// else closes it.
void CustomSnackBar::timerFired()
{
    if (!m_showLoader)
        dismiss();
}

void CustomSnackBar::closed()
{
    // Cancelled, not destroyed: this may run inside the timer's own callback.
    if (m_timer)
        m_timer->cancel();
    m_entry = nullptr;
    m_onTap = nullptr;
}

// show() ignores a call while m_entry is set, so the dismissal comes first and must have reached
// closed() by then.
void showNotificationSnackBarInfo(engine::Engine &engine, const QString &title, const QString &message,
                                  std::function<void()> onTap)
{
    auto &bar = CustomSnackBar::of(engine);
    bar.dismiss();
    bar.show(message, std::move(onTap), title);
}

OverlayEntry *CustomSnackBar::entry() const { return m_entry.data(); }

} // namespace mirel
