#include "engine/facilities/recorder_facility.h"

namespace mirel::engine {

RecorderInput parseRecorderInput(const QString &spec)
{
    static const QString pulse = QStringLiteral("pulse");
    static const QString pulsePrefix = QStringLiteral("pulse:");
    static const QString wavPrefix = QStringLiteral("wav:");
    RecorderInput input;
    if (spec == pulse)
        return input;
    if (spec.startsWith(pulsePrefix)) {
        input.source = spec.mid(pulsePrefix.size());
        if (input.source.isEmpty())
            throw std::invalid_argument("the recorder input \"pulse:\" names no source");
        return input;
    }
    if (spec.startsWith(wavPrefix)) {
        input.kind = RecorderInput::Kind::wav;
        input.file = spec.mid(wavPrefix.size());
        if (input.file.isEmpty())
            throw std::invalid_argument("the recorder input \"wav:\" names no file");
        return input;
    }
    throw std::invalid_argument("unknown recorder input \"" + spec.toStdString()
                                + "\" (expected pulse, pulse:<source> or wav:<file>)");
}

std::shared_ptr<RecorderFacility> makeRecorderFacility(const QString &spec, Clock &clock,
                                                       WavInputOptions wav)
{
    const RecorderInput input = parseRecorderInput(spec);
    if (input.kind == RecorderInput::Kind::pulse)
        return makePulseRecorderFacility(input.source);
    return makeWavRecorderFacility(input.file, clock, wav);
}

} // namespace mirel::engine
