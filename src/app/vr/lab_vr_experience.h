#pragma once
// LabVRExperience: the lab scene, shared by the lab pages. The page leaves the lab to show in
// labVRData; the scene prepares its video, fades in, plays it with the whiteboard joining after
// the lab's intro delay, and when the video ends books the page's step and returns to arScene.
// The VR back button leaves early and books nothing.
#include <memory>
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/routine/routine.h"

namespace lp {

class LabVRData;
class PlayableDirector;
class VideoPlayer;

class LabVRExperience : public Component {
public:
    Ref<VideoPlayer> videoPlayer;
    Ref<PlayableDirector> whiteboard;
    std::string arScene;

    // The lab to show, left by the page that sends the child here; kept for the process.
    static std::shared_ptr<LabVRData>& labVRData();

    bool backBtnTriggered() const { return backBtnTriggered_; }
    RoutineHandle whiteboardDelay() const { return whiteboardDelay_; }

    void Awake() override;
    void Start() override;

private:
    static Routine StartUp(Ref<LabVRExperience> self);
    static Routine Play(Ref<LabVRExperience> self);
    static Routine StartWhiteboardAfter(Ref<LabVRExperience> self, float seconds);
    void EndOfVideo();
    void Back();
    void StopMedia();

    bool backBtnTriggered_ = false;
    bool fadedIn_ = false;
    RoutineHandle whiteboardDelay_;
};

}  // namespace lp
