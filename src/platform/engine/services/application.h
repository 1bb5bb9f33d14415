#pragma once
// Application: where the app's files live, its run-state flags, and the few requests it can
// make of the desktop (quit, open a web page).
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace lp {

struct ApplicationOptions {
    // The packaged-assets folder.
    std::filesystem::path contentPath;
    // Empty: $XDG_DATA_HOME/lumipage, else $HOME/.local/share/lumipage.
    std::filesystem::path persistentDataPath;
    // Empty: start the desktop's opener (xdg-open).
    std::function<bool(const std::string&)> urlLauncher;
};

class Application {
public:
    using UrlLauncher = std::function<bool(const std::string&)>;

    explicit Application(ApplicationOptions options = {});

    const std::filesystem::path& contentPath() const { return contentPath_; }
    const std::filesystem::path& streamingAssetsPath() const { return contentPath_; }
    const std::filesystem::path& dataPath() const { return contentPath_; }
    void SetContentPath(std::filesystem::path path) { contentPath_ = std::move(path); }

    // Created on first call (best effort: the path is returned even if creation failed).
    const std::filesystem::path& persistentDataPath();

    std::string_view platformName() const;

    bool isPlaying() const { return isPlaying_; }
    bool isPaused() const { return isPaused_; }
    bool isFocused() const { return isFocused_; }
    void SetPlaying(bool playing) { isPlaying_ = playing; }
    void SetPaused(bool paused) { isPaused_ = paused; }
    void SetFocused(bool focused) { isFocused_ = focused; }

    // -1: the platform default.
    int targetFrameRate() const { return targetFrameRate_; }
    void SetTargetFrameRate(int fps) { targetFrameRate_ = fps; }

    // Asks the runtime to stop after the current frame.
    void Quit(int exitCode = 0);
    bool quitRequested() const { return quitRequested_; }
    int exitCode() const { return exitCode_; }

    // Opens an absolute http(s) URL in the desktop's browser. False, without logging, if the URL
    // is not acceptable (see web_url.h) or the opener could not be started.
    bool OpenURL(std::string_view url);
    void SetUrlLauncher(UrlLauncher launcher);

    // $XDG_DATA_HOME/lumipage if that is absolute, else $HOME/.local/share/lumipage.
    static std::filesystem::path DefaultPersistentDataPath();

private:
    std::filesystem::path contentPath_;
    std::filesystem::path persistentDataPath_;
    bool persistentDataCreated_ = false;
    UrlLauncher urlLauncher_;
    bool isPlaying_ = false;
    bool isPaused_ = false;
    bool isFocused_ = true;
    int targetFrameRate_ = -1;
    bool quitRequested_ = false;
    int exitCode_ = 0;
};

}  // namespace lp
