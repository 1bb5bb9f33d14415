#pragma once
// SimpleOpenURL: a button's way to a web page. Only absolute http and https addresses are
// handed to the system's opener; anything else is refused with a warning.
#include <string>

#include "platform/engine/component.h"

namespace lp {

class SimpleOpenURL : public Component {
public:
    void OpenURL(std::string url);
};

}  // namespace lp
