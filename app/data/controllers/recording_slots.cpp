/*
 * Hands out the engine's one instance and changes its state through setters that ignore an equal
 * value and otherwise store first and signal second, so a handler reading the field already finds
 * the new one.
 */
#include "data/controllers/recording_slots.h"

#include "engine/engine.h"

namespace mirel {

RecordingSlots &RecordingSlots::of(engine::Engine &engine)
{
    return *engine.objects().getOrCreate<RecordingSlots>([] { return std::make_unique<RecordingSlots>(); });
}

void RecordingSlots::setCurrentRecorderController(RecorderControllerView *controller)
{
    if (currentRecorderController == controller)
        return;
    currentRecorderController = controller;
    emit currentRecorderControllerChanged();
}

void RecordingSlots::setRecorderSheetVisible(bool visible)
{
    if (isRecorderSheetVisible == visible)
        return;
    isRecorderSheetVisible = visible;
    emit recorderSheetVisibleChanged();
}

void RecordingSlots::markPendingSessionChecked()
{
    // Goes from false to true only, so the signal comes once at most.
    if (hasCheckedPendingSession)
        return;
    hasCheckedPendingSession = true;
    emit pendingSessionCheckedChanged();
}

} // namespace mirel
