/*
 * Plays a clip by moving a clock and showing the decoded frames it has reached. Prepare starts a
 * decoder; in a later frame FinishPreparing sets up the texture and shows the first picture. From
 * then on Advance moves time_, Present takes due entries off the decoder's queue, and sound goes
 * to the sink slightly ahead. wantPlay_ is what the caller asked for, and playing_ follows once
 * the decoder is prepared. pass_ numbers the runs through the clip, so entries from before a
 * rewind can be told apart. Event handlers may change the player, so code that continues after one
 * checks for that.
 */
#include "platform/media/video_player.h"

#include <algorithm>
#include <cmath>
#include <system_error>
#include <thread>

#include "platform/engine/registry.h"
#include "platform/engine/current.h"
#include "platform/engine/runtime.h"
#include "platform/media/audio_system.h"
#include "platform/media/ffmpeg/video_decoder.h"
#include "platform/media/video_audio_sink.h"
#include "platform/media/video_player_registry.h"

namespace lp {

namespace {
constexpr double kTimeTolerance = 1e-6;    // rounding in summed frame times must not hold a frame back
constexpr double kSoundLead = 0.05;        // sound is handed over this far ahead of the picture
constexpr int kQueueFrames = 4;            // decoded ahead: 4 frames of 720p are 14 MiB
constexpr int kMaxAutoThreads = 4;         // each decoding thread holds frames of its own
constexpr int kMaxEntriesPerAdvance = 256;  // a tiny looping clip must not stall the frame
}  // namespace

VideoPlayer::VideoPlayer() = default;

VideoPlayer::~VideoPlayer() {
    Release();
    // After OnDestroy registry_ is null, so the player is not removed twice.
    if (registry_) registry_->Remove(this);
}

bool VideoPlayer::deterministic() const { return CurrentOptions().deterministicLoads; }

// ---- lifecycle ------------------------------------------------------------------------------

void VideoPlayer::Awake() {
    registry_ = &VideoPlayerRegistry::Get();
    registry_->Add(this);
}

void VideoPlayer::OnEnable() {
    // Only the first enabling can start playback; enabling again leaves a paused or stopped player
    // as it is.
    if (std::exchange(enabledBefore_, true)) return;
    if (playOnAwake) Play();
}

void VideoPlayer::OnDestroy() {
    Release();
    if (registry_) registry_->Remove(this);
    registry_ = nullptr;
}

// ---- control --------------------------------------------------------------------------------

void VideoPlayer::SetClip(std::shared_ptr<VideoClip> clip) {
    // Read before Stop clears it. Stop must come before Play, because Prepare does nothing while a
    // decoder exists.
    const bool wasPlaying = wantPlay_;
    Stop();
    clip_ = std::move(clip);
    if (wasPlaying) Play();
}

void VideoPlayer::Prepare() {
    if (!clip_ || decoder_) return;
    VideoDecoderOptions options;
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    // hardware_concurrency may return 0 when the count is unknown, which the clamp turns into 1; 8
    // cores give 4. A decodeThreads above 0 is taken as it is.
    options.threads = decodeThreads > 0 ? decodeThreads : std::clamp(cores, 1, kMaxAutoThreads);
    options.queueFrames = kQueueFrames;
    options.loop = loopSent_ = loop;
    // A target with a size has the clip decoded to that size. An empty one sets no output size,
    // and SetupTexture later resizes it to the decoder's.
    if (renderMode == VideoRenderMode::RenderTexture && targetTexture && targetTexture->width() > 0 &&
        targetTexture->height() > 0) {
        options.outputWidth = targetTexture->width();
        options.outputHeight = targetTexture->height();
    }
    if (clip_->hasAudio) {
        const VideoAudioOutput& output = Global<VideoAudioOutput>();
        if (!output.open) AudioSystem::Get();  // the sound device's output, unless another is installed
        if (output.open) sound_ = output.open();
        if (!sound_) {
            // Its format has 0 channels, so no sound is decoded.
            sound_ = std::make_unique<NullVideoAudioSink>();
            LogInfo("VideoPlayer \"" + name() + "\": no audio output, the sound of \"" + clip_->path + "\" is not played");
        }
        options.audio = sound_->format();
    }
    try {
        decoder_ = std::make_unique<VideoDecoder>(VideoSource::File(clip_->path, clip_->file), options);
    } catch (const std::system_error& e) {
        sound_.reset();
        const std::string message = "VideoPlayer \"" + name() + "\": video \"" + clip_->path + "\": no decoder thread (" +
                                    e.what() + ")";
        LogError(message);
        // Cleared before the event, since Play returns at once while it is set and a handler could
        // not try again.
        wantPlay_ = false;
        errorReceived.Raise(this, message);
        return;
    }
    // FinishPreparing does nothing until a frame after this one.
    prepareFrame_ = CurrentFrame();
    prepared_ = playing_ = atEnd_ = false;
    pass_ = 0;
    time_ = 0;
    frameTime_ = -1;
    ++epoch_;
}

void VideoPlayer::Play() {
    // A set wantPlay_ means it is playing already or will start once prepared, so a second call
    // changes nothing and raises no second started event.
    if (!clip_ || wantPlay_) return;
    wantPlay_ = true;
    ++epoch_;
    if (!decoder_) Prepare();
    if (prepared_) BeginPlaying();
}

void VideoPlayer::BeginPlaying() {
    if (atEnd_) {  // played again after the end: from the start
        atEnd_ = false;
        // Rewind returns the number of the new pass. Entries still queued from the old pass have a
        // lower number, and Present drops them.
        pass_ = decoder_->Rewind();
        time_ = 0;
    }
    playing_ = true;
    // Like a routine's wait: started before this frame's advance, the clock does not move in it.
    const Runtime& runtime = Runtime::Current();
    stillFrame_ = runtime.phase() != Phase::Idle ? runtime.frame() : -1;
    if (sound_) sound_->SetPaused(false);
    started.Raise(this);
}

void VideoPlayer::Pause() {
    if (!decoder_) Prepare();  // a paused player shows its first frame
    if (!wantPlay_) return;
    // Clearing wantPlay_ also calls off a start that waits for the decoder: the player still
    // finishes preparing and shows its first frame, but does not play.
    wantPlay_ = playing_ = false;
    ++epoch_;
    if (sound_) sound_->SetPaused(true);
}

void VideoPlayer::Stop() {
    // clip_ and texture_ are kept, so the last picture stays in the texture and a later Play
    // prepares the same clip from its start.
    Release();
    prepared_ = wantPlay_ = playing_ = atEnd_ = false;
    time_ = 0;
    frameTime_ = -1;
    pass_ = 0;
    ++epoch_;
}

void VideoPlayer::Release() {
    if (sound_) sound_->Stop();
    // Destroying the sink also frees the single SDL stream, so another clip can have sound.
    sound_.reset();
    decoder_.reset();  // joins the worker
}

// ---- each frame -----------------------------------------------------------------------------

void VideoPlayer::Advance(double dt) {
    if (!decoder_) return;
    if (!prepared_) {
        FinishPreparing();
        return;  // the first frame shows at time 0 in this frame
    }
    // loop is a plain field that can change at any time, so the decoder is told here when it
    // differs from what was last sent.
    if (loop != loopSent_) {
        decoder_->SetLoop(loop);
        loopSent_ = loop;
    }
    if (!playing_) return;
    if (stillFrame_ != CurrentFrame()) time_ += dt;
    Present();
    // Handlers run by Present may have paused or stopped the player, hence the new checks. At
    // time_ 2.0, sound up to 2.05 is handed over.
    if (playing_ && decoder_ && sound_) decoder_->TakeAudio(pass_, time_ + kSoundLead, *sound_);
}

bool VideoPlayer::FinishPreparing() {
    if (CurrentFrame() <= prepareFrame_) return false;
    // Waiting makes the player ready at the same frame in each deterministic run. Otherwise a
    // decoder that is not ready is asked again at the next Advance.
    if (deterministic()) decoder_->WaitReady();
    else if (!decoder_->ready()) return false;
    if (decoder_->failed()) {
        // The text is taken before Release destroys the decoder that holds it.
        const std::string problem = decoder_->TakeProblem();
        Release();
        wantPlay_ = false;
        ++epoch_;
        Report(problem);  // its handler may prepare again
        return false;
    }
    SetupTexture(decoder_->width(), decoder_->height());
    VideoFrameEntry first;
    // An end or failure at the front is left in the queue, for Present to handle once the player
    // plays.
    if (decoder_->Front(first) && first.kind == VideoFrameEntry::Kind::Frame) {
        decoder_->PopInto(texture_->pixels());
        frameTime_ = first.pts;
        texture_->Apply();
    }
    prepared_ = true;
    // Taken before the event, so that Holds can tell afterwards whether a handler changed the
    // player; if one did, starting to play here could undo its call.
    const Watch watch = Watching();
    prepareCompleted.Raise(this);
    if (!watch.Holds()) return false;
    if (wantPlay_) BeginPlaying();
    return true;
}

void VideoPlayer::SetupTexture(int width, int height) {
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    if (renderMode == VideoRenderMode::RenderTexture && targetTexture) {
        // Frames are copied straight into pixels(), so both the size and the pixel store must
        // match the decoder's output.
        if (targetTexture->width() != width || targetTexture->height() != height || targetTexture->pixels().size() != pixels)
            targetTexture->Resize(width, height);
        texture_ = targetTexture;
        return;
    }
    if (!ownTexture_ || ownTexture_->width() != width || ownTexture_->height() != height) {
        ownTexture_ = Texture::Create(width, height);
        ownTexture_->name = clip_->name;
    }
    texture_ = ownTexture_;
    // RenderTexture mode without a targetTexture also gets here: its frames go into ownTexture_
    // and no material is touched.
    if (renderMode != VideoRenderMode::MaterialOverride) return;
    Renderer* renderer = targetMaterialRenderer.set() ? targetMaterialRenderer.get() : GetComponent<Renderer>();
    if (renderer) renderer->material()->mainTexture = texture_;
}

void VideoPlayer::Present() {
    const bool wait = deterministic();
    bool changed = false;
    for (int i = 0; i < kMaxEntriesPerAdvance && decoder_; ++i) {
        VideoFrameEntry entry;
        // When the decoder lags, Front finds nothing and the old picture stays while the clock
        // runs on. A deterministic run waits for the entry instead, so its pictures do not depend
        // on decoding speed.
        if (!(wait ? decoder_->WaitFront(entry) : decoder_->Front(entry))) break;
        if (entry.pass < pass_) {  // left from before a rewind
            decoder_->Pop();
            continue;
        }
        // An entry of a later pass waits even though its pts may be small, because the end of this
        // pass has not been handled yet.
        if (entry.pass > pass_ || entry.pts > time_ + kTimeTolerance) break;
        if (entry.kind == VideoFrameEntry::Kind::Frame) {
            decoder_->PopInto(texture_->pixels());
            frameTime_ = entry.pts;
            changed = true;
            continue;
        }
        decoder_->Pop();
        // Applied before ReachEnd, whose handlers may read the texture or release the player's
        // decoder.
        if (changed) texture_->Apply();
        changed = false;
        if (!ReachEnd(entry)) return;
    }
    if (changed) texture_->Apply();
}

// False once playing stopped here or an event handler changed the player.
bool VideoPlayer::ReachEnd(const VideoFrameEntry& entry) {
    const double end = entry.pts;
    const bool failed = entry.kind == VideoFrameEntry::Kind::Failed;
    const Watch watch = Watching();
    if (failed) {
        Report(decoder_->TakeProblem());
        if (!watch.Holds()) return false;
    }
    if (loop && !failed) {
        // Time past the end carries over, so loops do not drift: with an end of 2.0, time_ 2.05
        // becomes 0.05. With an end of 0.01, time_ 0.035 becomes 0.025 and then 0.005 by fmod.
        time_ = end > 0 ? time_ - end : 0;
        if (end > 0 && time_ >= end) time_ = std::fmod(time_, end);  // a frame longer than the clip
        // kTimeTolerance lets the end come up to a microsecond early, which would leave the clock
        // just below 0.
        if (time_ < 0) time_ = 0;
        // With loopsOn the decoder goes on into the next pass by itself. Without it, as when loop
        // was turned on too late, it has to be rewound.
        pass_ = entry.loopsOn ? entry.pass + 1 : decoder_->Rewind();
        loopPointReached.Raise(this);
        return watch.Holds();
    }
    time_ = end;
    // Reached by a plain end and by a failure, even with loop on. The state is set before the
    // event, so a handler can call Play and BeginPlaying starts over because of atEnd_.
    wantPlay_ = playing_ = false;
    atEnd_ = true;
    ++epoch_;
    loopPointReached.Raise(this);
    return false;
}

void VideoPlayer::Report(const std::string& problem) {
    // An empty problem is neither logged nor raised as an event.
    if (problem.empty()) return;
    const std::string message = "VideoPlayer \"" + name() + "\": video \"" + clip_->path + "\": " + problem;
    LogError(message);
    errorReceived.Raise(this, message);
}

// ---- registration ---------------------------------------------------------------------------

namespace {
// clip goes through SetClip, so a new value stops the old clip and keeps playing if it was. The
// rest are bare fields: loop is picked up by the next Advance, while renderMode, targetTexture and
// decodeThreads are read during preparing, so a change to them waits for the next Prepare.
[[maybe_unused]] const auto registration =
    Register<VideoPlayer>("VideoPlayer")
    .About("Plays a video file, with its sound, onto its object's renderer")
        .Property("clip", [](const VideoPlayer& p) { return p.clip(); },
                  [](VideoPlayer& p, const std::shared_ptr<VideoClip>& c) { p.SetClip(c); })
            .About("the video file")
        .Field("loop", &VideoPlayer::loop)
            .About("start over at the end")
        .Field("playOnAwake", &VideoPlayer::playOnAwake)
            .About("play as soon as it is first enabled; an InteractiveVideo's leaves it false")
        .Field("renderMode", &VideoPlayer::renderMode)
            .About("MaterialOverride shows the frames on targetMaterialRenderer (or this object's renderer); RenderTexture "
                   "draws them into targetTexture")
        .Field("targetTexture", &VideoPlayer::targetTexture)
            .About("the render texture frames go into, for renderMode RenderTexture")
        .Field("targetMaterialRenderer", &VideoPlayer::targetMaterialRenderer)
            .About("the renderer that shows the frames, for MaterialOverride; this object's when none")
        .Field("is360", &VideoPlayer::is360)
            .About("marks a 360-degree clip (played like any other)")
        .Field("decodeThreads", &VideoPlayer::decodeThreads)
            .About("threads that decode it: 0 one a core, at most 4")
        .StateProperty("isPrepared", [](const VideoPlayer& p) { return p.isPrepared(); })
        .StateProperty("isPlaying", [](const VideoPlayer& p) { return p.isPlaying(); })
        .StateProperty("time", [](const VideoPlayer& p) { return p.time(); })
        .StateProperty("frameTime", [](const VideoPlayer& p) { return p.frameTime(); })
        .StateProperty("duration", [](const VideoPlayer& p) { return p.duration(); })
        .StateProperty("width", [](const VideoPlayer& p) { return p.width(); })
        .StateProperty("height", [](const VideoPlayer& p) { return p.height(); })
        .Op("Play", &VideoPlayer::Play)
        .Op("Pause", &VideoPlayer::Pause)
        .Op("Stop", &VideoPlayer::Stop)
        .Op("Prepare", &VideoPlayer::Prepare)
        .Op("SetClip", &VideoPlayer::SetClip);
}  // namespace

}  // namespace lp
