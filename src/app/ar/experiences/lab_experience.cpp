#include "app/ar/experiences/lab_experience.h"

#include "platform/engine/registry.h"

namespace lp {

namespace {
[[maybe_unused]] const auto registration = Register<LabExperience>("LabExperience");
}  // namespace

}  // namespace lp
