#pragma once
// Where a timeline path leads from a director's object: "" is the object itself, "A/B" a
// descendant, "/Root/A" a path from the root of the scene. Inactive objects count: activation
// tracks exist to switch them on.
#include <string_view>

namespace lp {

class GameObject;
class ReadContext;

// In the loaded scenes (the director's own scene first; a staged director searches its tree).
GameObject* FindTrackTarget(GameObject& owner, std::string_view path);
// While a scene is being built: "/" paths are looked up among that scene's objects.
GameObject* FindTrackTarget(GameObject& owner, std::string_view path, const ReadContext& ctx);

}  // namespace lp
