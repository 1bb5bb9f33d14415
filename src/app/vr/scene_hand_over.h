#pragma once
// What a page hands to the VR or 360-video scene it loads, kept for the whole process so the
// next scene finds it: the 360 clip (Video360SceneManager::video), the film of a VR item
// (InteractiveVR::labVideo, played by the single-video scene), the lab data set
// (LabVRExperience::labVRData). A later visit without a new hand-off finds the same values.
#include <memory>

#include "platform/engine/global.h"

namespace lp {

class LabVRData;
class VideoClip;

class SceneHandOver {
public:
    static std::shared_ptr<VideoClip>& video() { return Global<Values>().video; }
    static std::shared_ptr<VideoClip>& labVideo() { return Global<Values>().labVideo; }
    static std::shared_ptr<LabVRData>& labVRData() { return Global<Values>().labVRData; }

private:
    struct Values {
        std::shared_ptr<VideoClip> video;
        std::shared_ptr<VideoClip> labVideo;
        std::shared_ptr<LabVRData> labVRData;
    };
};

}  // namespace lp
