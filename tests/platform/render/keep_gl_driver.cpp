// Mesa's GL driver is loaded with the first context and unloaded with the last one, keeping a
// little memory from its start-up; once unloaded, the leak checker can neither name that memory
// nor see it referenced, and reports it against whatever is loaded at its old address. Pinned
// before the first test, the driver stays for the process, as it does in the player.
#include <dlfcn.h>
#include <link.h>

#include <gtest/gtest.h>

#include <string_view>

#include "platform/render/gl_window.h"

namespace lp::render::test {
namespace {

class KeepGlDriver : public ::testing::Environment {
public:
    void SetUp() override {
        WindowOptions options;
        options.headless = true;
        options.width = 16;
        options.height = 16;
        auto window = GlWindow::Open(options);
        dl_iterate_phdr(
            [](dl_phdr_info* info, size_t, void*) {
                const std::string_view name = info->dlpi_name ? info->dlpi_name : "";
                if (name.ends_with("_dri.so") || name.find("libgallium") != std::string_view::npos)
                    dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
                return 0;
            },
            nullptr);
    }
};

[[maybe_unused]] ::testing::Environment* const kept = ::testing::AddGlobalTestEnvironment(new KeepGlDriver);

}  // namespace
}  // namespace lp::render::test
