#pragma once
// GlWindow: an SDL window with an OpenGL 3.3 core context made current on the calling thread.
// Headless, it uses SDL's offscreen driver: a real context (EGL) with no display at all.
#include <memory>
#include <stdexcept>
#include <string>

struct SDL_Window;

namespace lp::render {

struct WindowOptions {
    std::string title = "lumipage";
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
    bool headless = false;
    bool vsync = true;  // ignored headless: nothing waits for a display there
};

// What went wrong opening the window, in words for the person who ran the command.
class WindowError : public std::runtime_error {
public:
    enum class Kind { NoDisplay, NoContext };
    WindowError(Kind kind, const std::string& message) : std::runtime_error(message), kind(kind) {}
    Kind kind;
};

class GlWindow {
public:
    // Throws WindowError: no display (the message names --headless), or no GL 3.3 context.
    static std::unique_ptr<GlWindow> Open(const WindowOptions& options);
    ~GlWindow();
    GlWindow(const GlWindow&) = delete;
    GlWindow& operator=(const GlWindow&) = delete;

    SDL_Window* sdlWindow() const { return window_; }
    bool headless() const { return headless_; }
    // The framebuffer's size in pixels (larger than the window's on high-density screens).
    int drawableWidth() const;
    int drawableHeight() const;
    // Renderer and version strings of the context, for logs and reports.
    std::string glDescription() const;
    void Present();

private:
    GlWindow() = default;
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool headless_ = false;
};

}  // namespace lp::render
