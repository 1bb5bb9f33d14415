/*
 * Passes a button's address to the application's opener and turns a false result into a logged
 * warning that quotes the address, so a button that does nothing leaves a trace.
 */
#include "app/shell/simple_open_url.h"

#include "platform/engine/registry.h"
#include "platform/engine/runtime.h"

namespace lp {

void SimpleOpenURL::OpenURL(std::string url) {
    if (!Runtime::Current().application().OpenURL(url))
        Runtime::Current().log().Warning("SimpleOpenURL: \"" + url + "\" was not opened (only http and https addresses are)");
}

namespace {
[[maybe_unused]] const auto registration = Register<SimpleOpenURL>("SimpleOpenURL")
    .About("Opens a web page (http or https) in the system's browser for a button")
    .Op("OpenURL", &SimpleOpenURL::OpenURL);
}  // namespace

}  // namespace lp
