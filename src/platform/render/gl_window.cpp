/*
 * Opens an SDL window with an OpenGL 3.3 core context, drawn off-screen when headless. Open starts
 * SDL's video part, creates the window and then the context, and throws a WindowError at the first
 * step that fails. Once the GlWindow object exists, its destructor undoes whatever was reached.
 */
#include "platform/render/gl_window.h"

#include <SDL.h>
#include <dlfcn.h>
#include <epoxy/gl.h>
#include <link.h>

#include <cstdlib>
#include <string_view>

namespace lp::render {

namespace {

// A variable that is set but empty counts as no display.
bool HasDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wayland && *wayland);
}

// The GL driver is loaded with the first context and unloaded with the last. Kept for the
// process instead, a window opened again (a test, a change of display) does not load it again,
// and the memory it keeps from its start-up stays its own rather than an unnamed leak.
void KeepGlDriverLoaded() {
    // The static's initialiser runs once per process, so later windows skip the search.
    static const bool kept = [] {
        dl_iterate_phdr(
            [](dl_phdr_info* info, size_t, void*) {
                const std::string_view name = info->dlpi_name ? info->dlpi_name : "";
                // Matches by file name, such as swrast_dri.so. RTLD_NOLOAD loads nothing new, and
                // RTLD_NODELETE pins the library already there.
                if (name.ends_with("_dri.so") || name.find("libgallium") != std::string_view::npos)
                    dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
                // Zero lets the walk go on to the next library.
                return 0;
            },
            nullptr);
        return true;
    }();
    (void)kept;
}

}  // namespace

std::unique_ptr<GlWindow> GlWindow::Open(const WindowOptions& options) {
    if (options.headless) {
        // SDL picks its driver when video starts, so the hint has to come first.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    } else if (!HasDisplay() && !std::getenv("SDL_VIDEODRIVER")) {
        throw WindowError(WindowError::Kind::NoDisplay,
                          "No display to open a window on (DISPLAY is not set); run with --headless to draw off-screen");
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        const std::string why = SDL_GetError();
        if (options.headless) throw WindowError(WindowError::Kind::NoContext, "Could not start off-screen drawing: " + why);
        throw WindowError(WindowError::Kind::NoDisplay,
                          "Could not open a window (" + why + "); run with --headless to draw off-screen");
    }
    // Made only after SDL has started, because its destructor calls SDL_QuitSubSystem to balance
    // that start.
    std::unique_ptr<GlWindow> window(new GlWindow);
    window->headless_ = options.headless;

    // SDL reads these while creating the window and context, so setting them later would have no
    // effect on either.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (!options.headless) flags |= SDL_WINDOW_RESIZABLE;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                       options.width, options.height, flags);
    if (!window->window_) {
        throw WindowError(WindowError::Kind::NoContext, std::string("Could not open a window: ") + SDL_GetError());
    }
    window->context_ = SDL_GL_CreateContext(window->window_);
    if (!window->context_) {
        throw WindowError(WindowError::Kind::NoContext,
                          std::string("Could not make an OpenGL 3.3 core context (lumipage needs OpenGL 3.3 or newer): ") +
                              SDL_GetError());
    }
    // The version is major * 10 + minor: 3.3 gives 33, and 31 is reported as 3.1.
    if (epoxy_gl_version() < 33) {
        const int v = epoxy_gl_version();
        throw WindowError(WindowError::Kind::NoContext, "OpenGL " + std::to_string(v / 10) + "." + std::to_string(v % 10) +
                                                            " is too old: lumipage needs OpenGL 3.3 or newer");
    }
    // A headless run has no screen to wait for, so vsync is ignored there.
    SDL_GL_SetSwapInterval(options.vsync && !options.headless ? 1 : 0);
    // Needs the context made above, which is what loads the driver.
    KeepGlDriverLoaded();
    return window;
}

GlWindow::~GlWindow() {
    // The context goes before its window, and SDL's video part last.
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

int GlWindow::drawableWidth() const {
    // Pixels, not window units: at a display scale of 2, a window 1280 wide can give 2560.
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return w;
}

int GlWindow::drawableHeight() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return h;
}

std::string GlWindow::glDescription() const {
    auto text = [](GLenum name) {
        const auto* s = reinterpret_cast<const char*>(glGetString(name));
        return std::string(s ? s : "?");
    };
    return text(GL_RENDERER) + ", OpenGL " + text(GL_VERSION);
}

void GlWindow::Present() { SDL_GL_SwapWindow(window_); }

}  // namespace lp::render
