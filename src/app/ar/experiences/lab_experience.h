#pragma once
// LabExperience: marks a lab page in the content; it holds nothing and does nothing.
#include "platform/engine/component.h"

namespace lp {

class LabExperience : public Component {};

}  // namespace lp
