#pragma once
// The scripted path of the virtual camera: keys in time, each saying which page the phone looks
// at, from where, and how bad the picture is. Between two keys every number moves linearly
// (angles too, as plain numbers: 350 → 10 turns the long way); the page switches at the key.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/engine/math/vector2.h"

namespace lp::vision {

struct PathKey {
    double time = 0;  // seconds from the start of the path
    int page = 0;     // page index; -1: no page, only the desk (aimed as if an A4 sheet lay there)
    // Camera to the aimed page point, in metres, along the view axis.
    double distance = 0.35;
    // Degrees the camera leans from the page normal (0: head-on; keep below ~75).
    double tilt = 0;
    // Degrees about the page normal naming where the camera leans to: 0 towards the page's
    // bottom edge (the reader's side), 90 its right edge, 180 its top, 270 its left. The page's
    // top stays up in the picture whatever the heading.
    double heading = 0;
    // Degrees about the view axis; positive turns the camera's x axis towards its y axis, so the
    // page turns clockwise in the picture.
    double roll = 0;
    // The page point at the picture's centre, in page fractions (0,0 top-left, 1,1 bottom-right);
    // values beyond 0..1 move the page partly or fully out of view.
    Vector2 aim{0.5f, 0.5f};
    // Motion blur: a line kernel this many pixels long, at this angle (degrees, 0 horizontal).
    double blurLength = 0, blurAngle = 0;
    // Soft focus (a webcam's lens, a phone focused past the page): a Gaussian blur of this sigma
    // in pixels, before the noise.
    double focusBlur = 0;
    // Sensor noise: Gaussian sigma in 8-bit grey levels.
    double noise = 0;
    // Lighting: value · gain + offset, times 1 ± gradient from the centre to the frame's edge
    // along gradientAngle (degrees; 0: brighter to the right, 90: brighter to the bottom).
    double gain = 1, offset = 0, gradient = 0, gradientAngle = 0;
    // A hand resting on the page: its area as a fraction of the page's (0: none), its palm
    // centred at handAt (page fractions), fingers towards the page's top.
    double handFraction = 0;
    Vector2 handAt{0.5f, 0.5f};
};

// What is wrong with one key, or empty.
std::string ProblemWithPathKey(const PathKey& key);
// What is wrong with a path as a whole (no keys, a key's problem, times going back), or empty.
std::string ProblemWithPath(const std::vector<PathKey>& path);

// The path at `time` (before the first key: the first key; after the last: the last).
PathKey PathAt(const std::vector<PathKey>& path, double time);

// JSON form: an array of keys, each an object with the fields above by name ("aim" and "handAt"
// as [u, v]). "time" is required; any other field left out keeps the previous key's value (the
// first key's: the defaults). Throws lp::LoadError naming the JSON path of a bad field.
std::vector<PathKey> ReadPathJson(const nlohmann::json& json, const std::string& file = {});
nlohmann::json WritePathJson(const std::vector<PathKey>& path);

}  // namespace lp::vision
