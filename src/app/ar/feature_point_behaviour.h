#pragma once
// FeaturePointBehaviour: marks the object that shows the tracker's feature points in scenes
// that display them; it has no logic of its own.
#include "platform/engine/component.h"

namespace lp {

class FeaturePointBehaviour : public Component {};

}  // namespace lp
