#pragma once
// AudioWaveforms: the live level waveform of a recording, painted from a level source's history
// as vertical bars (round caps, 2 pt) that scroll left as levels arrive; the last 6 pt at the
// right are always clipped. Repaints on every change of the source. 150 pt high by default.

#include "data/controllers/audio_level_source.h"
#include "wave_layout.h"

#include <QPointer>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace mirel {

class AudioWaveforms : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(mirel::AudioLevelSource *source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(bool recording READ recording WRITE setRecording NOTIFY recordingChanged)
    Q_PROPERTY(QColor waveColor READ waveColor NOTIFY recordingChanged)
    Q_PROPERTY(qreal pushBackOffset READ pushBackOffset NOTIFY painted)
    Q_PROPERTY(int barsDrawn READ barsDrawn NOTIFY painted)
public:
    explicit AudioWaveforms(QQuickItem *parent = nullptr);

    AudioLevelSource *source() const { return m_source; }
    void setSource(AudioLevelSource *source);
    bool recording() const { return m_recording; }
    void setRecording(bool recording);
    QColor waveColor() const { return m_style.waveColor; }
    qreal pushBackOffset() const { return m_scroll.pushBackOffset; }
    int barsDrawn() const { return m_barsDrawn; }

    void paint(QPainter *painter) override;

signals:
    void sourceChanged();
    void recordingChanged();
    void painted();

private:
    QPointer<AudioLevelSource> m_source;
    bool m_recording = false;
    ui_kit::WaveStyle m_style = ui_kit::WaveStyle::forRecording(false);
    ui_kit::WaveScroll m_scroll = ui_kit::WaveScroll::initial(m_style);
    int m_barsDrawn = 0;
};

} // namespace mirel
