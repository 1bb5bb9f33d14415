#pragma once
// What each page experience needs of its items, one interface per item kind: InteractiveVideo
// implements IVideoItem, InteractiveAudio IAudioItem, and so on. An experience finds its items
// by the interface and reaches them through it and through InteractiveItem, nothing else.
// ItemList keeps such a list the way GazeTarget keeps one target: by the item's lifetime, so a
// destroyed item is skipped instead of called.
#include <memory>
#include <vector>

#include "app/interaction/interactive_item.h"
#include "platform/engine/ref.h"

namespace lp {

class AudioExperience;
class AudioItemHost;
class ColoringExperience;
class ModelControl;
class ModelExperience;
class PlayableDirector;
class SpriteRenderer;
class TimelineAsset;
class VideoExperience;
class VideoItemHost;

class IVideoItem {  // InteractiveVideo
public:
    virtual bool videoPlaying() const = 0;
    virtual void TurnOffVideo() = 0;
    virtual void SetVideoControl(VideoItemHost* control) = 0;

protected:
    virtual ~IVideoItem() = default;
};

class IAudioItem {  // InteractiveAudio
public:
    virtual bool audioPlaying() const = 0;
    virtual void TurnOffAudio() = 0;
    virtual void SetAudioControl(AudioItemHost* control) = 0;

protected:
    virtual ~IAudioItem() = default;
};

class IPopupItem {  // InteractivePopup
public:
    virtual void ResetState() = 0;

protected:
    virtual ~IPopupItem() = default;
};

class IImageItem {  // InteractiveImage
public:
    virtual SpriteRenderer* pictureRenderer() const = 0;  // the picture the item fades in
    virtual void turnOffParticles() = 0;

protected:
    virtual ~IImageItem() = default;
};

class IModelItem {  // InteractiveModel
public:
    virtual bool modelPlaying() const = 0;
    virtual void TurnOffModel() = 0;
    virtual void SetModelControl(ModelControl* control) = 0;

protected:
    virtual ~IModelItem() = default;
};

class ISciencePopupItem {  // InteractiveSciencePopup
public:
    virtual void InitPlayableAssets(PlayableDirector* director, std::shared_ptr<TimelineAsset> timeline) = 0;
    virtual void ResetExperience() = 0;

protected:
    virtual ~ISciencePopupItem() = default;
};

class ITimelineItem {  // InteractiveTimeline: its experience only shows and hides it
protected:
    virtual ~ITimelineItem() = default;
};

class IColoringPageItem {  // InteractiveColoringPage
public:
    virtual void SetPageManager(ColoringExperience* manager) = 0;

protected:
    virtual ~IColoringPageItem() = default;
};

class IVRLaunchItem {  // InteractiveVR, InteractiveVRLab
public:
    virtual void SetPageExperience(PageExperience* experience) = 0;

protected:
    virtual ~IVRLaunchItem() = default;
};

// The items of one kind on an experience's object and below, inactive ones included, in the
// engine's depth-first order.
template <class Kind>
class ItemList {
public:
    struct Entry {
        Ref<InteractiveItem> item;
        Kind* kind = nullptr;
    };

    void Find(const Component& root) {
        entries_.clear();
        for (InteractiveItem* item : root.GetComponentsInChildren<InteractiveItem>(true))
            if (auto* kind = dynamic_cast<Kind*>(item)) entries_.push_back({Ref<InteractiveItem>(item), kind});
    }

    // call(item, kind) for each live item. By index: a call may reach back into the experience.
    template <class F>
    void ForEach(F&& call) const {
        for (size_t i = 0; i < entries_.size(); ++i)
            if (InteractiveItem* item = entries_[i].item.get()) call(*item, *entries_[i].kind);
    }

    void SetActive(bool active) const {
        ForEach([active](InteractiveItem& item, Kind&) { item.gameObject()->SetActive(active); });
    }
    void SetOutlines(bool shown) const {
        ForEach([shown](InteractiveItem& item, Kind&) {
            if (GameObject* outline = item.Outline()) outline->SetActive(shown);
        });
    }

    std::vector<Ref<InteractiveItem>> items() const {
        std::vector<Ref<InteractiveItem>> out;
        for (const Entry& e : entries_) out.push_back(e.item);
        return out;
    }
    const std::vector<Entry>& entries() const { return entries_; }

private:
    std::vector<Entry> entries_;
};

// Shows or hides the outline of every active item on `root` and below whose registered kind is
// one of `kinds` (by name: kinds built elsewhere, such as the hand-off doorways, need nothing
// more than InteractiveItem for this).
void SetOutlinesOfKinds(const Component& root, std::initializer_list<const char*> kinds, bool shown);

}  // namespace lp
