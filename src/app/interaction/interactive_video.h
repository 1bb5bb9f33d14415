#pragma once
// InteractiveVideo: a panel of a VideoExperience that plays its video (or, with no video
// player, its director's timeline) when clicked. One video of the experience plays at a time;
// the playing one is busy until its media ends, it is turned off or its page is lost. A watched
// video books its step with the RecordProgress on the same object, if there is one.
#include <cstdint>
#include <memory>

#include "app/ar/experiences/experience_items.h"
#include "app/interaction/interactive_item.h"
#include "platform/engine/event.h"
#include "platform/engine/ref.h"
#include "platform/routine/routine.h"

namespace lp {

class Material;
class PlayableDirector;
class Renderer;
class VideoItemHost;
class VideoPlayer;

class InteractiveVideo : public InteractiveItem, public IVideoItem {
public:
    bool videoPlaying() const override { return videoPlaying_; }
    bool video() const { return video_; }
    VideoPlayer* videoPlayer() const { return videoPlayer_.get(); }
    PlayableDirector* director() const { return director_.get(); }
    VideoItemHost* videoExperience() const { return videoExperience_.get(); }
    void SetVideoControl(VideoItemHost* control) override { videoExperience_ = control; }

    // Stops the media and shows the item idle again. Outside a hand-off to another scene this
    // also ends every routine of the shared scheduler.
    void TurnOffVideo() override;
    void TargetLost() override;

    void OnDestroy() override;

protected:
    void BindPageExperience() override;
    void HoveringBehavior() override { HoverWhileBusy(videoPlaying_); }
    void EndHoveringBehavior() override { EndHoverWhileBusy(videoPlaying_); }
    void ClickedBehavior() override;

private:
    Routine Play();
    void PlaybackEnded(bool watched);
    void SetSurface(const std::shared_ptr<Material>& material);

    Ref<VideoItemHost> videoExperience_;
    Ref<VideoPlayer> videoPlayer_;
    Ref<PlayableDirector> director_;
    bool video_ = false;
    bool videoPlaying_ = false;
    bool clipFailed_ = false;  // the player reported its clip damaged since the last click
    uint32_t playCount_ = 0;   // bumped by each click and turn-off: a play routine left behind ends
    uint64_t errorToken_ = 0;
};

}  // namespace lp
