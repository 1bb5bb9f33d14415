#pragma once
// The video a VR-launch item leaves for the single-video scene (the items' shared labVideo);
// kept for the process, so a later visit without a new clip plays the same one.
#include <memory>

namespace lp {

class VideoClip;

std::shared_ptr<VideoClip>& LabVideo();

}  // namespace lp
