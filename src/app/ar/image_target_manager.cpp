/*
 * Runs image tracking for an AR scene. Awake numbers the pages, asks for permissions and finds the
 * camera background; Start lists the image targets by name, then starts the tracker, loads its
 * data, starts the camera and reports every listed page lost. From then on Update compares the
 * first tracked target with current_ and calls a page's target only when that changes. Pausing
 * stops the tracker and camera, and destruction also destroys the tracker.
 */
#include "app/ar/image_target_manager.h"

#include <algorithm>
#include <cctype>

#include "app/ar/experience_control.h"
#include "platform/ar/runtime_permissions.h"
#include "platform/ar/tracker.h"
#include "platform/engine/registry.h"
#include "platform/engine/runtime.h"

namespace lp {

namespace {
// An empty string counts as blank too, since all_of is true for an empty range. The unsigned char
// parameter matters: isspace is undefined for negative values, which a plain char can hold for
// non-ASCII bytes.
bool IsBlank(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c); });
}
}  // namespace

void ImageTargetManager::Awake() {
    // The number is the slot in the list, and an empty slot still uses one up: with slot 1 empty,
    // the page in slot 2 keeps number 2.
    for (size_t i = 0; i < experiences.size(); ++i)
        if (ExperienceControl* control = experiences[i].get()) control->experienceNumber = static_cast<int>(i);

    const auto results = ar::RuntimePermissions::Get().Request(
        {"android.permission.WRITE_EXTERNAL_STORAGE", "android.permission.CAMERA"});
    // The outcome is only logged; Start goes on to the tracker and camera whether or not the
    // permissions were granted.
    const bool all = std::all_of(results.begin(), results.end(), [](auto r) { return r == ar::PermissionResult::Granted; });
    LogInfo(all ? "We have all the permissions!" : "Some permission(s) are not granted...");

    background_ = Runtime::Current().FindObjectOfType<ar::CameraBackgroundBehaviour>();
    if (!background_) LogError("Can't find CameraBackgroundBehaviour.");
}

void ImageTargetManager::Start() {
    Runtime& runtime = Runtime::Current();
    runtime.screen().vSyncCount = 0;
    runtime.screen().targetFrameRate = 60;
    runtime.application().SetTargetFrameRate(60);

    // The list has to be complete before AddTrackerData and ReportLost, because both walk it.
    trackables_.clear();
    for (ar::ImageTargetBehaviour* behaviour : runtime.FindObjectsOfType<ar::ImageTargetBehaviour>()) AddTrackable(behaviour);

    ar::Tracker::Get().StartTracker(ar::TrackerType::Image);
    AddTrackerData();
    StartCamera();
    ReportLost();
}

void ImageTargetManager::AddTrackable(ar::ImageTargetBehaviour* behaviour) {
    const std::string& name = behaviour->targetName;
    if (IsBlank(name)) return;
    // The first target registered under a name keeps it. A second entry could never be reached, as
    // Lookup returns the first match.
    if (ar::ImageTargetBehaviour* first = Lookup(name)) {
        LogWarning("Two image targets are named \"" + name + "\": keeping " + first->gameObject()->Path() + ", ignoring " +
                   behaviour->gameObject()->Path());
        return;
    }
    trackables_.emplace_back(name, behaviour);
    LogInfo("Trackable add: " + name);
}

ar::ImageTargetBehaviour* ImageTargetManager::Lookup(const std::string& name) const {
    for (const auto& [key, behaviour] : trackables_)
        if (key == name) return behaviour.get();
    return nullptr;
}

// Loads each page's data in one of three ways: an absolute path goes to the tracker as it is, a
// packaged file on Android is extracted first, and elsewhere the path is built under the streaming
// assets folder. Pages without a data file are skipped.
void ImageTargetManager::AddTrackerData() {
    ar::Tracker& tracker = ar::Tracker::Get();
    Runtime& runtime = Runtime::Current();
    for (const auto& [name, ref] : trackables_) {
        ar::ImageTargetBehaviour* behaviour = ref.get();
        if (!behaviour || behaviour->dataFile.empty()) continue;
        const std::string& file = behaviour->dataFile;
        if (behaviour->storageType == ar::StorageType::AbsolutePath) {
            tracker.AddTrackerData(file, false);
            tracker.LoadTrackerData();
        } else if (runtime.application().platformName() == "Android") {
            // Extraction runs as a coroutine, so Start doesn't wait for it to finish. The callback
            // captures nothing and uses the path it is given, not the packaged name.
            StartCoroutine(tracker.ExtractPackagedAsset(file, [](const std::string& stored) {
                ar::Tracker::Get().AddTrackerData(stored, false);
                ar::Tracker::Get().LoadTrackerData();
            }));
        } else {
            // A packaged name stays inside the packaged assets.
            try {
                // Called only for its check: the result is dropped, and an exception makes the
                // loop skip this page's file and go on with the next.
                runtime.assets().Resolve(file);
            } catch (const std::exception& e) {
                LogError("Tracker data \"" + file + "\" of " + name + " is not a packaged asset: " + e.what());
                continue;
            }
            tracker.AddTrackerData(runtime.application().streamingAssetsPath().string() + "/" + file, false);
            tracker.LoadTrackerData();
        }
    }
}

// Gives every page a lost call at startup, so listeners start from the lost state before any found
// call.
void ImageTargetManager::ReportLost() {
    for (size_t i = 0; i < trackables_.size(); ++i)
        if (ar::ImageTargetBehaviour* behaviour = trackables_[i].second.get()) behaviour->OnTrackFail();
}

void ImageTargetManager::Update() {
    const ar::TrackingState* state = ar::Tracker::Get().UpdateTrackingState();
    // Without a new state nothing is known about this frame, so the current page stays as it is
    // and gets no lost call.
    if (!state) return;
    if (ar::CameraBackgroundBehaviour* background = background_.get()) background->UpdateCameraBackground(*state);
    const ar::TrackedTarget* trackable = ar::Tracker::GetTrackingResult(*state).FirstTracked();
    ar::ImageTargetBehaviour* current = current_.get();
    if (trackable) {
        // A page that stays in view gets a single found call; the poses of later frames are not
        // passed on from here.
        if (current && trackable->name == current->targetName) return;
        // Keeps an unknown target from being looked up and logged on each frame it stays in view.
        if (!current && !unknownName_.empty() && trackable->name == unknownName_) return;
        LogInfo("trackable = " + trackable->name);
        // Going from page A to an unlisted target X, A gets its lost call, Lookup gives null and X
        // goes into unknownName_. The next frame with X returns at the check above. Going from A
        // to B, B is found right after A is lost.
        if (current) current->OnTrackFail();
        current_ = Lookup(trackable->name);
        unknownName_.clear();
        if (ar::ImageTargetBehaviour* found = current_.get()) found->OnTrackSuccess(trackable->id, trackable->name, trackable->pose);
        else unknownName_ = trackable->name;
        return;
    }
    // Nothing is tracked, so the remembered name is dropped; the same unknown target is logged
    // again when it comes back.
    unknownName_.clear();
    if (current) current->OnTrackFail();
    current_.reset();
}

void ImageTargetManager::OnApplicationPause(bool paused) {
    ar::Tracker& tracker = ar::Tracker::Get();
    if (paused) {
        tracker.StopTracker();
        StopCamera();
    } else {
        // Resuming reverses the order of pausing: the camera starts before the tracker, just as
        // the tracker stops before the camera.
        StartCamera();
        tracker.StartTracker(ar::TrackerType::Image);
    }
}

void ImageTargetManager::OnDestroy() {
    trackables_.clear();
    ar::Tracker& tracker = ar::Tracker::Get();
    // Goes back to normal tracking while the tracker still exists; it is stopped next and
    // destroyed after that.
    tracker.SetTrackingOption(ar::TrackingOption::Normal);
    tracker.StopTracker();
    tracker.DestroyTracker();
    StopCamera();
}

void ImageTargetManager::SetNormalMode() { ar::Tracker::Get().SetTrackingOption(ar::TrackingOption::Normal); }
void ImageTargetManager::SetExtendedMode() { ar::Tracker::Get().SetTrackingOption(ar::TrackingOption::Extended); }
void ImageTargetManager::SetMultiMode() { ar::Tracker::Get().SetTrackingOption(ar::TrackingOption::MultiTarget); }

namespace {
[[maybe_unused]] const auto registration = Register<ImageTargetManager>("ImageTargetManager")
    .About("One an AR scene, on the camera: starts the camera and tracker, loads the pages' tracker data and tells "
           "each page when it is found and lost")
    .Base<ar::CameraControlBehaviour>()
    .Field("experiences", &ImageTargetManager::experiences)
        .About("the pages' ExperienceControls, in order (each one's place is its experienceNumber)")
    .StateProperty("currentlyTargeted", [](const ImageTargetManager& m) {
        const ar::ImageTargetBehaviour* current = m.currentlyTargeted();
        return current ? current->targetName : std::string();
    })
    .Op("SetNormalMode", &ImageTargetManager::SetNormalMode)
    .Op("SetExtendedMode", &ImageTargetManager::SetExtendedMode)
    .Op("SetMultiMode", &ImageTargetManager::SetMultiMode);
}  // namespace

}  // namespace lp
