#pragma once
// A printed page carrying every media experience at once, ten items of each kind under it:
// buttons, video panels (real players on a clip made at start), sound icons (an AudioManager on
// tones written at start), pop-ups, fading pictures with their sparkles, model stands and
// timeline items (a director playing a looping timeline). One page holds them all: the manager
// tracks one page at a time, and a page's controller collects the experiences on its object.
//
// A click resets the page's other experiences and a timeline takes the whole page over, so at
// most one item is busy at a time (an open pop-up aside); Settle puts one item of the chosen
// kind into its busy state the way a child does it (looking at it until the ring fills) after
// losing the page and finding it again, which leaves every other item idle. The videos, the
// tones and the timeline loop, so a busy item stays busy for any number of frames.
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "app/ar/experience_control.h"
#include "app/ar/experiences/audio_experience.h"
#include "app/ar/experiences/button_experience.h"
#include "app/ar/experiences/image_experience.h"
#include "app/ar/experiences/model_experience.h"
#include "app/ar/experiences/popup_experience.h"
#include "app/ar/experiences/timeline_experience.h"
#include "app/ar/experiences/video_experience.h"
#include "app/ar/extended_trackable_event_handler.h"
#include "app/ar/image_target_manager.h"
#include "app/interaction/interactive_audio.h"
#include "app/interaction/interactive_button.h"
#include "app/interaction/interactive_image.h"
#include "app/interaction/interactive_model.h"
#include "app/interaction/interactive_popup.h"
#include "app/interaction/interactive_timeline.h"
#include "app/interaction/interactive_video.h"
#include "app/vr/gaze_raycast.h"
#include "app/vr/gaze_reticle.h"
#include "bench_media.h"
#include "platform/ar/scripted_tracker.h"
#include "platform/engine/codec.h"
#include "platform/engine/physics/collider.h"
#include "platform/engine/render/camera.h"
#include "platform/engine/render/material.h"
#include "platform/engine/render/mesh_renderer.h"
#include "platform/engine/render/particle_system.h"
#include "platform/engine/render/sprite_renderer.h"
#include "platform/engine/runtime.h"
#include "platform/engine/transform.h"
#include "platform/engine/ui/image.h"
#include "platform/media/audio_manager.h"
#include "platform/media/video_clip.h"
#include "platform/media/video_player.h"
#include "platform/timeline/playable_director.h"
#include "platform/timeline/timeline_asset.h"

namespace lp::bench {

enum class Busy { Nothing, Button, Video, Sound, Popup, Picture, Model, Timeline };

class MediaPageScene {
public:
    static constexpr int kKinds = 7;
    static constexpr int kPerKind = 10;
    static constexpr int kChosen = 4;  // the row whose item is made busy
    static constexpr double kFrameTime = 1.0 / 60.0;

    // `root` becomes the content folder (media written now) and holds the data folder.
    explicit MediaPageScene(const std::filesystem::path& root) : content_(root), runtime_(Options(root)) { Build(); }

    Runtime& runtime() { return runtime_; }

    // The page lost and found again (every item idle), then, unless `busy` is Nothing, the gaze
    // on the chosen item of that kind until it is busy and has settled. False when it did not
    // get there.
    bool Settle(Busy busy) {
        tracker_->TrackNothing();
        Run(3);
        tracker_->Track(kTarget, ar::ScriptedTracker::HeadOn(busy == Busy::Nothing ? kAside : Position(busy, kChosen), 0.3f));
        Run(30);  // found, the intro played (the first time), the experiences on
        if (busy == Busy::Nothing) return !IsBusy(Busy::Nothing);
        for (int i = 0; i < 120 && !IsBusy(busy); ++i) Run(1);
        // A player prepares on its own threads, in real time.
        for (int i = 0; i < 2000 && !IsBusy(busy); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            Run(1);
        }
        Run(360);  // swings, fades and scale-ins end; the sparkles live out their first particles
        return IsBusy(busy);
    }

    // The chosen item of `busy` is in its busy state; for Nothing: any item of any kind is.
    bool IsBusy(Busy busy) const {
        switch (busy) {
        case Busy::Nothing:
            for (Busy each : {Busy::Button, Busy::Video, Busy::Sound, Busy::Popup, Busy::Picture, Busy::Model, Busy::Timeline})
                if (IsBusy(each)) return true;
            return false;
        case Busy::Button: return button_[kChosen]->buttonPlaying();
        case Busy::Video:
            return video_[kChosen]->videoPlaying() && video_[kChosen]->videoPlayer()->isPlaying() &&
                   video_[kChosen]->videoPlayer()->frameTime() >= 0;
        case Busy::Sound: return sound_[kChosen]->audioPlaying() && AudioManager::Instance()->IsPlaying(sound_[kChosen]->audioID);
        case Busy::Popup: return popup_[kChosen]->pivot->activeSelf();
        case Busy::Picture: return picture_[kChosen]->animatingImage() && picture_[kChosen]->image->color.a == 1.f;
        case Busy::Model: return model_[kChosen]->modelPlaying() && model_[kChosen]->model->activeSelf();
        case Busy::Timeline: return timelinePage_->experienceDirector->isPlaying();
        }
        return false;
    }

    // Frames the chosen video has shown so far.
    uint64_t VideoFramesShown() const {
        const auto& texture = video_[kChosen]->videoPlayer()->texture();
        return texture ? texture->revision() : 0;
    }

private:
    static constexpr const char* kTarget = "media-page";
    static constexpr Vector3 kAside{0.3f, 0.f, 0.3f};  // a part of the page with no item

    // The content folder: the clip, the tones and the audio list.
    struct Content {
        explicit Content(const std::filesystem::path& root) {
            std::filesystem::create_directories(root / "audio");
            std::filesystem::create_directories(root / "clips");
            std::string problem;
            if (!WriteClip(root / "clips/page.mp4", 32, 32, 8, 16, &problem))
                throw std::runtime_error("bench: cannot write the clip: " + problem);
            Json items = Json::array();
            for (int i = 0; i < kPerKind; ++i) {
                const std::string tone = "audio/tone" + std::to_string(i) + ".wav";
                WriteTone(root / tone, 0.5, 220.0 + 55.0 * i);
                items.push_back({{"name", "Tone" + std::to_string(i)}, {"clip", {{"asset", tone}}}, {"loop", true}});
            }
            WriteTone(root / "audio/chime.wav", 0.3, 880.0);
            items.push_back({{"name", "Chime"}, {"clip", {{"asset", "audio/chime.wav"}}}});
            std::ofstream(root / "audio.json") << Json{{"items", items}}.dump();
        }
    };

    static RuntimeOptions Options(const std::filesystem::path& root) {
        RuntimeOptions options{root, root / "data"};
        options.deterministicLoads = false;  // as the player runs: nothing waits for the decoder
        return options;
    }

    static Vector3 Position(Busy kind, int row) {
        return {-0.15f + 0.05f * static_cast<float>(static_cast<int>(kind) - 1), 0.f, -0.225f + 0.05f * static_cast<float>(row)};
    }

    void Run(int frames) {
        for (int i = 0; i < frames; ++i) runtime_.Step(kFrameTime);
    }

    GameObject* Object(const std::string& name, GameObject* parent) {
        GameObject* object = runtime_.CreateGameObject(name);
        object->transform()->SetParent(parent->transform(), false);
        return object;
    }

    // An item object with its outline as first child, its collider and its surface.
    GameObject* ItemObject(Busy kind, int row, const std::string& name) {
        GameObject* object = Object(name + std::to_string(row), page_);
        object->transform()->localPosition = Position(kind, row);
        Object(name + "Outline", object);
        object->AddComponent<BoxCollider>()->size = {0.03f, 0.02f, 0.03f};
        object->AddComponent<MeshRenderer>();
        return object;
    }

    void Build() {
        tracker_ = &ar::ScriptedTracker::Install();
        GameObject* reticleObject = runtime_.CreateGameObject("Reticle");
        GameObject* dot = Object("Dot", reticleObject);
        auto* reticle = reticleObject->AddComponent<GazeReticle>();
        reticle->reticle = dot;
        reticle->selectionIndicator = dot->AddComponent<Image>();
        reticle->timeToComplete = 0.5f;

        auto* audio = runtime_.CreateGameObject("Audio")->AddComponent<AudioManager>();
        audio->LoadAudioData("audio.json");

        page_ = runtime_.CreateGameObject("Page");
        page_->SetActive(false);  // every part in place before anything wakes
        page_->AddComponent<ExtendedTrackableEventHandler>()->targetName = kTarget;
        auto* control = page_->AddComponent<ExperienceControl>();
        control->usesReticle = true;
        auto* intro = Object("Intro", page_)->AddComponent<PlayableDirector>();
        intro->playOnAwake = false;
        control->playableDirector = intro;
        BuildExperiences();
        BuildItems();
        page_->SetActive(true);
        intro->SetPlayableAsset(Timeline(0.25, DirectorWrapMode::None));

        GameObject* cameraObject = runtime_.CreateGameObject("ARCamera");
        cameraObject->tag = Camera::kMainCameraTag;
        cameraObject->AddComponent<Camera>();
        auto* manager = cameraObject->AddComponent<ImageTargetManager>();
        manager->experiences = {control};
        auto* gaze = cameraObject->AddComponent<GazeRaycast>();
        gaze->cameraTransform = cameraObject->transform();
        gaze->reticle = reticle;
        gaze->dist = 5.f;
    }

    void BuildExperiences() {
        auto* buttons = page_->AddComponent<ButtonExperience>();
        auto* videos = page_->AddComponent<VideoExperience>();
        videos->videoPlayerMaterial = std::make_shared<Material>();
        videos->videoPlayerMaterial->shader = "video";
        videos->seeThruMaterial = std::make_shared<Material>();
        videos->seeThruMaterial->shader = "seeThru";
        auto* sounds = page_->AddComponent<AudioExperience>();
        auto* popups = page_->AddComponent<PopupExperience>();
        auto* pictures = page_->AddComponent<ImageExperience>();
        pictures->resetOnComplete = false;  // a picture stays faded in, its item busy
        auto* models = page_->AddComponent<ModelExperience>();
        timelinePage_ = page_->AddComponent<TimelineExperience>();
        GameObject* director = Object("Director", page_);
        timelinePage_->experienceDirector = director->AddComponent<PlayableDirector>();
        timelinePage_->experienceDirector->playOnAwake = false;
        GameObject* stage = Object("Stage", director);
        stage->AddComponent<MeshRenderer>();
        timelinePage_->models.emplace_back(stage->transform());
        for (PageExperience* experience : std::initializer_list<PageExperience*>{buttons, videos, sounds, popups, pictures, models, timelinePage_})
            experience->enableOnIntroComplete = true;
    }

    // Four seconds over and over: the stage shown and moving up and back.
    static std::shared_ptr<TimelineAsset> Timeline(double seconds, DirectorWrapMode wrap) {
        auto timeline = std::make_shared<TimelineAsset>();
        timeline->duration = seconds;
        timeline->wrapMode = wrap;
        if (wrap != DirectorWrapMode::Loop) return timeline;
        TimelineTrack shown;
        shown.type = TrackType::Activation;
        shown.target = "Stage";
        shown.activations.push_back({0, seconds});
        TimelineTrack moving;
        moving.type = TrackType::Animation;
        moving.target = "Stage";
        AnimationClip path;
        path.keys = {{0, Vector3::zero}, {seconds / 2, {0.f, 0.05f, 0.f}}, {seconds, Vector3::zero}};
        moving.animations.push_back(path);
        timeline->tracks = {shown, moving};
        return timeline;
    }

    void BuildItems() {
        const auto clip = runtime_.assets().Load<VideoClip>("clips/page.mp4");
        const auto timeline = Timeline(4.0, DirectorWrapMode::Loop);
        for (int row = 0; row < kPerKind; ++row) {
            button_[row] = ItemObject(Busy::Button, row, "Button")->AddComponent<InteractiveButton>();

            GameObject* panel = ItemObject(Busy::Video, row, "Video");
            auto* player = panel->AddComponent<VideoPlayer>();
            player->playOnAwake = false;
            player->loop = true;
            player->SetClip(clip);
            video_[row] = panel->AddComponent<InteractiveVideo>();

            sound_[row] = ItemObject(Busy::Sound, row, "Sound")->AddComponent<InteractiveAudio>();
            sound_[row]->audioID = "Tone" + std::to_string(row);

            GameObject* popup = ItemObject(Busy::Popup, row, "Popup");
            popup_[row] = popup->AddComponent<InteractivePopup>();
            popup_[row]->pivot = Object("Panel", popup);
            popup_[row]->targetRotation = {90.f, 0.f, 0.f};

            GameObject* picture = ItemObject(Busy::Picture, row, "Picture");
            auto* sprite = Object("Sprite", picture)->AddComponent<SpriteRenderer>();
            sprite->color = Color{1.f, 1.f, 1.f, 0.f};
            auto* sparkles = Object("Sparkles", picture)->AddComponent<ParticleSystem>();
            sparkles->playOnAwake = false;
            picture_[row] = picture->AddComponent<InteractiveImage>();
            picture_[row]->image = sprite;
            picture_[row]->particles = sparkles;
            picture_[row]->audioName = "Chime";

            GameObject* stand = ItemObject(Busy::Model, row, "Stand");
            GameObject* shown = Object("Model", stand);
            shown->AddComponent<MeshRenderer>();
            shown->SetActive(false);
            model_[row] = stand->AddComponent<InteractiveModel>();
            model_[row]->model = shown;
            model_[row]->audioID = "Chime";

            auto* item = ItemObject(Busy::Timeline, row, "Timeline")->AddComponent<InteractiveTimeline>();
            item->timeline = timeline;
        }
    }

    Content content_;
    Runtime runtime_;
    ar::ScriptedTracker* tracker_ = nullptr;
    GameObject* page_ = nullptr;
    TimelineExperience* timelinePage_ = nullptr;
    std::array<InteractiveButton*, kPerKind> button_{};
    std::array<InteractiveVideo*, kPerKind> video_{};
    std::array<InteractiveAudio*, kPerKind> sound_{};
    std::array<InteractivePopup*, kPerKind> popup_{};
    std::array<InteractiveImage*, kPerKind> picture_{};
    std::array<InteractiveModel*, kPerKind> model_{};
};

}  // namespace lp::bench
