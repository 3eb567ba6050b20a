#pragma once
// What the live waveform and the live cards read of a recording: its level history, each level
// in 0.1..1.0, newest last, at most `maxLevels`, with a signal on every change. The recorder
// controller implements it; the gallery and tests use ScriptedLevelSource.

#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace mirel {

class AudioLevelSource : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QList<qreal> levels READ levels NOTIFY levelsChanged)
public:
    static constexpr int maxLevels = 100;
    static constexpr qreal minLevel = 0.1;
    static constexpr qreal maxLevel = 1.0;

    using QObject::QObject;
    virtual QList<qreal> levels() const = 0;

signals:
    void levelsChanged();
};

// A level source driven by hand: levels are clamped to 0.1..1.0 and only the newest 100 kept.
class ScriptedLevelSource final : public AudioLevelSource {
    Q_OBJECT
public:
    using AudioLevelSource::AudioLevelSource;
    QList<qreal> levels() const override { return m_levels; }
    // Replaces the history.
    void setLevels(const QList<qreal> &levels);
    // Adds one level as the newest.
    Q_INVOKABLE void push(qreal level);

private:
    QList<qreal> m_levels;
};

} // namespace mirel
