/*
 * Feeds hand-made SDL events to WindowInput and checks what a running scene gets from them:
 * touches, keys, text, focus, the back and quit requests and the gyroscope's attitude. Send()
 * hands events over at once, and Frame() then calls BeginFrame() before it steps the runtime,
 * which is when touches become visible. Focus, typed text and the screen size already change
 * during Send(). Window points count y from the top and the engine counts it from the bottom, so y
 * 80 in a window 480 high becomes 400.
 */
#include "platform/render/window_input.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/engine/runtime.h"
#include "platform/engine/ui/input_field.h"
#include "support/temp_content.h"

namespace lp::render {
namespace {

// A 640x480 screen: a button at the lower left (0..200, 0..100 from the bottom), a text field
// at the top left (0..300, 440..480); each sets a flag object active when it reports.
constexpr const char* kScene = R"({ "name": "Ui", "objects": [
    { "name": "Canvas", "components": [ { "type": "Canvas" } ], "children": [
        { "name": "Go", "components": [
            { "type": "RectTransform", "size": [200, 100], "anchor": [0, 0], "pivot": [0, 0] }, { "type": "Image" },
            { "type": "Button", "onClick": [ { "target": "Clicked", "component": "GameObject", "operation": "SetActive", "arg": true } ] } ] },
        { "name": "Name", "components": [
            { "type": "RectTransform", "size": [300, 40], "anchor": [0, 1], "pivot": [0, 1] },
            { "type": "InputField", "onEndEdit": [ { "target": "Edited", "component": "GameObject", "operation": "SetActive", "arg": true } ] } ] } ] },
    { "name": "Clicked", "active": false },
    { "name": "Edited", "active": false } ] })";

// The coordinates are window points from the top left. Fields not set here are zero, because the
// event is value-initialised.
SDL_Event MouseButton(bool down, int x, int y, uint8_t button = SDL_BUTTON_LEFT) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    return e;
}

// Position and relative movement are passed separately and nothing ties them together, so a test
// that depends on both must keep them consistent.
SDL_Event Motion(int x, int y, int dx, int dy, bool leftHeld) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.xrel = dx;
    e.motion.yrel = dy;
    // For a motion event the state is a mask of the buttons held during the move, unlike the
    // pressed or released state of a button event.
    e.motion.state = leftHeld ? SDL_BUTTON_LMASK : 0;
    return e;
}

// Only the key code is filled in. The modifiers stay zero, so a held Ctrl has to be sent as a key
// event of its own.
SDL_Event Key(SDL_Keycode key, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = key;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    return e;
}

SDL_Event Text(const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    // At most one byte less than the buffer is copied. The last byte is still zero from the
    // initialisation, so the text is terminated even when it is cut.
    std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
    return e;
}

SDL_Event Wheel(float notches) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    // The whole-number field drops any fraction and the precise one keeps it: half a notch gives y
    // 0 and preciseY 0.5.
    e.wheel.y = static_cast<Sint32>(notches);
    e.wheel.preciseY = notches;
    return e;
}

SDL_Event Resized(int w, int h) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    // SDL sends this event for every change of size, whether the user or the program made it.
    e.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    e.window.data1 = w;
    e.window.data2 = h;
    return e;
}

class WindowInputTest : public ::testing::Test {
protected:
    WindowInputTest() : runtime(RuntimeOptions{content.root(), content.data()}) {
        // Set before the scene is loaded, since the window points in the tests assume a height of
        // 480.
        runtime.screen().width = 640;
        runtime.screen().height = 480;
        content.Scene("Ui", kScene);
        runtime.scenes().LoadSceneNow("Ui");
    }

    // No frame runs between the events, as when several arrive during one frame of the app.
    void Send(std::initializer_list<SDL_Event> events) {
        for (const SDL_Event& e : events) window.Handle(e);
    }
    // What the app sees in the next frame.
    std::vector<Touch> Frame(double dt = 1.0 / 30) {
        // BeginFrame() has to come first, because it turns the events received so far into the
        // input that this step reads. The touches are copied out afterwards, so a test can keep
        // them while later frames run.
        window.BeginFrame(dt);
        runtime.Step(dt);
        std::vector<Touch> touches;
        for (int i = 0; i < runtime.input().touchCount(); ++i) touches.push_back(runtime.input().GetTouch(i));
        return touches;
    }
    // Looks at root objects only. It returns false both for an inactive object and for a missing
    // one. The two flag objects start inactive, so true means that the report arrived.
    bool Active(const char* name) {
        bool active = false;
        runtime.ForEachRoot([&](GameObject* root) { active |= root->name == name && root->activeSelf(); });
        return active;
    }
    // Looked up afresh on each call, because a test that reloads the scene gets a new field. The
    // scene must be loaded, as the result is dereferenced at once.
    InputField& Field() { return *runtime.FindObjectOfType<InputField>(); }
    // Returns -1 unless there are exactly two touches. No distance is negative, so a missing
    // finger fails the comparison.
    static float Spread(const std::vector<Touch>& touches) {
        return touches.size() == 2 ? Vector2::Distance(touches[0].position, touches[1].position) : -1;
    }

    // The order of these members matters: the runtime is built from the content's folders, and the
    // window from the runtime's input and screen. They are destroyed in reverse.
    test::TempContent content;
    Runtime runtime;
    WindowInput window{runtime.input(), runtime.screen()};
};

TEST_F(WindowInputTest, AClickIsATouchThatBeginsAndEndsWhereTheMouseWasFromTheBottomLeft) {
    // Down and up before the frame: the frame still sees it begin, the next one sees it end.
    Send({MouseButton(true, 100, 80), MouseButton(false, 100, 80)});
    auto touches = Frame();
    ASSERT_EQ(touches.size(), 1u);
    EXPECT_EQ(touches[0].phase, TouchPhase::Began);
    EXPECT_EQ(touches[0].position, (Vector2{100, 400}));
    EXPECT_TRUE(runtime.input().GetMouseButtonDown(0));
    EXPECT_EQ(runtime.input().mousePosition(), (Vector3{100, 400, 0}));
    touches = Frame();
    ASSERT_EQ(touches.size(), 1u);
    EXPECT_EQ(touches[0].phase, TouchPhase::Ended);
    EXPECT_EQ(touches[0].position, (Vector2{100, 400}));
    EXPECT_TRUE(Frame().empty());
}

TEST_F(WindowInputTest, ADragMovesTheTouchByWhatTheMouseMovedSinceTheLastFrame) {
    Send({MouseButton(true, 300, 200)});
    ASSERT_EQ(Frame()[0].phase, TouchPhase::Began);
    // The button is still down but nothing moved, so the touch stays and is reported as
    // stationary.
    EXPECT_EQ(Frame()[0].phase, TouchPhase::Stationary);
    Send({Motion(310, 200, 10, 0, true), Motion(320, 190, 10, -10, true)});
    auto touches = Frame();
    ASSERT_EQ(touches.size(), 1u);
    EXPECT_EQ(touches[0].phase, TouchPhase::Moved);
    EXPECT_EQ(touches[0].position, (Vector2{320, 290}));
    // The two motions add up: 10 + 10 to the right, and 0 + 10 upwards, since a negative window y
    // means up. The position is the last one, at 480 - 190 = 290.
    EXPECT_EQ(touches[0].deltaPosition, (Vector2{20, 10}));
    // No motion event precedes this release. The last 10 pixels come from the release's own
    // position, 330 against 320.
    Send({MouseButton(false, 330, 190)});
    touches = Frame();
    EXPECT_EQ(touches[0].phase, TouchPhase::Ended);
    EXPECT_EQ(touches[0].deltaPosition, (Vector2{10, 0}));
}

TEST_F(WindowInputTest, AClickOnAButtonPressesIt) {
    // The button covers window points x 0..200, y 380..480.
    const struct {
        const char* what;
        int pressX, pressY, releaseX, releaseY;
        bool clicks;
    } cases[] = {
        {"press and release on it", 50, 450, 60, 440, true},
        {"released off it", 50, 450, 400, 450, false},
        {"pressed off it, released on it", 400, 450, 50, 450, false},
        {"beside it", 250, 450, 250, 450, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Loading again gives an inactive Clicked object, so a case can't pass on the click of the
        // one before.
        runtime.scenes().LoadSceneNow("Ui");
        Send({MouseButton(true, c.pressX, c.pressY), Motion(c.releaseX, c.releaseY, 0, 0, true),
              MouseButton(false, c.releaseX, c.releaseY)});
        // Two frames are needed: the first sees the press begin and the second sees it end, even
        // though all three events came before either.
        Frame();
        Frame();
        EXPECT_EQ(Active("Clicked"), c.clicks);
    }
}

TEST_F(WindowInputTest, TypingGoesToTheFieldClickedAndEnterEndsTheEdit) {
    Send({Text("lost")});  // nothing has the focus yet
    Send({MouseButton(true, 20, 20), MouseButton(false, 20, 20)});
    // The press gives the field the focus during Send(), before any frame has run.
    ASSERT_EQ(window.focusedField(), &Field());
    // The first Backspace takes the exclamation mark, and its key-up takes nothing. The second
    // one, sent below, must take the whole accented letter, which is two bytes in UTF-8, and leave
    // just the h.
    Send({Text("h"), Text("é"), Text("!"), Key(SDLK_BACKSPACE, true), Key(SDLK_BACKSPACE, false)});
    Send({Key(SDLK_BACKSPACE, true)});
    EXPECT_EQ(Field().text, "h");
    EXPECT_FALSE(Active("Edited"));
    Send({Text("i"), Key(SDLK_RETURN, true)});
    EXPECT_EQ(Field().text, "hi");
    EXPECT_TRUE(Active("Edited"));
    EXPECT_EQ(window.focusedField(), nullptr);
    Send({Text("more")});
    EXPECT_EQ(Field().text, "hi");
}

TEST_F(WindowInputTest, AClickElsewhereOrEscapeEndsTheEditBeforeEscapeMeansBack) {
    const struct {
        const char* what;
        std::vector<SDL_Event> leave;
    } cases[] = {
        {"a click beside the field", {MouseButton(true, 500, 20), MouseButton(false, 500, 20)}},
        {"Escape", {Key(SDLK_ESCAPE, true), Key(SDLK_ESCAPE, false)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        runtime.scenes().LoadSceneNow("Ui");
        Send({MouseButton(true, 20, 20), MouseButton(false, 20, 20)});
        ASSERT_EQ(window.focusedField(), &Field());
        for (const SDL_Event& e : c.leave) window.Handle(e);
        EXPECT_EQ(window.focusedField(), nullptr);
        EXPECT_TRUE(Active("Edited"));
        // The Escape that ended the edit is used up by it and must not also count as going back.
        EXPECT_FALSE(window.backPressed());
        // Two frames let the clicks' touches begin and end, so that none is left over for the next
        // case.
        Frame();
        Frame();
    }
    Send({Key(SDLK_ESCAPE, true)});
    // With no field in focus the same key means back. The request stands until a frame has run and
    // is gone after it, while the key itself shows as pressed in that frame.
    EXPECT_TRUE(window.backPressed());
    Frame();
    EXPECT_TRUE(runtime.input().GetKeyDown("Escape"));
    EXPECT_FALSE(window.backPressed());
}

TEST_F(WindowInputTest, CtrlDragPinchesTwoFingersAboutThePressPoint) {
    Send({Key(SDLK_LCTRL, true), MouseButton(true, 320, 240)});
    auto touches = Frame();
    ASSERT_EQ(touches.size(), 2u);
    EXPECT_EQ(touches[0].phase, TouchPhase::Began);
    EXPECT_EQ(touches[1].phase, TouchPhase::Began);
    EXPECT_FLOAT_EQ(Spread(touches), WindowInput::kPinchStartPixels);
    // The midpoint is the press point. Its y of 240 is half the height, so it is the same counted
    // from the top or the bottom.
    EXPECT_EQ((touches[0].position + touches[1].position) / 2, (Vector2{320, 240}));
    Send({Motion(350, 240, 30, 0, true)});
    touches = Frame();
    EXPECT_EQ(touches[0].phase, TouchPhase::Moved);
    // One finger follows the mouse and the other mirrors it about the press point, so 30 pixels of
    // movement widen the gap by 60.
    EXPECT_FLOAT_EQ(Spread(touches), WindowInput::kPinchStartPixels + 60);
    Send({Motion(300, 240, -50, 0, true)});
    // The mouse is now 20 pixels left of the press point, 30 - 50, so the gap is 40 below its
    // starting width.
    EXPECT_FLOAT_EQ(Spread(Frame()), WindowInput::kPinchStartPixels - 40);
    Send({MouseButton(false, 300, 240), Key(SDLK_LCTRL, false)});
    touches = Frame();
    ASSERT_EQ(touches.size(), 2u);
    EXPECT_EQ(touches[0].phase, TouchPhase::Ended);
    EXPECT_EQ(touches[1].phase, TouchPhase::Ended);
    EXPECT_FALSE(Active("Clicked"));  // a pinch presses nothing
}

TEST_F(WindowInputTest, TheWheelPinchesAboutTheCursorUntilItRests) {
    Send({Motion(100, 100, 0, 0, false), Wheel(1)});
    auto touches = Frame();
    ASSERT_EQ(touches.size(), 2u);
    EXPECT_EQ(touches[0].phase, TouchPhase::Began);
    EXPECT_FLOAT_EQ(Spread(touches), WindowInput::kPinchStartPixels);
    EXPECT_EQ((touches[0].position + touches[1].position) / 2, (Vector2{100, 380}));
    // The first frame shows the fingers at their starting distance and the notch takes effect one
    // frame later. A pinch thus begins before it moves.
    EXPECT_FLOAT_EQ(Spread(Frame()), WindowInput::kPinchStartPixels + WindowInput::kWheelPinchPixels);
    Send({Wheel(-3)});
    // Notches add up over the whole pinch: 1 - 3 = -2, measured from the starting distance.
    EXPECT_FLOAT_EQ(Spread(Frame()), WindowInput::kPinchStartPixels - 2 * WindowInput::kWheelPinchPixels);
    // Both fingers stay down for this many frames without a notch. They end in the frame after
    // that and are gone in the one following.
    for (int i = 0; i < WindowInput::kWheelRestFrames; ++i) ASSERT_EQ(Frame().size(), 2u);
    touches = Frame();
    ASSERT_EQ(touches.size(), 2u);
    EXPECT_EQ(touches[0].phase, TouchPhase::Ended);
    EXPECT_TRUE(Frame().empty());
}

TEST_F(WindowInputTest, AResizeChangesTheScreenAndWhereClicksLand) {
    Send({Resized(1024, 768)});
    EXPECT_EQ(runtime.screen().width, 1024);
    EXPECT_EQ(runtime.screen().height, 768);
    Send({MouseButton(true, 10, 10)});
    // The flip uses the new height: 768 - 10 = 758.
    EXPECT_EQ(Frame()[0].position, (Vector2{10, 758}));
    // The field moved with the top edge of the screen.
    Send({MouseButton(false, 10, 10)});
    // The field now covers y 728 to 768, which holds 758. At its old place, 440 to 480, the click
    // would have missed it.
    EXPECT_EQ(window.focusedField(), &Field());
}

TEST_F(WindowInputTest, WithTheGyroscopeOnDraggingAndArrowsTurnTheHead) {
    runtime.input().gyro().enabled = true;
    // What a gyroscope camera makes of the attitude: Qx(90) * A * Qz(180).
    auto head = [&] { return Quaternion::Euler(90, 0, 0) * runtime.input().gyro().attitude * Quaternion::Euler(0, 0, 180); };
    // Compares the two turns by the angle between them, in degrees, because a quaternion and its
    // negative stand for the same turn and would differ part by part.
    auto expectHead = [&](float pitch, float yaw) {
        EXPECT_LT(Quaternion::Angle(head(), Quaternion::Euler(pitch, yaw, 0)), 0.05f) << head();
    };
    Frame();
    expectHead(0, 0);
    Send({MouseButton(true, 320, 240), Motion(360, 220, 40, -20, true)});
    Frame();
    // Moving up the window is a negative y and gives a negative pitch; moving right gives a
    // positive yaw. The plain numbers used below, -5 and 10, are the same turn at a quarter of a
    // degree per pixel.
    expectHead(-20 * WindowInput::kDegreesPerPixel, 40 * WindowInput::kDegreesPerPixel);
    // No release has been sent yet, so it is the motion event's own button mask that says nothing
    // is held.
    Send({Motion(400, 220, 40, 0, false)});  // moving without the button looks nowhere
    Frame();
    expectHead(-5, 10);
    Send({MouseButton(false, 400, 220), Key(SDLK_RIGHT, true)});
    // Arrow keys turn by time and not by events: one key-down followed by a frame of half a second
    // turns for that half second.
    Frame(0.5);
    expectHead(-5, 10 + 0.5f * WindowInput::kArrowDegreesPerSecond);
    Send({Key(SDLK_RIGHT, false), Key(SDLK_DOWN, true)});
    Frame(0.25);
    // The yaw of 55 is the 10 from dragging plus 45 from the right arrow, which is half a second
    // at 90 degrees a second. A quarter of a second down then adds 22.5 to the pitch of -5.
    expectHead(-5 + 0.25f * WindowInput::kArrowDegreesPerSecond, 55);
}

TEST_F(WindowInputTest, ClosingTheWindowAsksToQuit) {
    EXPECT_FALSE(window.quitRequested());
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    Send({quit});
    EXPECT_TRUE(window.quitRequested());
}

}  // namespace
}  // namespace lp::render
