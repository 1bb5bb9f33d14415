#include "platform/render/pointer_touches.h"

namespace lp::render {

void PointerTouches::Press(int finger, Vector2 at) {
    Finger& f = fingers_[static_cast<size_t>(finger)];
    if (f.down) return;
    f.down = true;
    f.position = at;
    if (!f.pressed) {
        f.pressed = true;
        f.pressedAt = at;
    }
}

void PointerTouches::Move(int finger, Vector2 to) {
    Finger& f = fingers_[static_cast<size_t>(finger)];
    if (f.down) f.position = to;
}

void PointerTouches::Release(int finger, Vector2 at) {
    Finger& f = fingers_[static_cast<size_t>(finger)];
    if (!f.down) return;
    f.down = false;
    f.position = at;
    f.released = true;
    f.releasedAt = at;
}

void PointerTouches::ReleaseAll() {
    for (int i = 0; i < kFingers; ++i) Release(i, fingers_[static_cast<size_t>(i)].position);
}

void PointerTouches::TakeFrame(std::vector<Touch>& touches) {
    touches.clear();
    for (int id = 0; id < kFingers; ++id) {
        Finger& f = fingers_[static_cast<size_t>(id)];
        Touch touch;
        touch.fingerId = id;
        if (f.reported) {
            // Down in the last frame: a release since then ends it (a press after that release
            // begins again next frame); otherwise it moved or held still.
            if (f.released) {
                touch.phase = TouchPhase::Ended;
                touch.position = f.releasedAt;
                f.reported = f.released = false;
            } else {
                touch.phase = f.position == f.reportedAt ? TouchPhase::Stationary : TouchPhase::Moved;
                touch.position = f.position;
            }
            touch.deltaPosition = touch.position - f.reportedAt;
            f.reportedAt = touch.position;
        } else if (f.pressed) {
            // A release after this press, if any, stays for the next frame's Ended.
            touch.phase = TouchPhase::Began;
            touch.position = f.reportedAt = f.pressedAt;
            f.pressed = false;
            f.reported = true;
        } else {
            continue;
        }
        touches.push_back(touch);
    }
}

}  // namespace lp::render
