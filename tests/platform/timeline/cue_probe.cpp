/*
 * Makes the probe components known to the registry, so that scenes and timelines can reach their
 * fields and operations by name. It happens while the program's static objects are initialised,
 * before any test runs.
 */
#include "cue_probe.h"

#include "platform/engine/registry.h"

namespace lp::test {
namespace {

[[maybe_unused]] const auto cue = Register<CueProbe>("CueProbe")
    .Field("level", &CueProbe::level)
    .Field("count", &CueProbe::count)
    .Field("label", &CueProbe::label)
    .Field("offset", &CueProbe::offset)
    .State("stateLevel", &CueProbe::level)
    .Op("Mark", &CueProbe::Mark)
    .Op("Say", &CueProbe::Say)
    .Op("Count", &CueProbe::Count)
    .Op("Level", &CueProbe::Level)
    .Op("Toggle", &CueProbe::Toggle)
    .Op("Point", &CueProbe::Point)
    .Op("Remove", &CueProbe::Remove);
[[maybe_unused]] const auto abstract = Register<AbstractCueProbe>("AbstractCueProbe")
    .Field("gain", &AbstractCueProbe::gain)
    .Field("steps", &AbstractCueProbe::steps);
// The link to its base lets a clip that names the abstract type find this component and animate
// the inherited gain.
[[maybe_unused]] const auto concrete = Register<ConcreteCueProbe>("ConcreteCueProbe").Base<AbstractCueProbe>();

}  // namespace
}  // namespace lp::test
