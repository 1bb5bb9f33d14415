#pragma once
// WindowInput: the desktop standing in for the phone. SDL events become what the engine's Input
// and Screen services report, and clicks reach the UI:
//   left button        one touch (began, moved, ended); a click presses the Button under it,
//                      or focuses the InputField under it (a click elsewhere ends the edit)
//   Ctrl + left drag   a two-finger pinch: the fingers mirror each other about the press point
//   mouse wheel        a pinch about the cursor (up spreads the fingers), ended once it rests
//   typing             into the focused InputField (Backspace deletes, Enter ends the edit)
//   Escape             the back key ("Escape"), also reported by backPressed()
//   gyroscope on       (a VR scene's camera follows it) dragging or the arrow keys turn the head
//   resize             the Screen's width and height in pixels, and its dots per inch
// Events are taken at any time; BeginFrame hands the next frame what happened since the last.
// Positions are screen pixels from the lower-left corner.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/ref.h"
#include "platform/engine/services/input.h"
#include "platform/render/pointer_touches.h"

union SDL_Event;
struct SDL_Window;

namespace lp {
class Button;
class InputField;
struct ScreenState;
}  // namespace lp

namespace lp::render {

class WindowInput {
public:
    static constexpr float kPinchStartPixels = 120;  // finger distance when a pinch begins
    static constexpr float kWheelPinchPixels = 20;   // the change one wheel notch makes
    static constexpr int kWheelRestFrames = 6;       // frames a wheel pinch holds after its last notch
    static constexpr float kDegreesPerPixel = 0.25f;
    static constexpr float kArrowDegreesPerSecond = 90;

    // With a window, its real pixel size and density are read on resize; without one (tests),
    // window points are pixels.
    WindowInput(Input& input, ScreenState& screen, SDL_Window* window = nullptr);

    void Handle(const SDL_Event& event);
    // Handles every event waiting in SDL's queue.
    void PollEvents();
    // Before each frame of `dt` seconds: its touches, the press of a finished click, the head.
    void BeginFrame(double dt);

    bool quitRequested() const { return quit_; }
    // Escape went down since the last BeginFrame.
    bool backPressed() const { return back_; }
    InputField* focusedField() const;

private:
    Vector2 ToScreen(int32_t x, int32_t y) const;
    void SetScreenSize(int pointsWide, int pointsHigh);
    void OnButton(const SDL_Event& event, bool down);
    void OnMotion(const SDL_Event& event);
    void OnWheel(float notches);
    void OnKey(const SDL_Event& event, bool down);
    void OnText(const char* utf8);
    void PlaceFingers();
    void PressUi(Vector2 at);
    void ReleaseUi(Vector2 at);
    void EndEdit();
    void TurnHead(float yawDegrees, float pitchDegrees);

    Input& input_;
    ScreenState& screen_;
    SDL_Window* window_ = nullptr;
    float pixelsPerPoint_ = 1;

    enum class Gesture { None, Touch, DragPinch, WheelPinch };
    Gesture gesture_ = Gesture::None;
    PointerTouches touches_;
    std::vector<Touch> frameTouches_;
    Vector2 cursor_;
    Vector2 pinchCentre_;
    float pinchHalf_ = kPinchStartPixels / 2;  // wheel pinch: half the finger distance
    int wheelRest_ = 0;
    bool ctrl_ = false;
    bool quit_ = false;
    bool back_ = false;

    // What the finger that began this click pressed on.
    Ref<Button> pressedButton_;
    Ref<InputField> pressedField_;
    Ref<InputField> focused_;

    float yaw_ = 0, pitch_ = 0;
    bool arrows_[4] = {};  // held: left, right, up, down
};

}  // namespace lp::render
