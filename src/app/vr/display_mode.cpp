/*
 * Hands out one shared Flags by reference, so the setters change it in place.
 */
#include "app/vr/display_mode.h"

#include "platform/engine/global.h"

namespace lp {

DisplayMode::Flags& DisplayMode::State() { return Global<Flags>(); }

}  // namespace lp
