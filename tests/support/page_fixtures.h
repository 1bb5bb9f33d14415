#pragma once
// Registered test components for page scenes: a page experience that logs each behaviour it
// runs and shows or hides its models, a gaze target that logs what the gaze tells it, and a
// few switches scenarios flip by name.
#include <string>

#include "app/ar/page_experience.h"
#include "app/vr/gaze_interaction.h"
#include "platform/engine/component.h"

namespace lp::test {

// Logs "TestExperience <object>: TurnOn" and so on.
class TestExperience : public PageExperience {
protected:
    void TurnOnExperienceBehavior() override;
    void TurnOffExperienceBehavior() override;
    void ResetExperienceBehavior() override { Note("Reset"); }
    void TargetFoundBehavior() override { Note("TargetFound"); }
    void TargetLostBehavior() override;

private:
    void Note(const char* what) const;
    void ShowModels(bool on);
};

// Logs "GazeProbe <object>: Hovering" and so on; `triggered` is its IsTriggered.
class GazeProbe : public Component, public IGazeInteraction {
public:
    bool triggered = false;
    int hovers = 0, endHovers = 0, clicks = 0;

    bool IsTriggered() const override { return triggered; }
    void SetIsTriggered(bool value) override { triggered = value; }
    void Hovering() override;
    void EndHovering() override;
    void Clicked() override;
};

class TestSwitches : public Component {
public:
    void SetTransitioning(bool on);
    void LoadScene(std::string name);
    void ClearController();
    // Fades out and, from the fade-out's completion, fades back in.
    void FadeOutThenIn();
    // Starts the scene's way back (StereoVRHelper), which logs "back to mono" and loads `scene`.
    void BackToMono(std::string scene);
};

// On creation logs what the page that loaded this scene handed over: "handed over: video
// <path>, lab <path>, labVideo <path>, yaw <degrees>" ("none" for none).
class HandOverProbe : public Component {
public:
    void Awake() override;
};

}  // namespace lp::test
