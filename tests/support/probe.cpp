/*
 * Registers the two probe classes under string names during static initialisation, so their
 * settings, state and operations can be reached by name. The constants are never read; they exist
 * for the work their initialisers do.
 */
#include "support/probe.h"

#include "platform/engine/game_object.h"

namespace lp::test {

// Stores the answer at the moment of Awake, so a test can tell whether an object named Second
// could already be found then.
void Probe::Awake() { sawSecondInAwake = GameObject::Find("Second") != nullptr; }

namespace {
// The casts on SetTarget pick one overload each; a bare &Probe::SetTarget would be ambiguous and
// not compile.
[[maybe_unused]] const auto probe = Register<Probe>("Probe")
    .Field("count", &Probe::count)
    .Field("speed", &Probe::speed)
    .Field("label", &Probe::label)
    .Field("flag", &Probe::flag)
    .Field("mood", &Probe::mood)
    .Field("offset", &Probe::offset)
    .Field("tint", &Probe::tint)
    .Field("numbers", &Probe::numbers)
    .Field("other", &Probe::other)
    .Field("others", &Probe::others)
    .Field("peer", &Probe::peer)
    .Field("anchor", &Probe::anchor)
    .Field("notes", &Probe::notes)
    .Field("onDone", &Probe::onDone)
    .State("IntroPlayed", &Probe::introPlayed)
    .State("lastCall", &Probe::lastCall)
    .Op("Reset", &Probe::Reset)
    .Op("SetTarget", static_cast<void (Probe::*)(int)>(&Probe::SetTarget))
    .Op("SetTarget", static_cast<void (Probe::*)(std::string)>(&Probe::SetTarget))
    .Op("SetSpeed", &Probe::SetSpeed)
    .Op("Show", &Probe::Show)
    .Op("Attach", &Probe::Attach)
    .Op("Finish", &Probe::Finish);
[[maybe_unused]] const auto special = Register<SpecialProbe>("SpecialProbe").Base<Probe>();
}  // namespace

}  // namespace lp::test
