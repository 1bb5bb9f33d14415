/*
 * Drives a video through one coroutine, with the picture hidden until the player is ready.
 * PlayThrough prepares, waits, then starts picture, video and sound together, and hands the
 * player's texture to the panel frame by frame. The end is noticed by polling isPlaying, so a stop
 * from elsewhere raises OnPlayComplete just as a natural end does.
 */
#include "app/video360/video_player_ui.h"

#include "platform/engine/registry.h"
#include "platform/engine/ui/raw_image.h"
#include "platform/media/audio_source.h"
#include "platform/media/video_player.h"

namespace lp {

void VideoPlayerUI::Start() {
    videoPlayer_ = Ref<VideoPlayer>(GetComponent<VideoPlayer>());
    audioSource_ = Ref<AudioSource>(GetComponent<AudioSource>());
    output_ = Ref<RawImage>(GetComponent<RawImage>());
    if (RawImage* picture = output_.get()) picture->SetEnabled(false);
    StartCoroutine(PlayThrough());
}

Routine VideoPlayerUI::PlayThrough() {
    VideoPlayer* player = videoPlayer_.get();
    // With no VideoPlayer on the object the picture stays hidden and OnPlayComplete is not raised.
    if (!player) co_return;
    player->Prepare();
    co_await WaitUntil([this] { return videoPlayer_ && videoPlayer_->isPrepared(); });
    if (RawImage* picture = output_.get()) picture->SetEnabled(true);
    player->Play();
    if (AudioSource* sound = audioSource_.get()) sound->Play();
    while (videoPlayer_ && videoPlayer_->isPlaying()) {
        if (RawImage* picture = output_.get()) picture->texture = videoPlayer_->texture();
        co_await EndOfFrame();
    }
    if (RawImage* picture = output_.get()) picture->SetEnabled(false);
    OnPlayComplete.Invoke();
}

namespace {
[[maybe_unused]] const auto registration = Register<VideoPlayerUI>("VideoPlayerUI")
    .About("Plays the VideoPlayer on its object into its RawImage, with its AudioSource, and raises OnPlayComplete "
           "when the video stops")
    .Field("OnPlayComplete", &VideoPlayerUI::OnPlayComplete)
        .About("what happens when the video stops");
}  // namespace

}  // namespace lp
