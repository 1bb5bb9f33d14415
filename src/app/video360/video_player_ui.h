#pragma once
// VideoPlayerUI: a video on a UI panel. Its object carries a VideoPlayer, an AudioSource and a
// RawImage: the picture shows once the video is ready, follows the video's frames while it
// plays, and hides when it stops, raising OnPlayComplete once.
#include "platform/engine/authored_event.h"
#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/routine/routine.h"

namespace lp {

class AudioSource;
class RawImage;
class VideoPlayer;

class VideoPlayerUI : public Component {
public:
    AuthoredEvent OnPlayComplete;

    void Start() override;

private:
    Routine PlayThrough();

    Ref<VideoPlayer> videoPlayer_;
    Ref<AudioSource> audioSource_;
    Ref<RawImage> output_;
};

}  // namespace lp
