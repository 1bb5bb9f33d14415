#pragma once
// VideoSource: where a clip's bytes come from, a file or a block of memory (the fuzzer and
// tests feed bytes directly). `name` is what messages call it: the content path of a clip.
#include <memory>
#include <string>

namespace lp {

struct VideoSource {
    std::string name;
    std::string file;                          // read when `bytes` is null
    std::shared_ptr<const std::string> bytes;  // kept alive by every reader

    static VideoSource File(std::string name, std::string file) { return {std::move(name), std::move(file), nullptr}; }
    static VideoSource Memory(std::string name, std::shared_ptr<const std::string> bytes) {
        return {std::move(name), {}, std::move(bytes)};
    }
};

}  // namespace lp
