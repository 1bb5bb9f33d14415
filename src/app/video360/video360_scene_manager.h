#pragma once
// Video360SceneManager: the 360-video scene. It plays the clip the page left in `video` (or the
// player's own) around the viewer once the screen has faded in; when the clip has played to its
// end it books the page's step, fades out and returns to mainScene. The VR back button stops it
// early and books nothing.
#include <memory>
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/routine/routine.h"

namespace lp {

class VideoClip;
class VideoPlayer;

class Video360SceneManager : public Component {
public:
    Ref<VideoPlayer> player;
    std::string mainScene;

    // The clip to play, left by the page's 360 hand-off; kept for the process.
    static std::shared_ptr<VideoClip>& video();

    bool backBtnTriggered() const { return backBtnTriggered_; }

    void Start() override;

private:
    Routine PlayCycle();
    void Back();

    bool backBtnTriggered_ = false;
};

}  // namespace lp
