// Runs the import in a child process bounded in time and address space, so that a file the
// import library crashes on, loops on or allocates without end gets one message and exit 1.
#pragma once
#include <functional>
#include <string>

struct ChildLimits {
    double seconds = 60;        // wall-clock time the child may take
    double gigabytes = 8;       // address space the child may map
};

// Runs `work` in a child under `limits` and returns its exit code; 1 with a message naming
// `input` when the child was stopped or died.
int runLimited(const std::string& input, const ChildLimits& limits, const std::function<int()>& work);
