// The Windows build reads archives only: shows are packed on Linux (scripts/release.sh).
#include <cstdio>

#include "tools/demo-rar/add_command.h"

namespace demorar {

int addCommand(int, char**) {
    std::fprintf(stderr, "demo-rar: this build reads archives only; pack them with the Linux build's demo-rar a\n");
    return 1;
}

}  // namespace demorar
