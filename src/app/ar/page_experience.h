#pragma once
// PageExperience: the lifecycle every page experience follows (videos, sounds, pictures,
// pop-ups, models, hand-offs). Kinds implement the five behaviours; everyone else calls the
// public, non-virtual operations. PageExperienceCollection holds one page's experiences.
#include <memory>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/transform.h"

namespace lp {

class PageExperienceCollection;

class PageExperience : public Component {
public:
    bool enableOnIntroComplete = false;
    std::vector<Ref<Transform>> models;
    Ref<GameObject> VRWarning;

    PageExperienceCollection* collection() const { return collection_.get(); }
    // Joins `collection`; an experience stays in the first one it joined.
    void Init(std::shared_ptr<PageExperienceCollection> collection);

    void IntroComplete();
    void TurnOnExperience() { TurnOnExperienceBehavior(); }
    void TurnOffExperience() { TurnOffExperienceBehavior(); }
    void ResetExperience() { ResetExperienceBehavior(); }
    void TargetFound() { TargetFoundBehavior(); }
    void TargetLost() { TargetLostBehavior(); }

protected:
    friend class PageExperienceCollection;
    virtual void TurnOnExperienceBehavior() = 0;
    virtual void TurnOffExperienceBehavior() = 0;
    virtual void ResetExperienceBehavior() = 0;
    virtual void TargetFoundBehavior() = 0;
    virtual void TargetLostBehavior() = 0;

private:
    std::shared_ptr<PageExperienceCollection> collection_;
};

// Plain object owned by the page's controller. The experiences are held by reference, so one
// destroyed on its own is skipped rather than called.
class PageExperienceCollection {
public:
    // Keeps the list and calls Init with this collection on each experience.
    static std::shared_ptr<PageExperienceCollection> Create(const std::vector<PageExperience*>& experiences);

    const std::vector<Ref<PageExperience>>& pageExperiences() const { return experiences_; }

    void IntroComplete();
    void TurnOnExperiences();  // logs "Turning on <object name>" per experience
    void TurnOffExperiences();
    void TargetFound();
    void TargetLost();
    void ResetAll();
    void ResetAllExceptThis(const PageExperience* keep);

private:
    template <class F> void ForEach(F&& call);
    std::vector<Ref<PageExperience>> experiences_;
};

}  // namespace lp
