/*
 * Keeps the named apps of a runtime and the sessions behind them, and decides which store a
 * location opens. Create applies the location override, then takes the session for that location
 * from SessionFor, making it if there is none. Paths are worked out right there, while the store
 * itself is opened later on the session's worker. The embedded and remote openers are shared by
 * the whole process, whereas the factory, the location override, the apps and the sessions belong
 * to one runtime. Openers, factory and override therefore have to be set before the first app that
 * should use them is created.
 */
#include "platform/backend/backend_app.h"

#include <map>

#include "platform/backend/remote_location.h"
#include "platform/backend/session.h"
#include "platform/backend/store_factory.h"
#include "platform/engine/current.h"
#include "platform/engine/runtime.h"

namespace lp::backend {
namespace {

struct Apps {
    std::map<std::string, std::unique_ptr<BackendApp>> byName;
    std::map<std::string, std::shared_ptr<Session>> byLocation;  // apps on one store share it
    StoreFactory factory;
    std::string location;  // in place of the settings' own, when set
    bool hooked = false;

    // The runtime is ending: what was asked of the stores is finished while it still exists.
    ~Apps() {
        // A destructor's body runs before the members are destroyed, so each session is stopped
        // while the apps that share it still exist.
        for (auto& [location, session] : byLocation) session->Stop();
    }
};

// The flag sits in the runtime's own Apps, so a new runtime gets its own retry hook and repeated
// calls add no second one. The hook holds references to both, so neither may go away while it can
// still run.
Apps& TheApps() {
    Runtime& runtime = Runtime::Current();
    Apps& apps = runtime.Global<Apps>();
    if (!apps.hooked) {
        apps.hooked = true;
        runtime.AddPhaseHook(Phase::Routines, HookOrder::BackendRetry, [&apps, &runtime] {
            for (auto& [location, session] : apps.byLocation) session->RetryPending(runtime.time().realtimeSinceStartup);
        });
    }
    return apps;
}

// A static inside the function is built on first use, so an opener can be registered from another
// file's static initialiser whatever the order of initialisation.
EmbeddedStoreOpener& EmbeddedOpener() {
    static EmbeddedStoreOpener opener;
    return opener;
}

RemoteStoreOpener& RemoteOpener() {
    static RemoteStoreOpener opener;
    return opener;
}

// Where a location's store lives on this device, worked out on the main thread (the user data
// folder is the runtime's to say): the embedded store's file, or a remote store's folder.
struct Place {
    std::filesystem::path file, remoteFolder;
    std::string error;

    // Sets one of the two paths. If the location is neither remote nor embedded, both stay empty
    // and error keeps the reason until Open hands it on.
    explicit Place(const AppSettings& settings) {
        if (IsRemoteLocation(settings.location))
            remoteFolder = RemoteStoreFolder(settings.location, CurrentApplication().persistentDataPath());
        else
            file = EmbeddedStoreFile(settings, &error);
    }
    // The writes not yet taken: beside the embedded file, in the remote store's folder.
    std::filesystem::path Journal() const {
        // For example, "backend.sqlite" gives "backend.sqlite.pending.jsonl"; a location without a
        // file gives an empty path.
        if (!remoteFolder.empty()) return remoteFolder / "pending.jsonl";
        return file.empty() ? file : std::filesystem::path(file.string() + ".pending.jsonl");
    }
    std::unique_ptr<Store> Open(const AppSettings& settings, std::string* error) const {
        if (!remoteFolder.empty()) {
            if (RemoteOpener()) return RemoteOpener()(settings.location, remoteFolder, error);
            if (error) *error = "this build has no remote store";
            return nullptr;
        }
        if (file.empty()) {
            if (error) *error = this->error;
            return nullptr;
        }
        if (!EmbeddedOpener()) {
            if (error) *error = "this build has no embedded store";
            return nullptr;
        }
        return EmbeddedOpener()(file, error);
    }
};

// Sessions are keyed by the exact location text. The first caller's settings, and the factory set
// at that moment, are what the shared session opens with; later callers' settings are not looked
// at.
std::shared_ptr<Session> SessionFor(const AppSettings& settings) {
    Apps& apps = TheApps();
    if (auto found = apps.byLocation.find(settings.location); found != apps.byLocation.end()) return found->second;
    // Needed even when a factory makes the store, since the journal's path comes from it.
    const Place place(settings);
    // Opened on the session's worker, with copies of what it needs.
    Session::Opener open = [settings, factory = apps.factory, place](std::string* error) {
        return factory ? factory(settings, error) : place.Open(settings, error);
    };
    auto session = std::make_shared<Session>(Runtime::Current(), std::move(open), place.Journal());
    apps.byLocation.emplace(settings.location, session);
    return session;
}

}  // namespace

// The constant result lets a call serve as the initialiser of a static variable.
bool SetEmbeddedStoreOpener(EmbeddedStoreOpener opener) {
    EmbeddedOpener() = std::move(opener);
    return true;
}

bool SetRemoteStoreOpener(RemoteStoreOpener opener) {
    RemoteOpener() = std::move(opener);
    return true;
}

// Sessions that exist already keep the copy of the factory they were made with.
void SetStoreFactory(StoreFactory factory) { TheApps().factory = std::move(factory); }

void UseLocation(std::string location) { TheApps().location = std::move(location); }

std::filesystem::path EmbeddedStoreFile(const AppSettings& settings, std::string* error) {
    return EmbeddedStoreFile(settings, CurrentApplication().persistentDataPath(), error);
}

// An empty path means failure. "embedded:/data/a.sqlite" gives "/data/a.sqlite", while a bare
// "embedded:" fails the size check and ends in the error below.
std::filesystem::path EmbeddedStoreFile(const AppSettings& settings, const std::filesystem::path& dataFolder, std::string* error) {
    if (settings.location.empty() || settings.location == "embedded") return dataFolder / "backend.sqlite";
    constexpr std::string_view kPrefix = "embedded:";
    if (settings.location.starts_with(kPrefix) && settings.location.size() > kPrefix.size())
        return std::filesystem::path(settings.location.substr(kPrefix.size()));
    if (error && IsRemoteLocation(settings.location))
        *error = "backend location \"" + settings.location + "\" is a remote store's, not an embedded store's file";
    else if (error)
        *error = "backend location \"" + settings.location + "\" is not one this build can open (\"embedded\", \"embedded:PATH\" or \"https://HOST\")";
    return {};
}

BackendApp::BackendApp(std::string name, std::shared_ptr<Session> session)
    : name_(std::move(name)), session_(session), auth_(session), database_(session) {}

const std::string& BackendApp::openError() const { return session_->openError(); }

BackendApp& BackendApp::DefaultInstance() {
    Apps& apps = TheApps();
    if (auto found = apps.byName.find(kDefaultName); found != apps.byName.end()) return *found->second;
    std::string error;
    std::optional<AppSettings> settings = LoadAppSettings(&error);
    // Unreadable settings are logged and replaced by default ones, so the caller still gets an
    // instance.
    if (!settings) {
        CurrentLog().Error("backend: " + error);
        settings = AppSettings{};
    }
    return Create(*settings, kDefaultName);
}

BackendApp& BackendApp::Create(const AppSettings& settings, const std::string& name) {
    Apps& apps = TheApps();
    if (auto found = apps.byName.find(name); found != apps.byName.end()) return *found->second;
    AppSettings placed = settings;
    // The override applies to every app created after it is set, so differently named apps then
    // share one session.
    if (!apps.location.empty()) placed.location = apps.location;
    auto app = std::make_unique<BackendApp>(name, SessionFor(placed));
    // The map holds a pointer to the app, so the returned reference stays good as more apps are
    // added.
    return *apps.byName.emplace(name, std::move(app)).first->second;
}

std::optional<User> Auth::currentUser() const { return session_->currentUser(); }

Task<User> Auth::SignInWithEmailAndPassword(const std::string& email, const std::string& password) const {
    return session_->SignIn(email, password);
}

}  // namespace lp::backend
