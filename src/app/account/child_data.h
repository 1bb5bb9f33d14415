#pragma once
// ChildData: one of the parent's children as the child list shows it.
#include <string>

namespace lp {

struct ChildData {
    std::string childNickName;  // the display name
    std::string childDocId;     // the child's id: its "ChildInfo" document id
};

}  // namespace lp
