/*
 * Gives each engine its one RecordingSlots, made on first use among the engine's objects.
 */
#include "presentation/dashboard/recording_slots.h"

#include "engine/engine.h"

namespace mirel {

RecordingSlots &RecordingSlots::of(engine::Engine &engine)
{
    return *engine.objects().getOrCreate<RecordingSlots>([] { return std::make_unique<RecordingSlots>(); });
}

} // namespace mirel
