#pragma once
#include <filesystem>

// The folder of the running program, empty when it cannot be told.
std::filesystem::path programFolder();
