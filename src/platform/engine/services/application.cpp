/*
 * Works out where the app keeps its files and hands web links to a launcher. The constructor fills
 * in a data path and launcher where the options left them empty, but the data folder is not
 * created until its path is asked for. Quit stops nothing itself; it records a flag and exit code
 * for the run loop to read.
 */
#include "platform/engine/services/application.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

#include "platform/engine/services/process_spawn.h"
#include "platform/engine/services/web_url.h"

namespace lp {
namespace {

bool LaunchDesktopOpener(const std::string& url) { return SpawnDetached("xdg-open", url); }

std::filesystem::path HomeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    // Reached when HOME is unset or empty. The returned record is owned by the C library, so the
    // folder name is copied into a path at once.
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) return entry->pw_dir;
    return std::filesystem::temp_directory_path();
}

}  // namespace

Application::Application(ApplicationOptions options)
    : contentPath_(std::move(options.contentPath)),
      persistentDataPath_(std::move(options.persistentDataPath)),
      urlLauncher_(std::move(options.urlLauncher)) {
    if (persistentDataPath_.empty()) persistentDataPath_ = DefaultPersistentDataPath();
    if (!urlLauncher_) urlLauncher_ = LaunchDesktopOpener;
}

std::filesystem::path Application::DefaultPersistentDataPath() {
    // Relative values are invalid by the XDG rules and must be ignored.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
        // With /data the result is /data/lumipage; a relative value such as data falls through to
        // the home folder.
        const std::filesystem::path base(xdg);
        if (base.is_absolute()) return base / "lumipage";
    }
    return HomeFolder() / ".local" / "share" / "lumipage";
}

const std::filesystem::path& Application::persistentDataPath() {
    if (!persistentDataCreated_) {
        std::error_code ec;
        std::filesystem::create_directories(persistentDataPath_, ec);
        // Tests ec and not the return value, which is false when the folder already exists.
        persistentDataCreated_ = !ec;  // retried on the next call if it failed
    }
    return persistentDataPath_;
}

std::string_view Application::platformName() const {
#if defined(__linux__)
    return "Linux";
#else
    return "Unknown";
#endif
}

void Application::Quit(int exitCode) {
    quitRequested_ = true;
    exitCode_ = exitCode;
}

bool Application::OpenURL(std::string_view url) {
    const auto normalized = NormalizeWebUrl(url);
    if (!normalized) return false;
    return urlLauncher_ && urlLauncher_(*normalized);
}

void Application::SetUrlLauncher(UrlLauncher launcher) {
    urlLauncher_ = launcher ? std::move(launcher) : UrlLauncher(LaunchDesktopOpener);
}

}  // namespace lp
