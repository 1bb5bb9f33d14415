/*
 * Turns reports that arrive at any moment into one steady picture per frame. The backend's setters
 * change pending state, BeginFrame commits it, and the getters read the committed side, so answers
 * about buttons, keys and touches do not shift in mid-frame. Mouse buttons and keys share one edge
 * logic, while touches are copied and then aged.
 */
#include "platform/engine/services/input.h"

#include <algorithm>

namespace lp {
namespace {

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool ValidButton(int button) { return button >= 0 && button < Input::kMouseButtonCount; }

}  // namespace

bool Input::CaseInsensitiveLess::operator()(std::string_view a, std::string_view b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        // Compared as unsigned so that bytes above 127 sort alike whether char is signed or not.
        // Names differing only in ASCII case are neither less nor greater, so the map treats them
        // as one key.
        return static_cast<unsigned char>(LowerAscii(x)) < static_cast<unsigned char>(LowerAscii(y));
    });
}

Touch Input::GetTouch(int index) const {
    if (index < 0 || index >= touchCount()) return Touch{};
    return touches_[static_cast<size_t>(index)];
}

bool Input::GetMouseButton(int button) const {
    return ValidButton(button) && mouseButtons_[static_cast<size_t>(button)].current;
}
bool Input::GetMouseButtonDown(int button) const {
    return ValidButton(button) && mouseButtons_[static_cast<size_t>(button)].Down();
}
bool Input::GetMouseButtonUp(int button) const {
    return ValidButton(button) && mouseButtons_[static_cast<size_t>(button)].Up();
}

const Input::Button* Input::FindKey(std::string_view name) const {
    const auto it = keys_.find(name);
    return it == keys_.end() ? nullptr : &it->second;
}

bool Input::GetKey(std::string_view name) const {
    const Button* key = FindKey(name);
    return key && key->current;
}
bool Input::GetKeyDown(std::string_view name) const {
    const Button* key = FindKey(name);
    return key && key->Down();
}
bool Input::GetKeyUp(std::string_view name) const {
    const Button* key = FindKey(name);
    return key && key->Up();
}

void Input::SetMouseButton(int button, bool down) {
    if (ValidButton(button)) mouseButtons_[static_cast<size_t>(button)].Set(down);
}

void Input::SetKey(std::string_view name, bool down) {
    auto it = keys_.find(name);
    // Keys are remembered once seen; the table stays small (one entry per physical key).
    if (it == keys_.end()) it = keys_.emplace(std::string(name), Button{}).first;
    it->second.Set(down);
}

void Input::BeginFrame() {
    // Copy-assignment reuses the existing capacity.
    touches_ = pendingTouches_;
    // Only the committed copy is cut. The pending list keeps the other touches, which can show up
    // again once multi-touch is turned on.
    if (!multiTouchEnabled_ && touches_.size() > 1) touches_.resize(1);

    // Done after the copy, so an Ended touch is visible for exactly one frame before it goes away.
    std::erase_if(pendingTouches_, [](const Touch& t) {
        return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
    });
    for (Touch& t : pendingTouches_) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = Vector2{};
    }

    mousePosition_ = pendingMousePosition_;
    // A press and release between two commits gives current = true at the first commit, so Down()
    // holds, and current = false at the next, so Up() holds.
    for (Button& button : mouseButtons_) button.Commit();
    for (auto& [name, key] : keys_) key.Commit();

    // Pending readings are still collected while the gyroscope is off, so enabling it shows the
    // latest ones at the next commit.
    if (gyro_.enabled) {
        gyro_.attitude = pendingAttitude_;
        gyro_.rotationRate = pendingRotationRate_;
    } else {
        gyro_.attitude = Quaternion::identity;
        gyro_.rotationRate = Vector3{};
    }
}

}  // namespace lp
