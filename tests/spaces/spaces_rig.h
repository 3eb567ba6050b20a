#pragma once
// The spaces repository over the fake service, on the same client set-up as the meetings rig.
#include "data/repositories/spaces_repository.h"
#include "meetings/meetings_rig.h"

namespace mirel::test {

struct SpacesApiRig : MeetingsApiRig {
    explicit SpacesApiRig(const QString &rootPath = {}) : MeetingsApiRig(rootPath), spaces(*client) {}
    SpacesRepositoryImpl spaces;
};

} // namespace mirel::test
