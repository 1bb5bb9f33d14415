#pragma once
// A scenario that films a camera instead of scripting the tracker: the real tracker then looks
// at real pixels — a virtual camera moving over the book's page images, a video file or a
// folder of images.
//   "camera": { "virtual": { "pages": ["pages/a.png", …], "widthMm": 210, "seed": 1,
//                            "path": [ { "time": 0, "page": 0, "distance": 0.3 }, … ] } }
//   "camera": { "virtual": "camera/tour.json" }            (that block in a file of its own)
//   "camera": { "source": "video:videos/book.avi" }       (paths inside the content folder)
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/ar/tracker_backend.h"

namespace lp::sim {

// The vision tracker looking through the camera a scenario's "camera" block describes, one frame
// per scenario frame. Throws LoadError naming the scenario file and the JSON path of a problem.
std::unique_ptr<ar::TrackerBackend> MakeScenarioTracker(const nlohmann::json& camera, const std::filesystem::path& content,
                                                        double dt, const std::string& file);

// The vision tracker whose virtual camera one "virtual" block describes; `at` is the block's
// JSON path in `file`, for messages.
std::unique_ptr<ar::TrackerBackend> MakeVirtualTracker(const nlohmann::json& block, const std::filesystem::path& content,
                                                       double dt, const std::string& file, const std::string& at);

}  // namespace lp::sim
