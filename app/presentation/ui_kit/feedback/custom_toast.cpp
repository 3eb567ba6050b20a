/*
 * Shows one overlay entry at a time with a timer beside it. show() inserts the entry and schedules
 * dismiss(), which asks the entry to go; the entry's finishedWith signal then runs closed(), and
 * only after that does show() accept another message.
 */
#include "custom_toast.h"

#include "engine/engine.h"
#include "presentation/ui_kit/overlay_host.h"

namespace mirel {

CustomToast::CustomToast(engine::Engine &engine) : m_engine(engine) {}

// The timer's lambda and the entry's signal both point at this object, so both are cut before it
// goes.
CustomToast::~CustomToast()
{
    m_timer.reset();
    if (m_entry)
        m_entry->disconnect(this);
}

CustomToast &CustomToast::of(engine::Engine &engine)
{
    return *engine.objects().getOrCreate<CustomToast>([&engine] { return std::make_unique<CustomToast>(engine); });
}

void CustomToast::show(const QString &message, std::chrono::milliseconds duration)
{
    if (m_entry || !m_engine.rootObject())
        return;
    OverlayOptions options;
    options.modal = false;
    m_entry = OverlayHost::of(m_engine).insert(QString::fromLatin1(kKind), OverlayHost::frameUrl(QStringLiteral("ToastFrame.qml")),
                                               {{QStringLiteral("message"), message}}, options);
    connect(m_entry, &OverlayEntry::finishedWith, this, &CustomToast::closed);
    m_timer = engine::clockOf(m_engine).schedule(duration, false, [this] { dismiss(); });
}

void CustomToast::showInstead(const QString &message, std::chrono::milliseconds duration)
{
    // Must run before show(), which drops the message while m_entry is still set; with no toast up
    // it does nothing.
    dismiss();
    show(message, duration);
}

void CustomToast::dismiss()
{
    if (m_entry)
        m_entry->dismiss(); // closed() clears the rest
}

void CustomToast::closed()
{
    // Cancelled, not destroyed: this may run inside the timer's own callback.
    if (m_timer)
        m_timer->cancel();
    m_entry = nullptr;
}

OverlayEntry *CustomToast::entry() const { return m_entry.data(); }

} // namespace mirel
