/*
 * Stateless helpers for the live recording screen: they merge caption lists, turn the two language
 * choices into a configuration, and format the timer, title and waveform. Each result depends on
 * the arguments alone. For the waveform, waveformBars picks between placeholders and smoothed
 * levels, while waveformShift needs just a bar count and a width.
 */
#include "presentation/recording/voice_note_screen_rules.h"

#include <QHash>

#include <algorithm>

namespace mirel::voice_note {

namespace {

// Without an id the text is part of the key, so an item whose text changed counts as a new caption
// instead of replacing the old one.
QString mergeKey(const OpenAiTextModel &item)
{
    if (!item.itemId.isEmpty())
        return item.itemId;
    return item.timestamp.value_or(QString()) + QLatin1Char('_') + item.actualText + QLatin1Char('_') + item.time;
}

} // namespace

QList<OpenAiTextModel> mergeTranscripts(const QList<OpenAiTextModel> &existing, const QList<OpenAiTextModel> &incoming)
{
    // With either side empty the other is returned as it stands, neither deduplicated nor sorted.
    if (existing.isEmpty())
        return incoming;
    if (incoming.isEmpty())
        return existing;

    QList<OpenAiTextModel> ordered;
    QHash<QString, qsizetype> positions;
    const auto put = [&](const OpenAiTextModel &item) {
        const QString key = mergeKey(item);
        const auto found = positions.constFind(key);
        if (found != positions.cend()) {
            // The later item wins but keeps the first one's position, which decides ties in the
            // sort below.
            ordered[*found] = item;
        } else {
            positions.insert(key, ordered.size());
            ordered.append(item);
        }
    };
    for (const OpenAiTextModel &item : existing)
        put(item);
    for (const OpenAiTextModel &item : incoming)
        put(item);

    // A total key: items without a timestamp inherit the key of the item before them.
    std::vector<std::pair<qint64, OpenAiTextModel>> keyed;
    keyed.reserve(size_t(ordered.size()));
    qint64 previous = 0;
    for (const OpenAiTextModel &item : std::as_const(ordered)) {
        qint64 key = previous;
        if (item.timestamp) {
            bool ok = false;
            const qint64 value = item.timestamp->toLongLong(&ok);
            // An unparsable timestamp counts as 0, and untimed items after it inherit that.
            // Timestamps 50, none, 20 give keys 50, 50, 20, so the third item moves to the front.
            key = ok ? value : 0;
        }
        previous = key;
        keyed.emplace_back(key, item);
    }
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<OpenAiTextModel> out;
    out.reserve(qsizetype(keyed.size()));
    for (auto &entry : keyed)
        out.append(std::move(entry.second));
    return out;
}

LanguageConfiguration languageConfiguration(const QString &voice, const QString &transcription)
{
    // This returns before the same-language check, so "auto" always keeps its translation target.
    if (voice == QLatin1String("auto"))
        return {{QStringLiteral("en-US"), QStringLiteral("sv-SE"), QStringLiteral("es-ES")}, transcription};
    LanguageConfiguration out{{voice}, transcription};
    // Only the voice is cut at the hyphen: "en-US" matches "en", and the target is dropped.
    if (voice.section(QLatin1Char('-'), 0, 0).toLower() == transcription.toLower())
        out.translationTarget.reset();
    return out;
}

TimerText timerText(std::chrono::milliseconds elapsed)
{
    // Negative times clamp to zero and part seconds are cut: 3725900 ms gives "01 : " and "02 :
    // 05".
    const qint64 total = std::max<qint64>(0, std::chrono::duration_cast<std::chrono::seconds>(elapsed).count());
    const auto two = [](qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    return {two(total / 3600) + QStringLiteral(" : "),
            two((total / 60) % 60) + QStringLiteral(" : ") + two(total % 60)};
}

QString headerTitle(const std::optional<QString> &sessionTitle)
{
    const QString trimmed = sessionTitle.value_or(QString()).trimmed();
    return trimmed.isEmpty() ? QStringLiteral("New live audio") : trimmed;
}

QList<qreal> placeholderBars()
{
    QList<qreal> out;
    out.reserve(kPlaceholderBars);
    for (int i = 0; i < kPlaceholderBars; ++i)
        out.append(i % 9 == 0 || i % 13 == 0 ? 0.19 : 0.06);
    return out;
}

QList<qreal> upsampleLevels(const QList<qreal> &levels)
{
    if (levels.size() < 2)
        return levels;
    QList<qreal> out;
    out.reserve(levels.size() * 2 - 1);
    for (qsizetype i = 0; i + 1 < levels.size(); ++i) {
        out.append(levels[i]);
        // Midpoints turn n levels into 2n - 1 bars: 0.2, 0.6 becomes 0.2, 0.4, 0.6.
        out.append((levels[i] + levels[i + 1]) / 2);
    }
    out.append(levels.last());
    return out;
}

QList<qreal> waveformBars(const QList<qreal> &levels, bool activelyRecording)
{
    if (levels.isEmpty() || !activelyRecording)
        return placeholderBars();
    return upsampleLevels(levels);
}

qreal waveformShift(int barCount, qreal width)
{
    // Bars are measured by the gaps between them; the clamp keeps zero bars from giving a negative
    // width.
    const qreal needed = qreal(std::max(0, barCount - 1)) * kBarSpacing;
    return needed > width ? needed - width : 0;
}

} // namespace mirel::voice_note
