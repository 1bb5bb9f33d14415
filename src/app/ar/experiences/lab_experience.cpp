/*
 * Registers LabExperience by name as a component with no fields, state or operations.
 */
#include "app/ar/experiences/lab_experience.h"

#include "platform/engine/registry.h"

namespace lp {

namespace {
[[maybe_unused]] const auto registration = Register<LabExperience>("LabExperience")
    .About("Marks a lab page; does nothing");
}  // namespace

}  // namespace lp
