/*
 * Ties the list of live directors to the timeline phase and its hook order, and looks up the
 * global instance.
 */
#include "platform/timeline/director_registry.h"

#include "platform/engine/global.h"
#include "platform/timeline/playable_director.h"

namespace lp {

DirectorRegistry::DirectorRegistry()
    : LiveRegistry(Phase::Timelines, HookOrder::Directors, [](const PlayableDirector*) { return std::string("a timeline director"); }) {}

DirectorRegistry& DirectorRegistry::Get() { return Global<DirectorRegistry>(); }

}  // namespace lp
