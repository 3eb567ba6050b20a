#pragma once
// The live recording screen's pure rules: the caption merge, the language configuration handed to
// the captions client, the timer texts and the waveform strip's bars.

#include "ground/records/recording_session.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace mirel::voice_note {

// Existing captions with the incoming list laid over them. The key of an item is its item id,
// or "timestamp_actualText_time" when the id is empty; an incoming item with the key of an
// earlier one replaces it in place, new keys go to the end. The result is then sorted stably by
// the timestamp read as an integer (not a number: 0); an item without timestamp takes the key
// of the item before it (0 at the start), so it stays behind its neighbour.
QList<OpenAiTextModel> mergeTranscripts(const QList<OpenAiTextModel> &existing,
                                        const QList<OpenAiTextModel> &incoming);

struct LanguageConfiguration {
    QStringList recognitionLanguages;
    std::optional<QString> translationTarget;
};
// "auto": the three default recognition languages and the transcription language as target; any
// other voice: that language alone, and no target when its part before "-" is the transcription
// language (case-insensitively).
LanguageConfiguration languageConfiguration(const QString &voice, const QString &transcription);

// "HH : MM : SS" parts of the elapsed time: the hours with their separator ("01 : ") and the rest
// ("02 : 03").
struct TimerText {
    QString hours;
    QString rest;
    QString whole() const { return hours + rest; }
};
TimerText timerText(std::chrono::milliseconds elapsed);

// The title of the app bar: the session title trimmed, else "New live audio".
QString headerTitle(const std::optional<QString> &sessionTitle);

inline constexpr int kPlaceholderBars = 80;
// The idle strip: 80 bars, 0.19 at every multiple of 9 or 13, else 0.06.
QList<qreal> placeholderBars();
// Between each two neighbouring levels their mean; n levels give 2n - 1 bars (fewer than 2
// levels: unchanged).
QList<qreal> upsampleLevels(const QList<qreal> &levels);
// What the strip draws: the placeholder when idle or without levels, else the upsampled levels.
QList<qreal> waveformBars(const QList<qreal> &levels, bool activelyRecording);
inline constexpr qreal kBarSpacing = 4;
// How far the drawing moves left so that the newest bar sits at the right edge.
qreal waveformShift(int barCount, qreal width);

} // namespace mirel::voice_note
