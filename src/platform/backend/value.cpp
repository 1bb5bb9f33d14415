#include "platform/backend/value.h"

namespace lp::backend {

std::string TextOf(const Value& value) {
    switch (value.type()) {
        case Value::value_t::string: return value.get_ref<const std::string&>();
        case Value::value_t::null: return {};
        case Value::value_t::number_integer: return std::to_string(value.get<int64_t>());
        case Value::value_t::number_unsigned: return std::to_string(value.get<uint64_t>());
        default:
            // Replacing bad UTF-8 instead of throwing: a text form is for people and never fails.
            return value.dump(-1, ' ', false, Value::error_handler_t::replace);
    }
}

}  // namespace lp::backend
