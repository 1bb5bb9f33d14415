#pragma once
// UpdateVideo: the single-video scene. It prepares the video a VR-launch item left (or its own),
// fades in, plays the optional intro timeline and then the video, booking the page's step as
// the video starts. The video's end changes nothing; only the VR back button leaves.
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/routine/routine.h"

namespace lp {

class PlayableDirector;
class VideoPlayer;

class UpdateVideo : public Component {
public:
    Ref<VideoPlayer> video;
    Ref<PlayableDirector> director;  // the intro, may be none
    std::string arScene;

    bool backBtnTriggered() const { return backBtnTriggered_; }

    void PlayVideo(VideoPlayer* player);

    void Start() override;

private:
    static Routine Experience(Ref<UpdateVideo> self);
    static Routine Intro(Ref<UpdateVideo> self);
    static Routine PlayWhenReady(Ref<UpdateVideo> self, Ref<VideoPlayer> player);
    void Back();

    bool backBtnTriggered_ = false;
};

}  // namespace lp
