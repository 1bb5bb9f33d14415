/*
 * Feeds SDL events to the engine's input and screen state and to the UI. Mouse position, buttons
 * and keys are passed on at once, while fingers go through `touches_` and are handed over once a
 * frame by BeginFrame. `gesture_` decides what fingers 0 and 1 are doing, and PlaceFingers puts
 * them down or moves them from the cursor and pinch fields, so those have to be set before it is
 * called. A plain left click is remembered at the press and acted on at the release, which also
 * sets or ends the focus that typing goes to.
 */
#include "platform/render/window_input.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "platform/engine/services/screen.h"
#include "platform/engine/ui/button.h"
#include "platform/engine/ui/input_field.h"
#include "platform/engine/ui/ui_hit.h"

namespace lp::render {
namespace {

constexpr float kMaxPitch = 85;

// SDL numbers the buttons left 1, middle 2, right 3, while Input takes right as 1 and middle as 2,
// so those two swap; a fourth button comes out as 3.
int InputButtonOf(uint8_t sdlButton) {
    switch (sdlButton) {
        case SDL_BUTTON_LEFT: return 0;
        case SDL_BUTTON_RIGHT: return 1;
        case SDL_BUTTON_MIDDLE: return 2;
        default: return sdlButton - 1;  // Input ignores what it has no slot for
    }
}

// The Button or InputField a pointer at `at` works: on the element hit or one of its parents.
template <class T>
T* UnderPointer(Vector2 at) {
    GameObject* element = UiElementAt(at);
    return element ? element->GetComponentInParent<T>() : nullptr;
}

// Drops the last UTF-8 character.
void EraseLastCharacter(std::string& text) {
    while (!text.empty()) {
        // For a two-byte character such as C3 A9, A9 is dropped as a continuation byte and the
        // loop ends once C3 is gone.
        const auto byte = static_cast<unsigned char>(text.back());
        text.pop_back();
        if ((byte & 0xC0) != 0x80) break;  // not a continuation byte: the character's first
    }
}

}  // namespace

WindowInput::WindowInput(Input& input, ScreenState& screen, SDL_Window* window)
    : input_(input), screen_(screen), window_(window) {
    if (window_) {
        int w = 0, h = 0;
        SDL_GetWindowSize(window_, &w, &h);
        SetScreenSize(w, h);
    }
    TurnHead(0, 0);  // straight ahead
}

InputField* WindowInput::focusedField() const { return focused_.get(); }

Vector2 WindowInput::ToScreen(int32_t x, int32_t y) const {
    // Window points from the top left; screen pixels from the bottom left.
    return {static_cast<float>(x) * pixelsPerPoint_, static_cast<float>(screen_.height) - static_cast<float>(y) * pixelsPerPoint_};
}

void WindowInput::SetScreenSize(int pointsWide, int pointsHigh) {
    int pixelsWide = pointsWide, pixelsHigh = pointsHigh;
    if (window_) {
        SDL_GL_GetDrawableSize(window_, &pixelsWide, &pixelsHigh);
        float dpi = 0;
        // The reported density is scaled by pixels per point: 110 with 1600 points shown on 3200
        // pixels becomes 220. A failed query leaves the old value.
        if (SDL_GetDisplayDPI(SDL_GetWindowDisplayIndex(window_), &dpi, nullptr, nullptr) == 0 && dpi > 0)
            screen_.dpi = dpi * (pointsWide > 0 ? static_cast<float>(pixelsWide) / static_cast<float>(pointsWide) : 1.f);
    }
    if (pixelsWide <= 0 || pixelsHigh <= 0) return;  // minimised
    pixelsPerPoint_ = pointsWide > 0 ? static_cast<float>(pixelsWide) / static_cast<float>(pointsWide) : 1.f;
    screen_.width = pixelsWide;
    screen_.height = pixelsHigh;
}

void WindowInput::PollEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) Handle(event);
}

void WindowInput::Handle(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT: quit_ = true; break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) SetScreenSize(event.window.data1, event.window.data2);
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) quit_ = true;
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                // Nothing stays held by a window that no longer hears the release.
                touches_.ReleaseAll();
                gesture_ = Gesture::None;
                ctrl_ = false;
                std::fill(std::begin(arrows_), std::end(arrows_), false);
            }
            break;
        case SDL_MOUSEBUTTONDOWN: OnButton(event, true); break;
        case SDL_MOUSEBUTTONUP: OnButton(event, false); break;
        case SDL_MOUSEMOTION: OnMotion(event); break;
        case SDL_MOUSEWHEEL:
            OnWheel(event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.preciseY : event.wheel.preciseY);
            break;
        case SDL_KEYDOWN: OnKey(event, true); break;
        case SDL_KEYUP: OnKey(event, false); break;
        case SDL_TEXTINPUT: OnText(event.text.text); break;
        default: break;
    }
}

void WindowInput::OnButton(const SDL_Event& event, bool down) {
    const Vector2 at = ToScreen(event.button.x, event.button.y);
    cursor_ = at;
    input_.SetMousePosition({at.x, at.y, 0});
    input_.SetMouseButton(InputButtonOf(event.button.button), down);
    if (event.button.button != SDL_BUTTON_LEFT) return;
    if (down) {
        if (gesture_ == Gesture::WheelPinch) touches_.ReleaseAll();
        // Ctrl counts only at the moment of the press; letting go of it during the drag does not
        // change the gesture.
        if (ctrl_) {
            gesture_ = Gesture::DragPinch;
            pinchCentre_ = at;
        } else {
            gesture_ = Gesture::Touch;
            PressUi(at);
        }
        PlaceFingers();
        return;
    }
    if (gesture_ == Gesture::Touch) ReleaseUi(at);
    if (gesture_ == Gesture::Touch || gesture_ == Gesture::DragPinch) {
        // The fingers go to the release point first, so the touch ends where the pointer is and
        // not at the last motion.
        PlaceFingers();
        touches_.ReleaseAll();
        gesture_ = Gesture::None;
    }
}

void WindowInput::OnMotion(const SDL_Event& event) {
    cursor_ = ToScreen(event.motion.x, event.motion.y);
    input_.SetMousePosition({cursor_.x, cursor_.y, 0});
    if (gesture_ == Gesture::Touch || gesture_ == Gesture::DragPinch) PlaceFingers();
    if (input_.gyro().enabled && (event.motion.state & SDL_BUTTON_LMASK))
        TurnHead(static_cast<float>(event.motion.xrel) * kDegreesPerPixel, static_cast<float>(event.motion.yrel) * kDegreesPerPixel);
}

void WindowInput::OnWheel(float notches) {
    if (notches == 0 || gesture_ == Gesture::Touch || gesture_ == Gesture::DragPinch) return;
    if (gesture_ == Gesture::None) {
        // The fingers go down where a pinch starts; the notch then moves them.
        gesture_ = Gesture::WheelPinch;
        pinchCentre_ = cursor_;
        pinchHalf_ = kPinchStartPixels / 2;
        PlaceFingers();
    }
    // One notch moves each finger by 10 pixels: a half distance of 60 becomes 70, so the fingers
    // go from 120 to 140 apart. The floor of 2 keeps them from meeting or crossing.
    pinchHalf_ = std::max(pinchHalf_ + notches * kWheelPinchPixels / 2, 2.f);
    wheelRest_ = 0;
    PlaceFingers();
}

// Puts the fingers of the gesture under way where the pointer says.
void WindowInput::PlaceFingers() {
    switch (gesture_) {
        case Gesture::None: return;
        case Gesture::Touch:
            touches_.Press(0, cursor_);
            touches_.Move(0, cursor_);
            return;
        case Gesture::DragPinch: {
            // The first finger starts half a pinch to the right of the press and follows the
            // pointer; the second mirrors it about the press point.
            const Vector2 first = cursor_ + Vector2{kPinchStartPixels / 2, 0};
            // For a press at (300, 200) the fingers start at (360, 200) and (240, 200); dragging
            // 40 to the right puts them at (400, 200) and (200, 200).
            const Vector2 second = pinchCentre_ * 2 - first;
            touches_.Press(0, first);
            touches_.Press(1, second);
            touches_.Move(0, first);
            touches_.Move(1, second);
            return;
        }
        case Gesture::WheelPinch: {
            const Vector2 half{pinchHalf_, 0};
            touches_.Press(0, pinchCentre_ + half);
            touches_.Press(1, pinchCentre_ - half);
            touches_.Move(0, pinchCentre_ + half);
            touches_.Move(1, pinchCentre_ - half);
            return;
        }
    }
}

void WindowInput::PressUi(Vector2 at) {
    pressedButton_ = UnderPointer<Button>(at);
    pressedField_ = UnderPointer<InputField>(at);
}

// A click is a press and a release over the same element, as on a phone.
void WindowInput::ReleaseUi(Vector2 at) {
    Button* button = pressedButton_.get();
    InputField* field = pressedField_.get();
    pressedButton_.reset();
    pressedField_.reset();
    // A field wins over a button. Clicking the field already in focus goes on with the edit;
    // another field's edit is ended before the focus moves.
    if (field && field == UnderPointer<InputField>(at) && field->interactable && field->isActiveAndEnabled()) {
        if (field != focused_.get()) EndEdit();
        focused_ = field;
        return;
    }
    EndEdit();
    if (button && button == UnderPointer<Button>(at)) button->Press();
}

void WindowInput::EndEdit() {
    InputField* field = focused_.get();
    // Cleared before the call, so that anything the field's EndEdit sets off already finds no
    // focus.
    focused_.reset();
    if (field) field->EndEdit();
}

void WindowInput::OnKey(const SDL_Event& event, bool down) {
    const SDL_Keycode key = event.key.keysym.sym;
    if (!event.key.repeat) input_.SetKey(SDL_GetKeyName(key), down);
    switch (key) {
        case SDLK_LCTRL:
        case SDLK_RCTRL: ctrl_ = down; return;
        case SDLK_LEFT: arrows_[0] = down; return;
        case SDLK_RIGHT: arrows_[1] = down; return;
        case SDLK_UP: arrows_[2] = down; return;
        case SDLK_DOWN: arrows_[3] = down; return;
        default: break;
    }
    if (!down) return;
    InputField* field = focused_.get();
    // Repeats are shut out so that holding Escape to leave a field does not go on to report the
    // back key.
    if (key == SDLK_ESCAPE && !event.key.repeat) {
        // The back key leaves the field being edited first, as a phone's does its keyboard.
        if (field) EndEdit();
        else back_ = true;
        return;
    }
    if (!field) return;
    // Repeats are let through here, so a held Backspace keeps deleting.
    if (key == SDLK_BACKSPACE) {
        std::string text = field->text;
        EraseLastCharacter(text);
        field->SetText(text);
    } else if (key == SDLK_RETURN || key == SDLK_KP_ENTER) {
        EndEdit();
    }
}

void WindowInput::OnText(const char* utf8) {
    InputField* field = focused_.get();
    if (!field || !field->interactable || !field->isActiveAndEnabled()) return;
    field->SetText(field->text + utf8);
}

// Yaw and pitch of the head, handed over as the gyroscope attitude A that a gyroscope camera
// turns into Qx(90) * A * Qz(180): so that product is Qy(yaw) * Qx(pitch).
void WindowInput::TurnHead(float yawDegrees, float pitchDegrees) {
    yaw_ = std::fmod(yaw_ + yawDegrees, 360.f);
    // Held within 85 degrees so the head can't tip over straight up or down; yaw wraps instead.
    pitch_ = std::clamp(pitch_ + pitchDegrees, -kMaxPitch, kMaxPitch);
    const Quaternion head = Quaternion::Euler(pitch_, yaw_, 0);
    // The outer factors undo the camera's: Qx(90) * Qx(-90) and Qz(-180) * Qz(180) cancel, which
    // leaves `head`.
    input_.SetGyroAttitude(Quaternion::Euler(-90, 0, 0) * head * Quaternion::Euler(0, 0, -180));
}

void WindowInput::BeginFrame(double dt) {
    if (input_.gyro().enabled) {
        const float turn = static_cast<float>(dt) * kArrowDegreesPerSecond;
        // Opposite arrows held together cancel out. At 90 degrees a second, a frame of 1/60 s
        // turns the head 1.5 degrees.
        const float yaw = static_cast<float>(arrows_[1] - arrows_[0]) * turn;
        const float pitch = static_cast<float>(arrows_[3] - arrows_[2]) * turn;
        if (yaw != 0 || pitch != 0) TurnHead(yaw, pitch);
    }
    // The count is compared before it is raised, so the values 0 to 6 pass and the eighth frame
    // after the last notch lifts the fingers. This comes before TakeFrame so that the same frame
    // already gets the release.
    if (gesture_ == Gesture::WheelPinch && wheelRest_++ > kWheelRestFrames) {
        touches_.ReleaseAll();
        gesture_ = Gesture::None;
    }
    touches_.TakeFrame(frameTouches_);
    input_.SetTouches(frameTouches_);
    // Cleared here, so backPressed has to be read after the events are handled and before this
    // call.
    back_ = false;
}

}  // namespace lp::render
