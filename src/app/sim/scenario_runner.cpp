/*
 * Plays a parsed scenario in a live runtime and turns the outcome into an exit code. Run prepares
 * the surroundings, loads the start scene and then takes the steps in order. Steps that advance
 * time go through Frame, which hands the held touches to the input before stepping the runtime by
 * the scenario's dt. Failed expectations are counted and the run goes on, while BadScenario ends
 * it with exit code 2. Held touches, the log cursor and the tracker's state carry over from step
 * to step, so the order of steps matters.
 */
#include "app/sim/scenario_runner.h"

#include <algorithm>
#include <cmath>
#include <ostream>

#include "app/sim/scenario_backend.h"
#include "app/sim/scenario_camera.h"
#include "app/vr/gaze_raycast.h"
#include "app/vr/gyro_controller.h"
#include "platform/ar/tracker.h"
#include "platform/ar/image_target_behaviour.h"
#include "platform/ar/scripted_tracker.h"
#include "platform/engine/registry.h"
#include "platform/engine/render/camera.h"
#include "platform/engine/runtime.h"
#include "platform/device/gallery_saver.h"
#include "platform/render/gl_window.h"
#include "platform/render/scene_renderer.h"
#include "platform/engine/services/log.h"
#include "platform/engine/services/temp_folder.h"
#include "platform/engine/ui/button.h"
#include "platform/engine/ui/input_field.h"
#include "platform/routine/routine_scheduler.h"
#include "platform/timeline/director_registry.h"
#include "platform/tween/tweens.h"

namespace lp::sim {

namespace {

// Compares field values with room for float rounding. The tolerance is 0.0001 up to an expected
// size of 1 and grows with it beyond that: an expected 1000 accepts 999.9 to 1000.1. Arrays and
// objects must have the same size and are compared element by element, so the tolerance also holds
// for numbers deep inside; everything else must be equal.
bool JsonNear(const Json& actual, const Json& expected) {
    if (actual.is_number() && expected.is_number()) {
        const double a = actual.get<double>(), e = expected.get<double>();
        return std::abs(a - e) <= 1e-4 * std::max(1.0, std::abs(e));
    }
    if (actual.is_array() && expected.is_array()) {
        if (actual.size() != expected.size()) return false;
        for (size_t i = 0; i < actual.size(); ++i)
            if (!JsonNear(actual[i], expected[i])) return false;
        return true;
    }
    if (actual.is_object() && expected.is_object()) {
        if (actual.size() != expected.size()) return false;
        for (auto it = expected.begin(); it != expected.end(); ++it)
            if (!actual.contains(it.key()) || !JsonNear(actual[it.key()], it.value())) return false;
        return true;
    }
    return actual == expected;
}

// A scenario that names something the content does not have: exit 2, like a malformed file.
struct BadScenario : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Good for one run: the counters, the log cursor and the temporary data folder belong to the
// object and are not reset by Run.
class Runner {
public:
    Runner(const Scenario& scenario, std::ostream& out, const SimOptions& options)
        : s_(scenario),
          out_(out),
          backend_(options.backend.empty() ? ScenarioBackend::Embedded(data_.path()) : ScenarioBackend::Server(data_.path(), options.backend)) {}

    // Exit code 0 means that no expectation failed, 1 that at least one did, and 2 that the
    // scenario could not be set up or played to its end. The exits with 2 come before the result
    // line is printed, so a trace without that line was cut short.
    RunSummary Run() {
        if (!std::filesystem::is_directory(s_.content)) {
            out_ << s_.file << ": at /content: no content folder at " << s_.content.string() << "\n";
            summary_.exitCode = 2;
            return summary_;
        }
        Runtime runtime(RuntimeOptions{s_.content, data_.path(), s_.seed, false, true});
        // The helpers below reach the runtime through this pointer, so it has to be set before the
        // first of them is called, which is HoldPhoneUpright.
        runtime_ = &runtime;
        runtime.screen().width = s_.screenWidth;
        runtime.screen().height = s_.screenHeight;
        runtime.screen().dpi = s_.screenDpi;
        HoldPhoneUpright();
        // Photos go into the run's own folder, never the user's pictures.
        device::GallerySaver::Get().SetPicturesFolder(data_.path() / "Pictures");
        // Webcams are switched off only when the scenario brings its own devices, so that it sees
        // just those. This and the permission answers are settled before the start scene loads, as
        // its objects may ask for them at once.
        if (s_.deviceCameras) {
            ar::DeviceCameras::Get().UseWebcams(false);
            for (const ar::VirtualDeviceSettings& device : *s_.deviceCameras) ar::DeviceCameras::Get().AddVirtualDevice(device);
        }
        for (const auto& [name, state] : s_.permissions) ar::RuntimePermissions::Get().SetAnswer(name, state);
        // The window is declared before the renderer so that it is destroyed after it. Both live
        // until Run returns.
        std::unique_ptr<render::GlWindow> window;
        std::unique_ptr<render::SceneRenderer> renderer;
        if (s_.render) {
            try {
                render::WindowOptions options;
                options.headless = true;
                options.width = runtime.screen().width;
                options.height = runtime.screen().height;
                window = render::GlWindow::Open(options);
                renderer = std::make_unique<render::SceneRenderer>();
            } catch (const std::exception& e) {
                out_ << s_.file << ": at /render: " << e.what() << "\n";
                summary_.exitCode = 2;
                return summary_;
            }
        }
        if (s_.camera) {
            try {
                // With a filmed camera tracker_ stays null, and that is how later steps know that
                // the tracker cannot be scripted.
                ar::Tracker::Get().SetBackend(MakeScenarioTracker(*s_.camera, s_.content, s_.dt, s_.file));
            } catch (const LoadError& e) {
                out_ << e.what() << "\n";
                summary_.exitCode = 2;
                return summary_;
            }
        } else {
            tracker_ = &ar::ScriptedTracker::Install();
        }
        // Subscribed ahead of the backend and the start scene, so that what they log while
        // starting up is printed too.
        runtime.log().Subscribe([this](const LogLine& line) {
            out_ << "  f" << line.frame << " " << LogLevelName(line.level) << ": " << line.text << "\n";
        });
        // Web pages are never opened from a scenario: the address is logged instead.
        runtime.application().SetUrlLauncher([](const std::string& url) {
            LogInfo("sim: would open " + url);
            return true;
        });
        // Registered before the start scene is loaded, so that the handler is in place for the
        // first scene as well as for later ones.
        runtime.scenes().sceneLoaded.Subscribe([this](const std::string& name) {
            out_ << "  f" << runtime_->frame() << " scene \"" << name << "\" loaded\n";
            HoldPhoneUpright();
        });
        out_ << "scenario " << s_.file << ": content " << s_.content.string() << ", scene \"" << s_.scene
             << "\", dt " << s_.dt << ", seed " << s_.seed << "\n";
        // The backend is installed and seeded before the start scene loads, so that scripts which
        // use it as they start find the users and documents there.
        backend_->Install();
        if (s_.backend) {
            try {
                backend_->Seed(*s_.backend);
            } catch (const std::exception& e) {
                out_ << s_.file << ": at /backend: " << e.what() << "\n";
                summary_.exitCode = 2;
                return summary_;
            }
        }
        // Comes before the scene load so that routines, tweens and directors begun by the start
        // scene are shown.
        ShowTraces();
        try {
            runtime.scenes().LoadSceneNow(s_.scene);
        } catch (const std::exception& e) {
            out_ << e.what() << "\n";
            summary_.exitCode = 2;
            return summary_;
        }
        try {
            // A failed expectation does not stop this loop; only an exception does.
            for (size_t i = 0; i < s_.steps.size(); ++i) RunStep(i, s_.steps[i]);
        } catch (const BadScenario& e) {
            out_ << s_.file << ": " << stepLabel_ << ": " << e.what() << "\n";
            summary_.exitCode = 2;
            return summary_;
        }
        out_ << "result: " << summary_.passed << " passed, " << summary_.failed << " failed";
        if (summary_.unsupported) out_ << ", " << summary_.unsupported << " not yet supported";
        out_ << "\n";
        // Steps counted as unsupported are reported but do not change the exit code.
        summary_.exitCode = summary_.failed ? 1 : 0;
        return summary_;
    }

private:
    void RunStep(size_t index, const Step& step) {
        const Json& v = step.value;
        out_ << "step " << index + 1 << " (f" << runtime_->frame() << ") " << StepName(step.kind);
        // An expectation's value is left out here because its checks print their own lines.
        if (step.kind != StepKind::Expect) out_ << " " << v.dump();
        out_ << "\n";
        // Set before the step is carried out, since Fail and the BadScenario handler both use it
        // to say where they are. The fifth step reads "step 5 (/steps/4)": the number counts from
        // 1, the JSON path from 0.
        stepLabel_ = "step " + std::to_string(index + 1) + " (" + step.jsonPath + ")";
        switch (step.kind) {
            case StepKind::Frames:
                for (int64_t n = v.get<int64_t>(); n > 0; --n) Frame();
                break;
            case StepKind::Seconds:
                for (int n = FramesIn(v.get<double>()); n > 0; --n) Frame();
                break;
            case StepKind::Call: Call(v); break;
            case StepKind::Click: Click(v.get<std::string>()); break;
            case StepKind::Type: Type(v["field"].get<std::string>(), v["text"].get<std::string>()); break;
            case StepKind::Touches: SetTouches(v); break;
            case StepKind::Pinch: Pinch(v); break;
            case StepKind::Pause: runtime_->SetPaused(v.get<bool>()); break;
            case StepKind::Focus: runtime_->SetFocused(v.get<bool>()); break;
            case StepKind::Expect: Expect(v); break;
            case StepKind::Track: Track(v); break;
            case StepKind::Look: Look(v.get<std::string>()); break;
            case StepKind::NoTrackingState:
                // Checked first, as tracker_ is null when a camera is filmed. The tracker is told
                // the number of frames, and the same number is then played, so the step takes up
                // the whole stretch itself.
                RequireScriptedTracker();
                tracker_->NoTrackingState(v.get<int>());
                for (int64_t n = v.get<int64_t>(); n > 0; --n) Frame();
                break;
            case StepKind::Backend: Seed(v); break;
        }
    }

    // The services a scenario asked to see report their starts and ends into the trace.
    void ShowTraces() {
        auto printer = [this](const std::string& line) { out_ << "  f" << runtime_->frame() << " " << line << "\n"; };
        for (const std::string& what : s_.trace) {
            if (what == "routines") RoutineScheduler::Get().trace = printer;
            if (what == "directors") DirectorRegistry::Get().trace = printer;
            if (what == "tweens") Tweens::Get().trace = printer;
        }
    }

    // One scenario frame. Touches are applied first so that the runtime's step sees this frame's
    // fingers and not those of the frame before.
    void Frame() {
        ApplyTouches();
        runtime_->Step(s_.dt);
    }

    void Unsupported(const char* what) {
        ++summary_.unsupported;
        out_ << "  " << what << ": not yet supported, skipped\n";
    }

    void Pass(const std::string& what) {
        ++summary_.passed;
        out_ << "  ok: " << what << "\n";
    }
    void Fail(const std::string& what) {
        ++summary_.failed;
        out_ << "  FAILED " << stepLabel_ << ": " << what << "\n";
    }

    // Any object, active or not, by its path from a scene root.
    GameObject* FindAny(const std::string& path) {
        // Splits at the first slash: "/Canvas/Menu/Play" looks for roots named "Canvas" and asks
        // their transform for "Menu/Play". Without a slash the root itself is meant.
        std::string_view p = path;
        if (p.starts_with('/')) p.remove_prefix(1);
        const size_t cut = p.find('/');
        GameObject* found = nullptr;
        runtime_->ForEachRoot([&](GameObject* root) {
            // Once something is found the remaining roots are passed over. If two roots share a
            // name and the first lacks the rest of the path, the second is still tried.
            if (found || root->name != p.substr(0, cut)) return;
            if (cut == std::string_view::npos) {
                found = root;
            } else if (Transform* t = root->transform()->Find(p.substr(cut + 1))) {
                found = t->gameObject();
            }
        });
        return found;
    }

    // Records the failure itself, so callers just return when they get null. Asking for the type
    // GameObject gives the object, as it is not one of its own components.
    Object* FindTarget(const std::string& path, const TypeInfo& type) {
        GameObject* object = FindAny(path);
        if (!object) {
            Fail("no object at \"" + path + "\"");
            return nullptr;
        }
        if (type.cppType == typeid(GameObject)) return object;
        Component* component = object->GetComponent(type);
        if (!component) Fail("\"" + path + "\" has no " + type.name + " component");
        return component;
    }

    // The page carrying `name`, inactive ones included.
    ar::ImageTargetBehaviour* FindImageTarget(const std::string& name) {
        for (ar::ImageTargetBehaviour* target : runtime_->FindObjectsOfType<ar::ImageTargetBehaviour>(true))
            if (target->targetName == name) return target;
        return nullptr;
    }

    // For steps that make no sense without the object: a missing one ends the run, whereas
    // FindTarget only counts a failure.
    GameObject* RequireObject(const std::string& path) {
        GameObject* object = FindAny(path);
        if (!object) throw BadScenario("no object at \"" + path + "\"");
        return object;
    }

    // The scripted tracker reports the page from the next frame on, seen by a camera that
    // faces the page (or a point on it) from `distance`, tilted about the page's x axis.
    void Track(const Json& v) {
        RequireScriptedTracker();
        // A null name means that no page is in view any more.
        if (v["track"].is_null()) return tracker_->TrackNothing();
        const std::string name = v["track"];
        ar::ImageTargetBehaviour* target = FindImageTarget(name);
        if (!target) throw BadScenario("no image target is named \"" + name + "\"");
        const Json camera = v.value("camera", Json::object());
        Vector3 point = Vector3::zero;
        // The point is converted to the page's own coordinates, because the pose handed to the
        // tracker is relative to the page and not to the world.
        if (camera.contains("lookAt"))
            point = target->transform()->InverseTransformPoint(RequireObject(camera["lookAt"])->transform()->position());
        const float distance = camera.value("distance", 0.5f);
        const Quaternion tilt = Quaternion::AngleAxis(camera.value("tilt", 0.f), Vector3::right);
        const Matrix4x4 headOn = ar::ScriptedTracker::HeadOn(Vector3::zero, distance);
        // Read from right to left: the camera is placed facing the page's origin at `distance`,
        // swung about that origin by the tilt, and then moved over to the point. Because the tilt
        // comes before the move, the camera circles the point and keeps its distance from it. With
        // the defaults it looks straight on from 0.5.
        tracker_->Track(name, Matrix4x4::Translate(point) * Matrix4x4::Rotate(tilt) * headOn);
    }

    void RequireScriptedTracker() const {
        if (!tracker_) throw BadScenario("this scenario films a camera, so the tracker cannot be scripted");
    }

    // Turns the gaze camera towards an object. While a page is tracked the camera's place on
    // the page changes with it, or the tracker would turn the camera back.
    void Look(const std::string& path) {
        const Vector3 aim = RequireObject(path)->transform()->position();
        Transform* camera = GazeCamera();
        if (!camera) throw BadScenario("the scene has no gaze camera to turn");
        const Vector3 forward = aim - camera->position();
        // An object at the camera's own position gives no direction to look in, so the camera is
        // left as it is.
        if (forward.magnitude() < 1e-6f) return;
        Vector3 up = camera->up();
        // Looking almost straight along the camera's up axis leaves no usable up direction. The
        // old forward axis is then at right angles to the view and takes its place.
        if (std::abs(Vector3::Dot(forward.normalized(), up)) > 0.999f) up = camera->forward();
        camera->SetRotation(Quaternion::LookRotation(forward, up));
        // Needs the rotation set on the line above, since the attitude is worked out from the
        // camera's current local rotation.
        TurnGyroscopeTo(*camera);
        if (!tracker_ || tracker_->trackedName().empty()) return;
        // The world-to-page matrix times the camera-to-world matrix gives the camera's pose as
        // seen from the page. It too is taken after the turn.
        if (ar::ImageTargetBehaviour* target = ar::ImageTargetBehaviour::Find(tracker_->trackedName()))
            tracker_->SetCameraInTarget(target->transform()->worldToLocalMatrix() * camera->localToWorldMatrix());
    }

    // The phone looks straight ahead at the start and in each new scene, until a look turns it
    // (a head left looking at a back button would press the next scene's at once).
    void HoldPhoneUpright() {
        // This is the formula of TurnGyroscopeTo with an angle offset of 0 and an unrotated
        // camera, so such a camera looks straight ahead. Keep the two in step when either changes.
        const Quaternion upright = Quaternion::Euler(-90, 0, 0) * Quaternion::Euler(0, 0, -180);
        runtime_->input().gyro().attitude = upright;
        runtime_->input().SetGyroAttitude(upright);
    }

    // A head the gyroscope turns would be turned back on its next frame: the gyroscope is set to
    // the attitude that gives the camera's new rotation (GyroController's mapping, inverted).
    void TurnGyroscopeTo(const Transform& camera) {
        const GyroController* gyro = camera.gameObject()->GetComponent<GyroController>();
        Input& input = runtime_->input();
        // Without an active controller on the camera's own object, or with the gyroscope disabled,
        // nothing would undo the turn and the attitude is left alone.
        if (!gyro || !gyro->isActiveAndEnabled() || !input.gyro().enabled) return;
        const Quaternion attitude = Quaternion::Euler(-90, 0, 0) * Quaternion::Euler(0, gyro->angleOffset, 0) *
                                    camera.localRotation * Quaternion::Euler(0, 0, -180);
        input.gyro().attitude = attitude;  // for this frame
        input.SetGyroAttitude(attitude);   // and the next ones
    }

    // The camera the gaze ray is set to use comes first, and the main camera stands in when there
    // is no gaze component or it names none. Null when the scene has neither.
    Transform* GazeCamera() {
        if (auto* gaze = runtime_->FindObjectOfType<GazeRaycast>())
            if (Transform* camera = gaze->cameraTransform.get()) return camera;
        Camera* main = Camera::main();
        return main ? main->transform() : nullptr;
    }

    void Call(const Json& v) {
        // The component has to be known to the registry by now: the result is used directly,
        // relying on the parser's checks. The same holds for the operation below.
        const TypeInfo& type = *Registry::Get().Find(v["component"].get<std::string>());
        Object* target = FindTarget(v["object"], type);
        if (!target) return;
        const Json arg = v.contains("arg") ? v["arg"] : Json(nullptr);
        // The kind of JSON value helps to pick the operation, so the argument has to be known
        // first. A call without "arg" counts as null.
        const OperationInfo* op = type.ResolveOperation(v["operation"].get<std::string>(), KindOfJson(arg));
        ReadContext ctx(s_.file, &runtime_->assets());
        // Lets an argument name a scene object by path, by the same rules as the step's own
        // "object", inactive objects included.
        ctx.SetObjectFinder([this](std::string_view path) { return FindAny(std::string(path)); });
        Arg value;
        try {
            ReadArg(value, arg, *op, ctx);
            // The fixups run before the operation is invoked, so that it receives a finished
            // argument. A problem in either part counts as a failure and the operation is not
            // called.
            ctx.RunFixups();
        } catch (const LoadError& e) {
            Fail(e.problem());
            return;
        }
        op->invoke(*target, value);
    }

    void Click(const std::string& path) {
        GameObject* object = FindAny(path);
        Button* button = object ? object->GetComponent<Button>() : nullptr;
        if (!button) return Fail(object ? "\"" + path + "\" has no Button" : "no object at \"" + path + "\"");
        // The button itself decides whether it can be pressed; a refusal is a failed step, not a
        // bad scenario.
        if (!button->Press()) Fail("the button \"" + path + "\" is not active or not interactable");
    }

    void Type(const std::string& path, const std::string& text) {
        GameObject* object = FindAny(path);
        InputField* field = object ? object->GetComponent<InputField>() : nullptr;
        if (!field) return Fail(object ? "\"" + path + "\" has no InputField" : "no object at \"" + path + "\"");
        // Replaces the whole text in one go and does not play a frame, so anything that reacts in
        // its update needs a frames step afterwards.
        field->SetText(text);
    }

    // Touches hold until the next touches step; [] lifts every finger.
    void SetTouches(const Json& v) {
        heldTouches_.clear();
        for (const auto& t : v) {
            Touch touch;
            // Fingers are numbered by their place in the list, 0 for the first. ApplyTouches
            // relies on this to tell which fingers are new and which were lifted.
            touch.fingerId = static_cast<int>(heldTouches_.size());
            touch.position = {t[0].get<float>(), t[1].get<float>()};
            // Two numbers are a resting finger; the optional third and fourth are its movement per
            // frame, repeated for as long as the touch is held.
            if (t.size() == 4) touch.deltaPosition = {t[2].get<float>(), t[3].get<float>()};
            heldTouches_.push_back(touch);
        }
        touchesFresh_ = true;
    }

    // The whole frames that cover `seconds`. A dt written to a few digits (0.0333333) is a hair
    // short of the frame it means; a thousandth of a frame of slack keeps long runs from
    // gaining a frame per step.
    int FramesIn(double seconds) const {
        // For 1 second at a dt of 0.0333333 the division gives 30.00003; less the slack it rounds
        // up to 30 frames, where it would otherwise be 31. Never negative.
        return std::max(0, static_cast<int>(std::ceil(seconds / s_.dt - 1e-3)));
    }

    // Two fingers either side of `at` on a horizontal line, `from` pixels apart: down for a
    // frame, their distance then changing by `by` evenly over `seconds`, then lifted.
    void Pinch(const Json& v) {
        const Vector2 at = v.contains("at") ? Vector2{v["at"][0].get<float>(), v["at"][1].get<float>()}
                                            : Vector2{runtime_->screen().width / 2.f, runtime_->screen().height / 2.f};
        const float from = v["from"].get<float>(), by = v["by"].get<float>();
        // At least one frame, which also keeps the division below from dividing by zero.
        const int frames = std::max(1, FramesIn(v["seconds"].get<double>()));
        // Each finger covers half of the change. With `from` 100, `by` 60 and 30 frames the step
        // is 1: both fingers move 1 pixel outwards per frame, and after 30 frames they are 160
        // apart. A negative `by` brings them together.
        const float step = by / (2.f * static_cast<float>(frames));
        SetTouches(Json::array({Json::array({at.x - from / 2, at.y}), Json::array({at.x + from / 2, at.y})}));
        // Played with no movement set yet, so that the fingers are first seen at their starting
        // places. The whole pinch takes two frames more than the movement, this one and the one
        // that lifts.
        Frame();
        heldTouches_[0].deltaPosition = {-step, 0.f};
        heldTouches_[1].deltaPosition = {step, 0.f};
        for (int i = 0; i < frames; ++i) Frame();
        // An empty list replaces the held fingers, and the frame after it reports them as ended.
        // Touches held from an earlier step do not come back.
        SetTouches(Json::array());
        Frame();
    }

    // Turns the held touches into what the input sees this frame and works out each finger's phase
    // from the frame before. A finger put down at x 100 with a movement of 2 is reported as Began
    // at 100, then as Moved at 102, 104 and so on.
    void ApplyTouches() {
        std::vector<Touch> frame;
        for (auto& held : heldTouches_) {
            Touch t = held;
            // Ids are list positions, so an id below the last frame's count was already down.
            // Going from one finger to two, finger 0 carries on and only finger 1 begins.
            const bool wasDown = held.fingerId < static_cast<int>(previousCount_);
            if (touchesFresh_ && !wasDown) {
                t.phase = TouchPhase::Began;
            } else {
                // Written back to the held touch and not just to the copy, so that the movement
                // adds up from frame to frame.
                held.position = held.position + held.deltaPosition;
                t.position = held.position;
                t.phase = (held.deltaPosition.x != 0 || held.deltaPosition.y != 0) ? TouchPhase::Moved : TouchPhase::Stationary;
            }
            frame.push_back(t);
        }
        // Ids beyond the present count are fingers that were down last frame and are gone now:
        // from two fingers to none, ids 0 and 1 end. Each ends where it was last seen, as its held
        // touch no longer exists.
        for (size_t id = heldTouches_.size(); id < previousCount_; ++id) {
            Touch lifted;
            lifted.fingerId = static_cast<int>(id);
            lifted.phase = TouchPhase::Ended;
            lifted.position = lastPositions_.size() > id ? lastPositions_[id] : Vector2{};
            frame.push_back(lifted);
        }
        // Remembered only after the lifted fingers have read the old positions. The count and the
        // flag are updated last for the same reason.
        lastPositions_.clear();
        for (const auto& t : heldTouches_) lastPositions_.push_back(t.position);
        previousCount_ = heldTouches_.size();
        touchesFresh_ = false;
        runtime_->input().SetTouches(frame);
    }

    // The parts of one expectation are checked independently, so several can fail in a single
    // step. "log" comes before "noLog" on purpose of order: a match moves the cursor, and "noLog"
    // then looks only at the lines after it.
    void Expect(const Json& v) {
        if (v.contains("log")) ExpectLog(v["log"].get<std::string>(), true);
        if (v.contains("noLog")) ExpectLog(v["noLog"].get<std::string>(), false);
        if (v.contains("scene")) {
            const std::string want = v["scene"], have = runtime_->scenes().activeSceneName();
            if (want == have) Pass("scene is \"" + want + "\"");
            else Fail("scene: expected \"" + want + "\", actual \"" + have + "\"");
        }
        if (v.contains("active"))
            for (auto it = v["active"].begin(); it != v["active"].end(); ++it) {
                GameObject* object = FindAny(it.key());
                const bool want = it.value().get<bool>();
                // A missing object fails even when "active": false is wanted; "exists" is the
                // check for absence.
                if (!object) Fail("active " + it.key() + ": no such object");
                else if (object->activeInHierarchy() == want) Pass("active " + it.key() + " is " + (want ? "true" : "false"));
                else Fail("active " + it.key() + ": expected " + (want ? "true" : "false") + ", actual " + (want ? "false" : "true"));
            }
        if (v.contains("exists"))
            for (auto it = v["exists"].begin(); it != v["exists"].end(); ++it) {
                const bool want = it.value().get<bool>(), have = FindAny(it.key()) != nullptr;
                if (want == have) Pass("exists " + it.key() + " is " + (want ? "true" : "false"));
                else Fail("exists " + it.key() + ": expected " + (want ? "true" : "false") + ", actual " + (have ? "true" : "false"));
            }
        if (v.contains("field")) ExpectField(v["field"]);
        if (v.contains("document")) ExpectDocument(v["document"]);
    }

    // Called for a backend step during the run. A bad block ends the run here too, but is reported
    // under the step's label and not under "/backend".
    void Seed(const Json& block) {
        try {
            backend_->Seed(block);
        } catch (const std::invalid_argument& e) {
            throw BadScenario(e.what());
        }
    }

    void ExpectDocument(const Json& e) {
        std::string detail;
        bool holds = false;
        try {
            holds = backend_->Holds(e, detail);
        } catch (const std::invalid_argument& bad) {
            // A badly written expectation ends the run with exit code 2, while a document that is
            // not there is only a failed check.
            throw BadScenario(bad.what());
        }
        const std::string label = "document " + e.dump();
        if (holds) Pass(label + " (" + detail + ")");
        else Fail(label + ": " + detail);
    }

    // Log expectations are met in order: each match moves the cursor past its line, so one line
    // cannot satisfy two of them. A "noLog" check leaves the cursor where it is and covers
    // everything since the last match.
    void ExpectLog(const std::string& text, bool wanted) {
        const auto& lines = runtime_->log().Lines();
        const uint64_t dropped = runtime_->log().DroppedCount();
        const uint64_t end = dropped + lines.size();
        for (uint64_t i = std::max(logCursor_, dropped); i < end; ++i) {
            if (lines[static_cast<size_t>(i - dropped)].text.find(text) == std::string::npos) continue;
            if (wanted) {
                logCursor_ = i + 1;
                return Pass("log \"" + text + "\"");
            }
            return Fail("noLog \"" + text + "\": logged \"" + lines[static_cast<size_t>(i - dropped)].text + "\"");
        }
        if (wanted) Fail("log \"" + text + "\": no such line since the last matched one");
        else Pass("no log \"" + text + "\"");
    }

    void ExpectField(const Json& f) {
        const TypeInfo& type = *Registry::Get().Find(f["component"].get<std::string>());
        const std::string name = f["name"];
        Object* target = FindTarget(f["object"], type);
        if (!target) return;
        const TypeInfo* actualType = Registry::Get().TypeOf(*target);
        // The object's actual type is searched first, so that a field of a derived component can
        // be checked through its base's name. The named type is the fallback.
        const FieldInfo* field = (actualType ? actualType : &type)->FindField(name);
        if (!field) field = type.FindField(name);
        // Reads the field's current value out as JSON, so that it can be compared with the
        // scenario's value whatever its C++ type.
        const Json actual = field->write(*target);
        const std::string label = f["object"].get<std::string>() + " " + type.name + "." + name;
        if (JsonNear(actual, f["equals"])) Pass(label + " == " + f["equals"].dump());
        else Fail(label + ": expected " + f["equals"].dump() + ", actual " + actual.dump());
    }

    // A reference, so the scenario has to outlive the runner.
    const Scenario& s_;
    std::ostream& out_;
    // Has to stay above backend_: members are initialised in this order, and the backend is given
    // this folder's path. It is also destroyed after the backend.
    TempFolder data_{"lumipage-sim-"};
    std::unique_ptr<ScenarioBackend> backend_;
    Runtime* runtime_ = nullptr;
    // Null while a camera is filmed; check it before use.
    ar::ScriptedTracker* tracker_ = nullptr;
    RunSummary summary_;
    std::string stepLabel_;
    // Position of the first line not yet passed by a matched "log", counted from the start of the
    // log.
    uint64_t logCursor_ = 0;
    std::vector<Touch> heldTouches_;
    std::vector<Vector2> lastPositions_;
    // How many fingers the last frame reported as down, without those it reported as lifted.
    size_t previousCount_ = 0;
    // True from a touches step until the next frame has been built; only then can a finger begin.
    bool touchesFresh_ = false;
};

}  // namespace

RunSummary RunScenario(const Scenario& scenario, std::ostream& out, const SimOptions& options) {
    return Runner(scenario, out, options).Run();
}

// Covers files that cannot be read or parsed as well as load errors that escape the run, giving
// them the same exit code 2 as a bad scenario. Other exceptions pass through to the caller.
RunSummary RunScenarioFile(const std::filesystem::path& file, std::ostream& out, const SimOptions& options) {
    try {
        return RunScenario(ReadScenario(file), out, options);
    } catch (const LoadError& e) {
        out << e.what() << "\n";
        RunSummary bad;
        bad.exitCode = 2;
        return bad;
    }
}

}  // namespace lp::sim
