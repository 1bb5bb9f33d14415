#pragma once
// What a page hands to the VR or 360-video scene it loads, kept for the whole process so the
// next scene finds it: the 360 clip (the 360-video scene's `video`), the lab data set (the
// lab scene's `labVRData`). A later visit without a new hand-off finds the same values.
#include <memory>

#include "platform/engine/global.h"

namespace lp {

class LabVRData;
class VideoClip;

class SceneHandOver {
public:
    static std::shared_ptr<VideoClip>& video() { return Global<Values>().video; }
    static std::shared_ptr<LabVRData>& labVRData() { return Global<Values>().labVRData; }

private:
    struct Values {
        std::shared_ptr<VideoClip> video;
        std::shared_ptr<LabVRData> labVRData;
    };
};

}  // namespace lp
