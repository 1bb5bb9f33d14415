#pragma once
// The command line of a standalone benchmark: `--quick` for a smaller run, `--help`, and any
// other switches of its own.
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <optional>

namespace lp::bench {

struct Switch {
    const char* name;  // "--quick"
    bool* set;
};

// Sets each switch given (the others false); nullopt to go on, else the exit code (0 after
// --help, 2 after an argument it does not know, each with the usage printed).
inline std::optional<int> ReadSwitches(int argc, char** argv, const char* name, void (*usage)(),
                                       std::initializer_list<Switch> switches) {
    for (const Switch& s : switches) *s.set = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            usage();
            return 0;
        }
        bool known = false;
        for (const Switch& s : switches)
            if (!std::strcmp(argv[i], s.name)) *s.set = known = true;
        if (!known) {
            std::fprintf(stderr, "%s: unknown argument %s\n", name, argv[i]);
            usage();
            return 2;
        }
    }
    return std::nullopt;
}

inline std::optional<int> ReadQuickFlag(int argc, char** argv, const char* name, void (*usage)(), bool& quick) {
    return ReadSwitches(argc, argv, name, usage, {{"--quick", &quick}});
}

}  // namespace lp::bench
