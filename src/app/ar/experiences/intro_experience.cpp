/*
 * Hides the page's models when the page is lost: once within the call, and once more from a
 * routine on the shared scheduler a frame later.
 */
#include "app/ar/experiences/intro_experience.h"

#include <vector>

#include "platform/engine/registry.h"
#include "platform/routine/routine_scheduler.h"

namespace lp {

namespace {
void Hide(const std::vector<Ref<Transform>>& models) {
    for (const Ref<Transform>& model : models)
        if (Transform* t = model.get()) t->gameObject()->SetActive(false);
}

// Takes the list by value: the routine keeps its own copy of the references across the wait.
Routine HideNextFrame(std::vector<Ref<Transform>> models) {
    co_await NextFrame();
    Hide(models);
}
}  // namespace

void IntroExperience::TargetLostBehavior() {
    Hide(models);
    RoutineScheduler::Get().Run(HideNextFrame(models));
}

namespace {
[[maybe_unused]] const auto registration = Register<IntroExperience>("IntroExperience")
    .About("The page's intro objects (its models), hidden when the page is lost")
    .Base<PageExperience>();
}  // namespace

}  // namespace lp
