/*
 * Registers FeaturePointBehaviour by name, so the engine can refer to it.
 */
#include "app/ar/feature_point_behaviour.h"

#include "platform/engine/registry.h"

namespace lp {
namespace {
[[maybe_unused]] const auto registration = Register<FeaturePointBehaviour>("FeaturePointBehaviour");
}  // namespace
}  // namespace lp
