/*
 * A click passes the film and its rotation to the 360-degree host and leaves the step with the
 * progress recorder. Nothing is searched for at binding: the item does nothing until
 * SetPageExperience() has supplied its host.
 */
#include "app/interaction/interactive_video360.h"

#include "app/account/record_progress.h"
#include "app/interaction/media_item_hosts.h"
#include "platform/engine/registry.h"
#include "platform/media/video_clip.h"

namespace lp {

// One object is kept in two references: the typed one for playing the film, the inherited one for
// the code shared by all items.
void InteractiveVideo360::SetPageExperience(Video360ItemHost* experience) {
    videoExperience_ = experience;
    pageExperience = experience;
}

void InteractiveVideo360::ClickedBehavior() {
    Video360ItemHost* experience = videoExperience_.get();
    // Leaving here also keeps a step from being handed over for a film that cannot start.
    if (!experience) return;
    // PlayVideo() receives only the clip, so the rotation has to be on the host beforehand.
    experience->CorrectiveRotation = CorrectiveRotation;
    if (RecordProgress* progress = GetComponent<RecordProgress>()) progress->SetFloaterProgress();
    experience->PlayVideo(videoClip);
}

namespace {
[[maybe_unused]] const auto registration = Register<InteractiveVideo360>("InteractiveVideo360")
    .About("A doorway into a 360-degree film (its page experience is not yet offered to content)")
    .Base<InteractiveItem>()
    .Field("videoClip", &InteractiveVideo360::videoClip)
        .About("the 360-degree film")
    .Field("CorrectiveRotation", &InteractiveVideo360::CorrectiveRotation)
        .About("degrees the film is turned about the vertical to face the viewer")
    .Field("outline", InteractiveVideo360::OutlineSetting())
        .About("its outline, shown while it waits to be chosen")
    .Op("SetPageExperience", &InteractiveVideo360::SetPageExperience);
}  // namespace

}  // namespace lp
