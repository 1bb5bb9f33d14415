/*
 * Registers the seven host bases by name, each listed with PageExperience as its base, so that
 * authored content can reach their fields and operations. These classes are abstract apart from
 * the popup and science ones: the bodies come from the experiences that derive from them. The
 * operations are bound as pointers to virtual functions, so a call by name lands in the deriving
 * experience's override.
 */
#include "app/interaction/media_item_hosts.h"

#include "platform/engine/registry.h"
#include "platform/engine/render/material.h"
#include "platform/media/video_clip.h"

namespace lp {

namespace {
[[maybe_unused]] const auto videoHost = Register<VideoItemHost>("VideoItemHost")
    .About("What a page of video panels needs")
    .Base<PageExperience>()
    .Field("videoPlayerMaterial", &VideoItemHost::videoPlayerMaterial)
            .About("the panel's surface while its video plays")
    .Field("seeThruMaterial", &VideoItemHost::seeThruMaterial)
            .About("the panel's surface while its video is off (see-through, so the poster or page shows)")
    .Op("TurnOffCurrentVideo", &VideoItemHost::TurnOffCurrentVideo)
    .Op("ManageVideoParticles", &VideoItemHost::ManageVideoParticles);
[[maybe_unused]] const auto audioHost = Register<AudioItemHost>("AudioItemHost")
    .Base<PageExperience>()
    .Op("TurnOffCurrentAudio", &AudioItemHost::TurnOffCurrentAudio)
    .Op("ManageAudioParticles", &AudioItemHost::ManageAudioParticles);
// AnimateImage is left out of the table: it takes raw pointers and a completion callback, so items
// call it from code. PlayTimeline is left out of its host's table below in the same way.
[[maybe_unused]] const auto imageHost = Register<ImageItemHost>("ImageItemHost")
    .Base<PageExperience>()
    .Op("ManageImageParticles", &ImageItemHost::ManageImageParticles);
[[maybe_unused]] const auto video360Host = Register<Video360ItemHost>("Video360ItemHost")
    .Base<PageExperience>()
    .Field("CorrectiveRotation", &Video360ItemHost::CorrectiveRotation)
        .About("degrees the 360-degree scene turns its film about the vertical")
    .Op("PlayVideo", &Video360ItemHost::PlayVideo);
[[maybe_unused]] const auto timelineHost = Register<TimelineItemHost>("TimelineItemHost").Base<PageExperience>();
[[maybe_unused]] const auto popupHost = Register<PopupItemHost>("PopupItemHost").Base<PageExperience>();
[[maybe_unused]] const auto scienceHost = Register<ScienceItemHost>("ScienceItemHost").Base<PageExperience>();
}  // namespace

}  // namespace lp
