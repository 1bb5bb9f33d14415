#pragma once
// Input: what the app reads this frame. A backend (the window or the scenario runner) writes
// pending state at any time; BeginFrame() commits it, so "pressed this frame" is simply
// "down now, up in the previous frame".
#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/math/quaternion.h"
#include "platform/engine/math/vector.h"

namespace lp {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = -1;
    Vector2 position{};
    Vector2 deltaPosition{};
    TouchPhase phase = TouchPhase::Canceled;
};

struct Gyroscope {
    bool enabled = false;
    Quaternion attitude = Quaternion::identity;
    Vector3 rotationRate{};
};

class Input {
public:
    static constexpr int kMouseButtonCount = 8;

    // --- Read by app code: the committed frame.
    int touchCount() const { return static_cast<int>(touches_.size()); }
    // Out of range gives a Touch with fingerId -1.
    Touch GetTouch(int index) const;
    Vector3 mousePosition() const { return mousePosition_; }
    // 0 left, 1 right, 2 middle; out-of-range buttons are never down.
    bool GetMouseButton(int button) const;
    bool GetMouseButtonDown(int button) const;
    bool GetMouseButtonUp(int button) const;
    // Key names ignore ASCII case ("Escape" == "escape"); unknown names are never down.
    bool GetKey(std::string_view name) const;
    bool GetKeyDown(std::string_view name) const;
    bool GetKeyUp(std::string_view name) const;
    // While disabled, the attitude stays identity and the rotation rate zero.
    Gyroscope& gyro() { return gyro_; }
    const Gyroscope& gyro() const { return gyro_; }
    // When off, only the first touch is reported.
    bool multiTouchEnabled() const { return multiTouchEnabled_; }
    void SetMultiTouchEnabled(bool enabled) { multiTouchEnabled_ = enabled; }

    // --- Written by the backend: pending until the next BeginFrame.
    // Replaces the pending touches. After each commit they age by themselves (Began/Moved
    // become Stationary with no delta, Ended/Canceled go away), so a backend may report only
    // changes.
    void SetTouches(const std::vector<Touch>& touches) { pendingTouches_ = touches; }
    void SetMousePosition(Vector3 position) { pendingMousePosition_ = position; }
    // A press that is released again before the commit still shows as one frame down.
    void SetMouseButton(int button, bool down);
    void SetKey(std::string_view name, bool down);
    void SetGyroAttitude(Quaternion attitude) { pendingAttitude_ = attitude; }
    void SetGyroRotationRate(Vector3 rate) { pendingRotationRate_ = rate; }

    // Commits pending state. Allocation-free once keys and touch counts have been seen.
    void BeginFrame();

private:
    struct Button {
        bool pending = false;
        bool pressedSinceCommit = false;
        bool current = false;
        bool previous = false;

        void Set(bool down) {
            pending = down;
            if (down) pressedSinceCommit = true;
        }
        void Commit() {
            previous = current;
            current = pending || pressedSinceCommit;
            pressedSinceCommit = false;
        }
        bool Down() const { return current && !previous; }
        bool Up() const { return !current && previous; }
    };

    struct CaseInsensitiveLess {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const;
    };

    const Button* FindKey(std::string_view name) const;

    std::vector<Touch> touches_;
    std::vector<Touch> pendingTouches_;
    Vector3 mousePosition_{};
    Vector3 pendingMousePosition_{};
    std::array<Button, kMouseButtonCount> mouseButtons_{};
    std::map<std::string, Button, CaseInsensitiveLess> keys_;
    Gyroscope gyro_;
    Quaternion pendingAttitude_ = Quaternion::identity;
    Vector3 pendingRotationRate_{};
    bool multiTouchEnabled_ = true;
};

}  // namespace lp
