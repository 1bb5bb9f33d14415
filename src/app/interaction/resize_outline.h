#pragma once
// ResizeOutline: a marker on outline objects; it does nothing itself.
#include "platform/engine/component.h"

namespace lp {

class ResizeOutline : public Component {};

}  // namespace lp
