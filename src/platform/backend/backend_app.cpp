#include "platform/backend/backend_app.h"

#include <map>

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
    bool hooked = false;

    // The runtime is ending: what was asked of the stores is finished while it still exists.
    ~Apps() {
        for (auto& [location, session] : byLocation) session->Stop();
    }
};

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

EmbeddedStoreOpener& EmbeddedOpener() {
    static EmbeddedStoreOpener opener;
    return opener;
}

// `file` is worked out on the main thread (the user data folder is the runtime's to say).
std::unique_ptr<Store> OpenEmbedded(const std::filesystem::path& file, const std::string& locationError, std::string* error) {
    if (file.empty()) {
        if (error) *error = locationError;
        return nullptr;
    }
    if (!EmbeddedOpener()) {
        if (error) *error = "this build has no embedded store";
        return nullptr;
    }
    return EmbeddedOpener()(file, error);
}

std::shared_ptr<Session> SessionFor(const AppSettings& settings) {
    Apps& apps = TheApps();
    if (auto found = apps.byLocation.find(settings.location); found != apps.byLocation.end()) return found->second;
    std::string locationError;
    const std::filesystem::path file = EmbeddedStoreFile(settings, &locationError);
    // Opened on the session's worker, with copies of what it needs.
    Session::Opener open = [settings, factory = apps.factory, file, locationError](std::string* error) {
        return factory ? factory(settings, error) : OpenEmbedded(file, locationError, error);
    };
    const std::filesystem::path pending = file.empty() ? file : std::filesystem::path(file.string() + ".pending.jsonl");
    auto session = std::make_shared<Session>(Runtime::Current(), std::move(open), pending);
    apps.byLocation.emplace(settings.location, session);
    return session;
}

}  // namespace

bool SetEmbeddedStoreOpener(EmbeddedStoreOpener opener) {
    EmbeddedOpener() = std::move(opener);
    return true;
}

void SetStoreFactory(StoreFactory factory) { TheApps().factory = std::move(factory); }

std::filesystem::path EmbeddedStoreFile(const AppSettings& settings, std::string* error) {
    return EmbeddedStoreFile(settings, CurrentApplication().persistentDataPath(), error);
}

std::filesystem::path EmbeddedStoreFile(const AppSettings& settings, const std::filesystem::path& dataFolder, std::string* error) {
    if (settings.location.empty() || settings.location == "embedded") return dataFolder / "backend.sqlite";
    constexpr std::string_view kPrefix = "embedded:";
    if (settings.location.starts_with(kPrefix) && settings.location.size() > kPrefix.size())
        return std::filesystem::path(settings.location.substr(kPrefix.size()));
    if (error) *error = "backend location \"" + settings.location + "\" is not one this build can open (\"embedded\" or \"embedded:PATH\")";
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
    if (!settings) {
        CurrentLog().Error("backend: " + error);
        settings = AppSettings{};
    }
    return Create(*settings, kDefaultName);
}

BackendApp& BackendApp::Create(const AppSettings& settings, const std::string& name) {
    Apps& apps = TheApps();
    if (auto found = apps.byName.find(name); found != apps.byName.end()) return *found->second;
    auto app = std::make_unique<BackendApp>(name, SessionFor(settings));
    return *apps.byName.emplace(name, std::move(app)).first->second;
}

std::optional<User> Auth::currentUser() const { return session_->currentUser(); }

Task<User> Auth::SignInWithEmailAndPassword(const std::string& email, const std::string& password) const {
    return session_->SignIn(email, password);
}

}  // namespace lp::backend
