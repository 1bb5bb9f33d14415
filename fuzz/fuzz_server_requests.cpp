// The bytes as a request body the server reads: sign-in, query and set-merge. A refusal is an
// ordinary answer and always says why; a write that passes the server's checks must store as
// text that reads back to the same fields.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "server/api_requests.h"
#include "server/document_rules.h"

namespace {

template <class T>
void MustSayWhy(const lp::server::Outcome<T>& outcome) {
    if (!outcome.ok() && outcome.error.empty()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace lp::server;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const Outcome<Value> body = ParseBody(input);
    MustSayWhy(body);
    if (!body.ok()) return 0;
    MustSayWhy(ReadCredentials(*body.value));
    MustSayWhy(ReadPasswordChange(*body.value));
    const Outcome<QueryRequest> query = ReadQuery(*body.value);
    MustSayWhy(query);
    if (query.ok()) {
        (void)CheckCollection(query.value->collection);
        (void)CheckFilters(query.value->filters);
        (void)QueryAccessProblem("uid", query.value->collection, query.value->filters);
    }
    const Outcome<SetMergeRequest> write = ReadSetMerge(*body.value);
    MustSayWhy(write);
    if (write.ok() && CheckWrite(write.value->collection, write.value->id, write.value->fields).empty()) {
        (void)AccessProblem("uid", write.value->collection, write.value->id, std::nullopt, write.value->fields);
        Fields back;
        if (!ReadStoredFields(StoredText(write.value->fields), &back) || !Matches(back, {}) || back.size() != write.value->fields.size())
            std::abort();
        for (const auto& [name, value] : write.value->fields)
            if (!Matches(back, {{name, value}})) std::abort();
    }
    return 0;
}
