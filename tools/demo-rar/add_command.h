// demo-rar a: creates an archive the player reads.
#pragma once

namespace demorar {

// Runs `demo-rar a ...` on the arguments after the command word; returns the exit code.
// Password arguments are wiped before it returns.
int addCommand(int argc, char** argv);

}  // namespace demorar
