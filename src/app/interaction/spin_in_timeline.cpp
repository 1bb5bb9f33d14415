/*
 * Starts one tween that turns the object about a world axis through a given number of turns. It
 * keeps no state between calls, so each Spin uses the field values of that moment.
 */
#include "app/interaction/spin_in_timeline.h"

#include "platform/engine/registry.h"
#include "platform/tween/tweens.h"

namespace lp {

void SpinInTimeline::Spin(float time) {
    // Any value other than x or z falls through to the vertical.
    const Vector3 about = axis == Axis::x ? Vector3::right : axis == Axis::z ? Vector3::forward : Vector3::up;
    // The turns need not be whole: 2.5 rotations make 900 degrees.
    Tweens::Get().RotateAround(gameObject(), about, rotations * 360.f, time).SetEase(tweenType);
}

namespace {
[[maybe_unused]] const auto registration = Register<SpinInTimeline>("SpinInTimeline")
    .About("Turns its object a number of times about a world axis when Spin is called")
    .Field("rotations", &SpinInTimeline::rotations)
        .About("number of turns")
    .Field("axis", &SpinInTimeline::axis)
        .About("the world axis: x, y or z")
    .Field("tweenType", &SpinInTimeline::tweenType)
        .About("the easing curve of the turn")
    .Op("Spin", &SpinInTimeline::Spin)
        .About("turns it over the given seconds");
}  // namespace

}  // namespace lp
