/*
 * Repaints a bar waveform each time its level source reports new levels. A paint reads the
 * source's current levels and lets `ui_kit::paintWave` turn them into bars, using the scroll state
 * left by the previous paint. It then advances that state for the next one, so painting is
 * stateful and the order of paints matters.
 */
#include "audio_waveforms.h"

#include <QPainter>
#include <QPen>

namespace mirel {

AudioWaveforms::AudioWaveforms(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setImplicitHeight(ui_kit::waveHeight);
    setAntialiasing(true);
}

void AudioWaveforms::setSource(AudioLevelSource *source)
{
    if (source == m_source)
        return;
    // Drops the old source's connection to this item, or its level changes would go on triggering
    // repaints here.
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    if (m_source)
        connect(m_source, &AudioLevelSource::levelsChanged, this, [this] { update(); });
    emit sourceChanged();
    update();
}

void AudioWaveforms::setRecording(bool recording)
{
    if (recording == m_recording)
        return;
    m_recording = recording;
    // Takes over the colour alone, so the bar metrics and the scroll state built from them stay as
    // they were.
    m_style.waveColor = ui_kit::WaveStyle::forRecording(recording).waveColor;
    emit recordingChanged();
    update();
}

void AudioWaveforms::paint(QPainter *painter)
{
    const double w = width(), h = height();
    const QList<qreal> levels = m_source ? m_source->levels() : QList<qreal>();
    const auto wave = ui_kit::paintWave(w, h, levels, m_scroll, m_style);

    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setClipRect(QRectF(0, 0, w - m_style.waveWidth(), h));
    QPen bar(m_style.waveColor, m_style.barThickness, Qt::SolidLine, Qt::RoundCap);
    painter->setPen(bar);
    for (const auto &b : wave.bars)
        painter->drawLine(QPointF(b.x, b.top), QPointF(b.x, b.bottom));
    if (m_style.showCentreLine) {
        painter->setPen(QPen(QColor::fromRgba(ui_kit::WaveStyle::centreLineColor), ui_kit::WaveStyle::centreLineWidth));
        painter->drawLine(QPointF(w / 2, 0), QPointF(w / 2, h));
    }

    m_scroll = m_scroll.scrolled(wave.scrolls, m_style);
    m_barsDrawn = int(wave.bars.size());
    // Queued because Qt Quick may call `paint` on the render thread; `painted` is then emitted on
    // the item's own thread, after this paint has stored the new values.
    QMetaObject::invokeMethod(this, &AudioWaveforms::painted, Qt::QueuedConnection);
}

} // namespace mirel
