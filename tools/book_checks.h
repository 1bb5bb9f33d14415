#pragma once
// The checks of `lumipage check` that look across a book's scenes once they are built: what
// the settings name (scenes, audio items), what the gaze can choose, what the renderer can draw.
#include "tools/check_report.h"

namespace lp::tools {

class CheckedBook;

// Every setting, event call and timeline clip whose text names a scene or an audio item (as
// their registration says) against the scenes folder and the scene's audio data.
void CheckNames(const CheckedBook& book, CheckReport& report);
// Items the gaze chooses need a collider on their object for its ray to hit, one item an
// object, and a GazeRaycast in their scene.
void CheckGazeItems(const CheckedBook& book, CheckReport& report);
// Mesh files load by their header; the renderer reads them whole when first drawn, so they are
// read here as it will: a damaged one would draw nothing.
void CheckMeshes(const CheckedBook& book, CheckReport& report);
// A page's controller is told of its page by the image target on its object (or below) and
// turns on the experiences beside it that wait for the intro once it has played.
void CheckPageControls(const CheckedBook& book, CheckReport& report);
// A component that works within another (an item in its page experience, as its registration
// says) has one on its object or above; a page experience sits beside its page's controller.
void CheckPlaces(const CheckedBook& book, CheckReport& report);
// A scene is loaded by its file's name; one that calls itself otherwise inside reads wrongly.
void CheckSceneNames(const CheckedBook& book, CheckReport& report);

}  // namespace lp::tools
