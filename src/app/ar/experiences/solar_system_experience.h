#pragma once
// SolarSystemExperience: planets circling their pivots (the i-th child of `SolarSystem` for the
// i-th planet) and turning at their own rates, tilted by their holders.
#include <string>
#include <vector>

#include "app/ar/page_experience.h"
#include "platform/engine/codec.h"
#include "platform/routine/routine.h"

namespace lp {

struct PlanetData {
    Ref<Transform> planetHolder;
    Ref<GameObject> planet;
    Ref<GameObject> secondaryPlanet;
    float showSecondaryObject = 0.f;
    float tweenDuration = 1.f;
    float daysPerOrbit = 1.f;
    float dayLength = 1.f;
    float axisTilt = 0.f;

    static void Describe(StructFields<PlanetData>& fields) {
        fields.Field("planetHolder", &PlanetData::planetHolder)
            .Field("planet", &PlanetData::planet)
            .Field("secondaryPlanet", &PlanetData::secondaryPlanet)
            .Field("showSecondaryObject", &PlanetData::showSecondaryObject)
            .Field("tweenDuration", &PlanetData::tweenDuration)
            .Field("daysPerOrbit", &PlanetData::daysPerOrbit)
            .Field("dayLength", &PlanetData::dayLength)
            .Field("axisTilt", &PlanetData::axisTilt);
    }
};

class SolarSystemExperience : public PageExperience {
public:
    Ref<GameObject> SolarSystem;
    float orbitSpeed = 1.f;
    std::string popInSound;
    std::vector<PlanetData> planetData;

    // For the page's timeline events.
    void PlayPop();
    // Another orbit routine: the rotations add up.
    void StartRevolution();

protected:
    void TurnOnExperienceBehavior() override;
    void TurnOffExperienceBehavior() override {}
    void ResetExperienceBehavior() override {}
    void TargetFoundBehavior() override {}
    void TargetLostBehavior() override;

private:
    void ScaleIn();
    Routine Orbit();
};

}  // namespace lp
