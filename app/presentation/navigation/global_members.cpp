/*
 * Makes the engine's one GlobalMembers in its object registry, on the engine's own event bus.
 */
#include "presentation/navigation/global_members.h"

#include "engine/engine.h"

namespace mirel {

GlobalMembers &GlobalMembers::of(engine::Engine &engine)
{
    return *engine.objects().getOrCreate<GlobalMembers>(
        [&engine] { return std::make_unique<GlobalMembers>(EventBus::of(engine)); });
}

} // namespace mirel
