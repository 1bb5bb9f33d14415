/*
 * Interactive items that call back into the experience holding them when clicked. BusyItem carries
 * the play and stop logic shared by video, sound and model items, and its subclasses supply the
 * calls that stop a sibling and switch the outlines. An experience must hand itself over through
 * the item's Set...Control method before a click, because those calls use control unchecked. The
 * other items find their experience among their parents when bound. State and counters are public
 * so that tests can read them.
 */
#pragma once
// Items for the page-experience tests: each answers to its experience's interface and, on a
// click, does to its experience what its kind does (stop the sibling, hide the outlines, fade
// its picture), so the experience's side can be watched without the media behind it.
#include <memory>
#include <string>

#include "app/account/record_progress.h"
#include "app/ar/experiences/audio_experience.h"
#include "app/ar/experiences/experience_items.h"
#include "app/ar/experiences/image_experience.h"
#include "app/ar/experiences/model_experience.h"
#include "app/ar/experiences/popup_experience.h"
#include "app/ar/experiences/science_experience.h"
#include "app/ar/experiences/timeline_experience.h"
#include "app/ar/experiences/video_experience.h"
#include "app/interaction/interactive_item.h"
#include "platform/engine/render/sprite_renderer.h"

namespace lp::test {

// The busy kinds: a click stops the playing sibling and hides the outlines; stopping shows them.
template <class Experience, class Kind>
class BusyItem : public InteractiveItem, public Kind {
public:
    // Null until the experience hands itself over, and null again if the host passed in is not of
    // this Experience type, since the setters use dynamic_cast.
    Experience* control = nullptr;
    bool playing = false;
    int stops = 0;

    // Counts every call, even when nothing was playing, so a test can tell from stops whether the
    // experience asked this item at all. An item without an outline leaves the page's outlines
    // alone, and one without a control restores just its own.
    void Stop() {
        playing = false;
        SetIsTriggered(false);
        ++stops;
        if (outline) {
            outline->SetActive(true);
            if (control) Outlines(true);
        }
    }
    // Stops while the object is still active and deactivates it last. Stop alone, as used for a
    // turn-off or reset, leaves the object as it was.
    void TargetLost() override {
        Stop();
        gameObject()->SetActive(false);
    }

protected:
    virtual void StopSiblings() = 0;
    virtual void Outlines(bool shown) = 0;
    // Finds the parent experience but does not set control, which arrives separately from the
    // experience.
    void BindPageExperience() override {
        pageExperience = GetComponentInParent<Experience>();
        TakeOutline();
    }
    void HoveringBehavior() override {}
    void EndHoveringBehavior() override {}
    void ClickedBehavior() override {
        // A second click must end here, or StopSiblings would stop this very item as the one
        // playing.
        if (playing) return;
        // The order matters. Stopping a sibling runs its Stop, which shows the outlines, so hiding
        // them has to come afterwards; and playing is set after the call so that the experience
        // doesn't take this item for the one to stop.
        StopSiblings();
        playing = true;
        Outlines(false);
        SetIsTriggered(true);
    }
};

class VideoPanel : public BusyItem<VideoExperience, IVideoItem> {
public:
    bool videoPlaying() const override { return playing; }
    void TurnOffVideo() override { Stop(); }
    void SetVideoControl(VideoItemHost* c) override { control = dynamic_cast<VideoExperience*>(c); }

protected:
    void StopSiblings() override { control->TurnOffCurrentVideo(); }
    void Outlines(bool shown) override { control->ManageVideoParticles(shown); }
};

class AudioIcon : public BusyItem<AudioExperience, IAudioItem> {
public:
    bool audioPlaying() const override { return playing; }
    void TurnOffAudio() override { Stop(); }
    void SetAudioControl(AudioItemHost* c) override { control = dynamic_cast<AudioExperience*>(c); }

protected:
    void StopSiblings() override { control->TurnOffCurrentAudio(); }
    void Outlines(bool shown) override { control->ManageAudioParticles(shown); }
};

class ModelStand : public BusyItem<ModelExperience, IModelItem> {
public:
    bool modelPlaying() const override { return playing; }
    void TurnOffModel() override { Stop(); }
    void SetModelControl(ModelControl* c) override { control = dynamic_cast<ModelExperience*>(c); }

protected:
    void StopSiblings() override { control->TurnOffCurrentModel(); }
    void Outlines(bool shown) override { control->ManageModelParticles(shown); }
};

// Its second child is the panel that opens on a click.
class PopupPanel : public InteractiveItem, public IPopupItem {
public:
    // Needs at least two children, and is already used while binding, so the panel must exist by
    // then.
    GameObject* pivot() const { return transform()->GetChild(1)->gameObject(); }
    void ResetState() override { pivot()->SetActive(false); }
    void TargetLost() override { ResetState(); }

protected:
    void BindPageExperience() override {
        pageExperience = GetComponentInParent<PopupExperience>();
        // Starts closed, whatever state the panel was built in.
        pivot()->SetActive(false);
    }
    void HoveringBehavior() override {}
    void EndHoveringBehavior() override {}
    void ClickedBehavior() override { pivot()->SetActive(true); }
};

// Its outline is the first child and its picture the second; a click fades the picture in.
class PictureItem : public InteractiveItem, public IImageItem {
public:
    bool animatingImage = false;
    float fadeTime = 1.f;
    int completions = 0;

    SpriteRenderer* pictureRenderer() const override { return transform()->GetChild(1)->gameObject()->GetComponent<SpriteRenderer>(); }
    // Nothing but the busy flag is cleared; the experience deals with the picture itself.
    void turnOffParticles() override { animatingImage = false; }
    // The unchecked cast holds because BindPageExperience stores nothing but an ImageExperience.
    // Before binding the result is null.
    ImageExperience* experience() const { return static_cast<ImageExperience*>(pageExperience.get()); }

protected:
    void BindPageExperience() override {
        pageExperience = GetComponentInParent<ImageExperience>();
        TakeOutline();
    }
    void HoveringBehavior() override {}
    void EndHoveringBehavior() override {}
    void ClickedBehavior() override {
        experience()->ManageImageParticles(false);
        animatingImage = true;
        // The recorder may be null if the item has none. The callback keeps a bare pointer to this
        // item, so it must not run once the item is gone. It clears the busy flag, which stays set
        // if the experience never calls it.
        experience()->AnimateImage(pictureRenderer(), fadeTime, "Chime", nullptr, GetComponent<RecordProgress>(), [this] {
            ++completions;
            animatingImage = false;
        });
    }
};

// Does nothing on a click; it is there to be bound to its TimelineExperience.
class TimelineItem : public InteractiveItem, public ITimelineItem {
protected:
    void BindPageExperience() override { pageExperience = GetComponentInParent<TimelineExperience>(); }
    void HoveringBehavior() override {}
    void EndHoveringBehavior() override {}
    void ClickedBehavior() override {}
};

class Presenter : public InteractiveItem, public ISciencePopupItem {
public:
    PlayableDirector* director = nullptr;
    std::shared_ptr<TimelineAsset> timeline;
    int resets = 0, founds = 0, losts = 0;

    // Shares ownership of the timeline but borrows the director, which must outlive its use here.
    void InitPlayableAssets(PlayableDirector* d, std::shared_ptr<TimelineAsset> t) override {
        director = d;
        timeline = std::move(t);
    }
    // This and the two calls below just count, so a test can see which of them the experience
    // passed on.
    void ResetExperience() override { ++resets; }
    void TargetFound() override { ++founds; }
    void TargetLost() override { ++losts; }

protected:
    void BindPageExperience() override { pageExperience = GetComponentInParent<ScienceExperience>(); }
    void HoveringBehavior() override {}
    void EndHoveringBehavior() override {}
    void ClickedBehavior() override {}
};

}  // namespace lp::test
