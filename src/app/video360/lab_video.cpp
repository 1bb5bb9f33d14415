/*
 * Backs LabVideo() with one global slot, returned by reference so callers can replace the clip.
 */
#include "app/video360/lab_video.h"

#include "platform/engine/global.h"
#include "platform/media/video_clip.h"

namespace lp {

namespace {
struct SharedVideo {
    std::shared_ptr<VideoClip> clip;
};
}  // namespace

std::shared_ptr<VideoClip>& LabVideo() { return Global<SharedVideo>().clip; }

}  // namespace lp
