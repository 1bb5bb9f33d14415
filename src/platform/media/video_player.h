#pragma once
// VideoPlayer: plays a VideoClip onto a texture, with the clip's own sound.
//   Prepare()  opens the clip and decodes its first frame on a worker thread; isPrepared()
//              turns true in a later frame (prepareCompleted is raised then) and texture()
//              shows the first frame
//   Play()     prepares first if needed; the clock starts when the player is prepared
//   Pause()    keeps the time and the decoder (a player not yet prepared prepares, paused)
//   Stop()     back to time 0 and lets the decoder go: not prepared until the next Prepare or
//              Play (the texture keeps the last frame shown)
// Frame phase 10 (render) moves every playing, enabled player on by deltaTime and shows the
// frame whose pts is the latest at or before time(). A Play before this frame's phase 10
// does not move it in that phase, so time() is the runtime time since playback began.
// With RuntimeOptions::deterministicLoads (headless runs) the main thread waits for the
// decoder instead of skipping late frames, and a preparation completes in the next frame:
// a run at a fixed dt shows the same frames every time. Otherwise nothing waits: a late frame
// is shown when it arrives (or skipped for a later one) and preparing takes what it takes.
// At the end of a clip: loopPointReached is raised; a looping player wraps to 0 and plays on,
// another one stops there (isPlaying() false, the last frame still shown; Play() starts it
// over). The clip's sound goes to the runtime's VideoAudioOutput as its time comes. A clip
// that cannot be opened or decoded logs one error naming the file, raises errorReceived and
// ends (never prepared when it failed before its first frame). A disabled player holds still.
// Frames go into the target render texture (renderMode RenderTexture: the decoder scales them
// to its size) or into the player's own texture, set as the main texture of the target
// renderer's material (MaterialOverride; no target: the renderer on this object).
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "platform/engine/codec_fwd.h"
#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/engine/ref.h"
#include "platform/engine/render/render_texture.h"
#include "platform/engine/render/renderer.h"
#include "platform/engine/render/texture.h"
#include "platform/media/video_clip.h"

namespace lp {

class VideoAudioSink;
class VideoDecoder;
class VideoPlayerRegistry;
template <class T>
class LiveRegistry;
struct VideoFrameEntry;

enum class VideoRenderMode : uint8_t { MaterialOverride, RenderTexture, APIOnly };

template <>
struct EnumNames<VideoRenderMode> {
    static constexpr std::array entries{std::pair{"MaterialOverride", VideoRenderMode::MaterialOverride},
                                        std::pair{"RenderTexture", VideoRenderMode::RenderTexture},
                                        std::pair{"APIOnly", VideoRenderMode::APIOnly}};
};

class VideoPlayer : public Component {
public:
    // Settings. The render target is read when the player prepares.
    bool loop = false;
    bool playOnAwake = true;  // play when first enabled
    VideoRenderMode renderMode = VideoRenderMode::MaterialOverride;
    std::shared_ptr<RenderTexture> targetTexture;
    Ref<Renderer> targetMaterialRenderer;
    bool is360 = false;       // content's mark for a 360-degree clip; played like any other
    int decodeThreads = 0;    // 0: one per core, at most 4; 1 decodes on the worker thread alone

    VideoPlayer();
    ~VideoPlayer() override;

    const std::shared_ptr<VideoClip>& clip() const { return clip_; }
    // Stops the current clip; a player that was playing plays the new one from its start.
    void SetClip(std::shared_ptr<VideoClip> clip);

    void Prepare();
    void Play();
    void Pause();
    void Stop();

    bool isPrepared() const { return prepared_; }
    // From Play() until Pause(), Stop() or the end of a clip that does not loop; also while
    // the preparation Play() started is still going.
    bool isPlaying() const { return wantPlay_; }
    bool isPaused() const { return decoder_ && !wantPlay_ && !atEnd_; }
    double time() const { return time_; }
    // The pts of the frame shown; -1 before the first.
    double frameTime() const { return frameTime_; }
    double duration() const { return clip_ ? clip_->duration : 0.0; }
    int width() const { return clip_ ? clip_->width : 0; }
    int height() const { return clip_ ? clip_->height : 0; }
    // The current frame, once prepared (the target render texture in that mode).
    const std::shared_ptr<Texture>& texture() const { return texture_; }

    Event<VideoPlayer*> prepareCompleted;
    Event<VideoPlayer*> started;          // playback began (or resumed)
    Event<VideoPlayer*> loopPointReached;  // the end of the clip: once when it stops, each wrap when looping
    Event<VideoPlayer*, const std::string&> errorReceived;

    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;

private:
    friend class LiveRegistry<VideoPlayer>;

    // What an event handler may have changed: false once the player is gone or was stopped,
    // played, paused or given another clip since `epoch`.
    struct Watch {
        Ref<VideoPlayer> self;
        uint32_t epoch;
        bool Holds() const { return self.alive() && self.raw()->epoch_ == epoch; }
    };
    Watch Watching() { return {Ref<VideoPlayer>(this), epoch_}; }

    void Advance(double dt);  // frame phase 10, through the registry
    bool FinishPreparing();
    void BeginPlaying();
    void Present();
    bool ReachEnd(const VideoFrameEntry& end);
    void TakeSound();
    void Report(const std::string& problem);
    void Release();
    void SetupTexture(int width, int height);
    bool deterministic() const;

    VideoPlayerRegistry* registry_ = nullptr;  // while awake
    std::shared_ptr<VideoClip> clip_;
    std::unique_ptr<VideoDecoder> decoder_;
    std::unique_ptr<VideoAudioSink> sound_;
    std::shared_ptr<Texture> texture_;
    std::shared_ptr<Texture> ownTexture_;
    bool prepared_ = false;
    bool wantPlay_ = false;
    bool playing_ = false;      // the clock runs
    bool atEnd_ = false;        // stopped by the end of the clip
    bool loopSent_ = false;     // the loop setting the decoder has
    bool enabledBefore_ = false;
    int64_t prepareFrame_ = 0;  // preparation completes after this frame
    int64_t stillFrame_ = -1;   // the frame whose advance does not move the clock
    int64_t pass_ = 0;          // the decoder pass being shown
    double time_ = 0;
    double frameTime_ = -1;
    uint32_t epoch_ = 0;
};

}  // namespace lp
