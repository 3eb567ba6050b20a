/*
 * Gives each engine one GlobalMembers, whose error callback holds the engine weakly and drops
 * errors that arrive after it is gone.
 */
#include "core/global_members.h"

#include "engine/engine.h"

#include <QPointer>

namespace mirel {

GlobalMembers &GlobalMembers::of(engine::Engine &engine)
{
    return *engine.objects().getOrCreate<GlobalMembers>([&engine] {
        QPointer<engine::Engine> guard(&engine);
        return std::make_unique<GlobalMembers>([guard](std::exception_ptr error) {
            if (guard)
                guard->reportUncaught(error);
        });
    });
}

} // namespace mirel
