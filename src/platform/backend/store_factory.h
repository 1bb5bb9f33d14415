#pragma once
// How a backend app's store is opened. By default from the settings' location (the embedded
// store in the user data folder, or a remote one at "https://…"); tests and the scenario runner
// put their own in place.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/backend/settings.h"
#include "platform/backend/store.h"

namespace lp::backend {

// Null with `error` set when the store cannot be opened.
using StoreFactory = std::function<std::unique_ptr<Store>(const AppSettings& settings, std::string* error)>;

// For the current runtime's apps made after this call; an empty factory restores the default.
void SetStoreFactory(StoreFactory factory);

// For the current runtime's apps made after this call: their store is at `location` whatever
// their settings say (a run pointed at a server); empty restores the settings' own.
void UseLocation(std::string location);

// Opens the embedded store's file; the app puts it in place at start-up (the SDK does not
// depend on the embedded store, which sits below it).
using EmbeddedStoreOpener = std::function<std::unique_ptr<Store>(const std::filesystem::path& file, std::string* error)>;
bool SetEmbeddedStoreOpener(EmbeddedStoreOpener opener);

// Opens the remote store at `location` ("https://…"), its session kept in `folder`; the app
// puts it in place at start-up, as it does the embedded store's opener.
using RemoteStoreOpener =
    std::function<std::unique_ptr<Store>(const std::string& location, const std::filesystem::path& folder, std::string* error)>;
bool SetRemoteStoreOpener(RemoteStoreOpener opener);

// The embedded store's file for `settings` ("embedded": backend.sqlite in the user data folder;
// "embedded:PATH": PATH); empty with `error` for a location of another kind.
std::filesystem::path EmbeddedStoreFile(const AppSettings& settings, std::string* error);
// The same with the user data folder given: for tools that run without a runtime.
std::filesystem::path EmbeddedStoreFile(const AppSettings& settings, const std::filesystem::path& dataFolder, std::string* error);

}  // namespace lp::backend
