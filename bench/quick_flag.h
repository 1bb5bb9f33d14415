#pragma once
// The command line of a standalone benchmark: `--quick` for a smaller run, `--help`.
#include <cstdio>
#include <cstring>
#include <optional>

namespace lp::bench {

// Sets `quick` when asked for; nullopt to go on, else the exit code (0 after --help, 2 after an
// argument it does not know, each with the usage printed).
inline std::optional<int> ReadQuickFlag(int argc, char** argv, const char* name, void (*usage)(), bool& quick) {
    quick = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--quick")) {
            quick = true;
        } else if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            usage();
            return 0;
        } else {
            std::fprintf(stderr, "%s: unknown argument %s\n", name, argv[i]);
            usage();
            return 2;
        }
    }
    return std::nullopt;
}

}  // namespace lp::bench
