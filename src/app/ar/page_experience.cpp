/*
 * Carries out the shared lifecycle of a page's experiences. Create builds a collection from a list
 * and makes each experience a member, after which the collection passes every page event to its
 * members in list order. Members hold the collection by shared_ptr, while it holds them by Ref, so
 * they keep it alive without a cycle of ownership.
 */
#include "app/ar/page_experience.h"

#include "platform/engine/registry.h"
#include "platform/engine/services/log.h"

namespace lp {

void PageExperience::Init(std::shared_ptr<PageExperienceCollection> collection) {
    // A second call logs an error and changes nothing, so collection() keeps giving the first
    // collection.
    if (collection_) {
        LogError("ERROR: This PageExperience is already part of a collection.");
        return;
    }
    collection_ = std::move(collection);
}

void PageExperience::IntroComplete() {
    if (enableOnIntroComplete) TurnOnExperienceBehavior();
}

std::shared_ptr<PageExperienceCollection> PageExperienceCollection::Create(const std::vector<PageExperience*>& experiences) {
    auto collection = std::make_shared<PageExperienceCollection>();
    // The list is filled before the first Init, so an experience never joins a half-built
    // collection. One that already belongs elsewhere is still listed here and gets this
    // collection's calls, although its own collection() points to the first.
    for (PageExperience* experience : experiences) collection->experiences_.emplace_back(experience);
    for (PageExperience* experience : experiences) experience->Init(collection);
    return collection;
}

// The size is read again on every pass and each entry is fetched just before its call, so an
// experience destroyed by an earlier one's behaviour is skipped.
template <class F>
void PageExperienceCollection::ForEach(F&& call) {
    // By index: a behaviour may reach back into the collection.
    for (size_t i = 0; i < experiences_.size(); ++i)
        if (PageExperience* experience = experiences_[i].get()) call(*experience);
}

void PageExperienceCollection::IntroComplete() {
    ForEach([](PageExperience& e) {
        // Applies the same flag test as PageExperience::IntroComplete, so experiences that wait
        // for an explicit call stay off.
        if (e.enableOnIntroComplete) e.TurnOnExperienceBehavior();
    });
}

void PageExperienceCollection::TurnOnExperiences() {
    ForEach([](PageExperience& e) {
        e.TurnOnExperienceBehavior();
        // Logged after the behaviour has run, so anything the behaviour logs itself comes first.
        LogInfo("Turning on " + e.name());
    });
}

void PageExperienceCollection::TurnOffExperiences() {
    ForEach([](PageExperience& e) { e.TurnOffExperienceBehavior(); });
}

void PageExperienceCollection::TargetFound() {
    ForEach([](PageExperience& e) { e.TargetFoundBehavior(); });
}

void PageExperienceCollection::TargetLost() {
    ForEach([](PageExperience& e) { e.TargetLostBehavior(); });
}

void PageExperienceCollection::ResetAll() {
    ForEach([](PageExperience& e) { e.ResetExperienceBehavior(); });
}

void PageExperienceCollection::ResetAllExceptThis(const PageExperience* keep) {
    ForEach([keep](PageExperience& e) {
        // Compares addresses, so a null keep, or one from another page, resets every experience.
        if (&e != keep) e.ResetExperienceBehavior();
    });
}

namespace {
[[maybe_unused]] const auto registration = Register<PageExperience>("PageExperience")
    .About("What the page experiences (buttons, videos, sounds, pictures, pop-ups, models) share")
    .Field("enableOnIntroComplete", &PageExperience::enableOnIntroComplete)
        .About("turn on when the page's intro has played (and when the page is found again); false waits for a call to "
               "TurnOnExperience")
    .Field("models", &PageExperience::models)
        .About("objects hidden when the experience turns off")
    .Field("VRWarning", &PageExperience::VRWarning)
        .About("an object to show before a hand-off to a headset scene")
    .Op("IntroComplete", &PageExperience::IntroComplete)
    .Op("TurnOnExperience", &PageExperience::TurnOnExperience)
    .Op("TurnOffExperience", &PageExperience::TurnOffExperience)
    .Op("ResetExperience", &PageExperience::ResetExperience)
    .Op("TargetFound", &PageExperience::TargetFound)
    .Op("TargetLost", &PageExperience::TargetLost);
}  // namespace

}  // namespace lp
