#pragma once
// What each media item asks of the page experience it lives under. The experiences of those
// kinds derive from these bases, so an item binds to the nearest one of its kind and calls
// these operations without knowing the rest of the experience.
#include <memory>
#include <string>

#include "app/ar/experiences/hand_off_experience.h"
#include "app/ar/page_experience.h"
#include "platform/engine/event.h"

namespace lp {

class Material;
class ParticleSystem;
class RecordProgress;
class SpriteRenderer;
class TimelineAsset;
class VideoClip;

// The VideoExperience of flat videos and timelines on panels.
class VideoItemHost : public PageExperience {
public:
    std::shared_ptr<Material> videoPlayerMaterial;  // an item's surface while its video plays
    std::shared_ptr<Material> seeThruMaterial;      // an item's surface once its video is off

    // Stops whichever of its video items is playing.
    virtual void TurnOffCurrentVideo() = 0;
    // Shows or hides the outlines of its items (and of the other kinds under it).
    virtual void ManageVideoParticles(bool state) = 0;
};

// The AudioExperience of sound items.
class AudioItemHost : public PageExperience {
public:
    virtual void TurnOffCurrentAudio() = 0;
    virtual void ManageAudioParticles(bool state) = 0;
};

// The ImageExperience of pictures that fade in.
class ImageItemHost : public PageExperience {
public:
    virtual void ManageImageParticles(bool state) = 0;
    // Fades `image` in over `time` with the sound `audioName` and the effect `particles` (may
    // be none); when done books a step with `progress` (may be none) and, when it resets on
    // completion, resets itself and invokes `onComplete` once.
    virtual void AnimateImage(SpriteRenderer* image, float time, const std::string& audioName, ParticleSystem* particles,
                              RecordProgress* progress, Action onComplete) = 0;
};

// The VideoExperience360 that hands the page over to a 360-degree video scene.
class Video360ItemHost : public HandOffExperience {
public:
    float CorrectiveRotation = 0.f;  // the yaw correction the 360-video scene applies
    virtual void PlayVideo(std::shared_ptr<VideoClip> clip) = 0;
};

// The TimelineExperience that plays an item's timeline over the page.
class TimelineItemHost : public PageExperience {
public:
    // Plays `timeline` on its director, then resets itself and invokes `onComplete` once.
    virtual void PlayTimeline(std::shared_ptr<TimelineAsset> timeline, Action onComplete) = 0;
};

// The PopupExperience and ScienceExperience: their items call nothing on them beyond the
// page-experience operations; the bases only tell their kind apart.
class PopupItemHost : public PageExperience {};
class ScienceItemHost : public PageExperience {};

}  // namespace lp
