#pragma once
// PointerTouches: fingers that go down, move and come up at any time between frames, told to
// the frame as touches with phases. A press and a release inside one frame still show as Began
// in one frame and Ended in the next, so a quick click is never lost.
#include <array>
#include <vector>

#include "platform/engine/services/input.h"

namespace lp::render {

class PointerTouches {
public:
    static constexpr int kFingers = 2;

    void Press(int finger, Vector2 at);
    void Move(int finger, Vector2 to);
    void Release(int finger, Vector2 at);
    void ReleaseAll();
    bool down(int finger) const { return fingers_[static_cast<size_t>(finger)].down; }
    Vector2 position(int finger) const { return fingers_[static_cast<size_t>(finger)].position; }

    // This frame's touches, in finger order (cleared first; the vector keeps its capacity).
    void TakeFrame(std::vector<Touch>& touches);

private:
    struct Finger {
        bool down = false;  // as the pointer is now
        Vector2 position;
        bool pressed = false;  // went down since the last frame, at pressedAt
        Vector2 pressedAt;
        bool released = false;  // came up since the last frame, at releasedAt
        Vector2 releasedAt;
        bool reported = false;  // the last frame was told it is down, at reportedAt
        Vector2 reportedAt;
    };
    std::array<Finger, kFingers> fingers_{};
};

}  // namespace lp::render
