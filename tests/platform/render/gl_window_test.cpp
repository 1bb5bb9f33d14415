/*
 * Opens a headless 64 x 48 window and checks that its drawable has that width and height and that
 * its description names OpenGL.
 */
#include "platform/render/gl_window.h"

#include <gtest/gtest.h>

namespace lp::render {
namespace {

TEST(GlWindowTest, HeadlessGivesACoreContextOfTheAskedSize) {
    WindowOptions options;
    options.headless = true;
    options.width = 64;
    options.height = 48;
    auto window = GlWindow::Open(options);
    EXPECT_EQ(window->drawableWidth(), 64);
    EXPECT_EQ(window->drawableHeight(), 48);
    EXPECT_NE(window->glDescription().find("OpenGL"), std::string::npos);
}

}  // namespace
}  // namespace lp::render
