/*
 * Keeps a stack of loading overlays, one pushed by each show and the newest popped by each hide.
 * The overlay host may end a layer by itself, so the list holds guarded pointers and finished
 * layers are left out of account.
 */
#include "activity_indicator.h"

#include "engine/engine.h"
#include "presentation/ui_kit/overlay_host.h"

namespace mirel {

ActivityIndicator::ActivityIndicator(engine::Engine &engine) : m_engine(engine) {}

ActivityIndicator::~ActivityIndicator() = default;

ActivityIndicator &ActivityIndicator::of(engine::Engine &engine)
{
    return *engine.objects().getOrCreate<ActivityIndicator>(
        [&engine] { return std::make_unique<ActivityIndicator>(engine); });
}

void ActivityIndicator::showLoading()
{
    OverlayOptions options; // modal: takes all input; neither a click nor Escape closes it
    m_layers.append(OverlayHost::of(m_engine).insert(QString::fromLatin1(kKind),
                                                     OverlayHost::frameUrl(QStringLiteral("LoadingFrame.qml")), {},
                                                     options));
}

void ActivityIndicator::hideLoading()
{
    // Dead layers go first, or a hide would be spent on one already gone. With three layers and
    // the newest finished, this hide dismisses the second.
    m_layers.removeIf([](const QPointer<OverlayEntry> &layer) { return !layer || layer->isFinished(); });
    if (m_layers.isEmpty())
        return;
    if (OverlayEntry *layer = m_layers.takeLast())
        layer->dismiss();
}

int ActivityIndicator::level() const
{
    int n = 0;
    // Counts past dead entries without removing them, as the method is const.
    for (const auto &layer : m_layers)
        if (layer && !layer->isFinished())
            ++n;
    return n;
}

} // namespace mirel
