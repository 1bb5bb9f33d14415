// Component's routine operations live with the scheduler that runs them.
#include "platform/engine/component.h"
#include "platform/routine/routine_scheduler.h"

namespace lp {

RoutineHandle Component::StartCoroutine(Routine routine) { return RoutineScheduler::Get().StartOwned(*this, std::move(routine)); }

void Component::StopCoroutine(RoutineHandle handle) {
    RoutineScheduler& scheduler = RoutineScheduler::Get();
    if (scheduler.IsOwnedBy(handle, *this)) scheduler.Stop(handle);
}

void Component::StopAllCoroutines() { RoutineScheduler::Get().StopOwned(*this); }

}  // namespace lp
