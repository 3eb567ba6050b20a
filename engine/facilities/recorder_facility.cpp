/*
 * Turns an input text into a parsed choice and then into the backend for it, so a malformed text
 * throws before any backend is made.
 */
#include "engine/facilities/recorder_facility.h"

namespace mirel::engine {

RecorderInput parseRecorderInput(const QString &text)
{
    static const QString pulse = QStringLiteral("pulse");
    static const QString pulsePrefix = QStringLiteral("pulse:");
    static const QString wavPrefix = QStringLiteral("wav:");
    RecorderInput input;
    // A fresh RecorderInput already stands for the default source: kind pulse, empty name.
    if (text == pulse)
        return input;
    // Everything after the prefix is kept as it is, further colons included. A bare "pulse:" is
    // refused rather than taken for the default source.
    if (text.startsWith(pulsePrefix)) {
        input.source = text.mid(pulsePrefix.size());
        if (input.source.isEmpty())
            throw std::invalid_argument("the recorder input \"pulse:\" names no source");
        return input;
    }
    if (text.startsWith(wavPrefix)) {
        input.kind = RecorderInput::Kind::wav;
        input.file = text.mid(wavPrefix.size());
        if (input.file.isEmpty())
            throw std::invalid_argument("the recorder input \"wav:\" names no file");
        return input;
    }
    throw std::invalid_argument("unknown recorder input \"" + text.toStdString()
                                + "\" (expected pulse, pulse:<source> or wav:<file>)");
}

std::shared_ptr<RecorderFacility> makeRecorderFacility(const QString &text, Clock &clock,
                                                       WavInputOptions wav)
{
    const RecorderInput input = parseRecorderInput(text);
    // The clock and the WAV options play no part for a pulse input.
    if (input.kind == RecorderInput::Kind::pulse)
        return makePulseRecorderFacility(input.source);
    return makeWavRecorderFacility(input.file, clock, wav);
}

} // namespace mirel::engine
