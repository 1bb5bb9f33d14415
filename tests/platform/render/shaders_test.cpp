// Every shader body builds behind both version lines: the desktop's and the phones' (where the
// driver accepts ES shading language, as Mesa does).
#include "platform/render/shaders.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include "platform/render/gl_program.h"
#include "platform/render/gl_window.h"

namespace lp::render {
namespace {

class ShadersTest : public ::testing::Test {
protected:
    ShadersTest() {
        WindowOptions options;
        options.headless = true;
        options.width = 16;
        options.height = 16;
        window = GlWindow::Open(options);
    }
    bool AcceptsEs() const { return epoxy_has_gl_extension("GL_ARB_ES3_compatibility"); }
    std::unique_ptr<GlWindow> window;
};

TEST_F(ShadersTest, EveryShaderBuildsForTheDesktopAndForPhones) {
    for (const ShaderSource* source : kAllShaders) {
        std::string log;
        GlProgram desktop;
        EXPECT_TRUE(desktop.Build(*source, kDesktopPrefix, &log)) << log;
        if (!AcceptsEs()) continue;
        GlProgram es;
        EXPECT_TRUE(es.Build(*source, kEsPrefix, &log)) << log;
    }
    if (!AcceptsEs()) GTEST_SKIP() << "this driver builds no ES shaders; only the desktop's were checked";
}

// The ES check is worth something only if it refuses what phones refuse: here a fragment
// shader with no default precision, which desktop GL lets pass.
TEST_F(ShadersTest, TheEsBuildRefusesWhatPhonesRefuse) {
    if (!AcceptsEs()) GTEST_SKIP() << "this driver builds no ES shaders";
    const ShaderSource loose{"loose", kFlatShader.vertex,
                             "in vec2 vUv;\nlayout(location = 0) out vec4 fragColor;\nvoid main() { fragColor = vec4(vUv, 0.0, 1.0); }\n"};
    std::string log;
    GlProgram desktop, es;
    EXPECT_TRUE(desktop.Build(loose, kDesktopPrefix, &log)) << log;
    EXPECT_FALSE(es.Build(loose, kEsPrefix, &log));
    EXPECT_NE(log.find("loose"), std::string::npos) << log;
}

}  // namespace
}  // namespace lp::render
