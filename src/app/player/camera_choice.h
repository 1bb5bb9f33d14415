#pragma once
// The camera the player's --camera option names, as the tracker's backend:
//   webcam, webcam:N, webcam:/dev/videoN   a V4L2 camera
//   video:FILE, images:FOLDER              recorded frames (paths as given on the command line)
//   virtual                                the virtual camera over the content's pages/ images,
//                                          resting on each in turn
//   virtual:FILE                           the virtual camera a JSON file describes, in the form of
//                                          a scenario's "camera": { "virtual": … } block (its pages
//                                          inside the content folder)
// The camera is opened once here, so what is wrong with it is known before the run starts.
#include <filesystem>
#include <memory>
#include <string>

#include "platform/ar/tracker_backend.h"

namespace lp::player {

// Null, with one line saying why in `problem`, when the text names no camera that opens.
std::unique_ptr<ar::TrackerBackend> MakeNamedCameraTracker(const std::string& text, const std::filesystem::path& content,
                                                           double framesPerSecond, std::string* problem);

}  // namespace lp::player
