// The three commands of demo-rar over the archive library: list the blocks, test every
// member, extract one member through exactly the reader the player uses.
#pragma once
#include <string>

namespace demorar {

// Exit codes.
constexpr int kOk = 0, kFailed = 1, kUsage = 2;

int listBlocks(const std::string& archive);
int testMembers(const std::string& archive, const char* password);
// `output`: empty for the member's base name in the current folder, "-" for standard output.
int extractOne(const std::string& archive, const std::string& member, const char* password,
               const std::string& output);

// The last component of a member name (either separator), or empty when it cannot name a
// file in the current folder.
std::string baseName(const std::string& member);

}  // namespace demorar
