#include "app/interaction/interactive_video360.h"

#include "app/account/record_progress.h"
#include "app/interaction/media_item_hosts.h"
#include "platform/engine/registry.h"
#include "platform/media/video_clip.h"

namespace lp {

void InteractiveVideo360::SetPageExperience(Video360ItemHost* experience) {
    videoExperience_ = experience;
    pageExperience = experience;
}

void InteractiveVideo360::ClickedBehavior() {
    Video360ItemHost* experience = videoExperience_.get();
    if (!experience) return;
    experience->CorrectiveRotation = CorrectiveRotation;
    if (RecordProgress* progress = GetComponent<RecordProgress>()) progress->SetFloaterProgress();
    experience->PlayVideo(videoClip);
}

namespace {
[[maybe_unused]] const auto registration = Register<InteractiveVideo360>("InteractiveVideo360")
    .Base<InteractiveItem>()
    .Field("videoClip", &InteractiveVideo360::videoClip)
    .Field("CorrectiveRotation", &InteractiveVideo360::CorrectiveRotation)
    .Field("outline", InteractiveVideo360::OutlineSetting())
    .Op("SetPageExperience", &InteractiveVideo360::SetPageExperience);
}  // namespace

}  // namespace lp
