/*
 * Reads the kernel's idle counters twice, ranks the CPUs in the current affinity mask by how far
 * their counters moved in between, and narrows the mask to the top ones. The mask that is set
 * belongs to the calling thread, so pinning has to come before the threads that should inherit it.
 * A later call can choose only among the CPUs an earlier one left.
 */
#include "bench/video/cpu_pinning.h"

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

namespace {

// Idle ticks (idle + iowait) per CPU since boot.
std::map<int, long long> idleTicks() {
    std::map<int, long long> idle;
    std::ifstream stat("/proc/stat");
    std::string line;
    while (std::getline(stat, line)) {
        // The total line has a space after "cpu", so the digit test drops it and keeps cpu0, cpu1
        // and so on.
        if (line.compare(0, 3, "cpu") != 0 || line.size() < 4 || !isdigit(line[3])) continue;
        std::istringstream in(line.substr(3));
        int cpu = 0;
        long long user, nice, system, idleT, iowait;
        if (in >> cpu >> user >> nice >> system >> idleT >> iowait) idle[cpu] = idleT + iowait;
    }
    return idle;
}

}  // namespace

std::vector<int> allowedCpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> cpus;
    if (sched_getaffinity(0, sizeof set, &set) != 0) return cpus;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &set)) cpus.push_back(c);
    return cpus;
}

bool pinToCpus(unsigned count, std::string& error) {
    std::vector<int> cpus = allowedCpus();
    if (cpus.size() < count) {
        error = "only " + std::to_string(cpus.size()) + " CPUs are allowed, " +
                std::to_string(count) + " asked for";
        return false;
    }
    const auto before = idleTicks();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto after = idleTicks();
    auto idleness = [&](int c) {
        const auto a = after.find(c), b = before.find(c);
        return a == after.end() || b == before.end() ? 0 : a->second - b->second;
    };
    // Stable, so equally idle CPUs stay in ascending order: with 30, 28, 30 and 5 idle ticks on
    // CPUs 0 to 3, a count of 2 keeps 0 and 2.
    std::stable_sort(cpus.begin(), cpus.end(), [&](int a, int b) { return idleness(a) > idleness(b); });
    cpus.resize(count);
    std::sort(cpus.begin(), cpus.end());
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int c : cpus) CPU_SET(c, &set);
    if (sched_setaffinity(0, sizeof set, &set) != 0) {
        error = "the CPUs " + cpuListText(cpus) + " could not be bound";
        return false;
    }
    return true;
}

std::string cpuListText(const std::vector<int>& cpus) {
    std::string text;
    for (int c : cpus) text += (text.empty() ? "" : ",") + std::to_string(c);
    return text;
}

std::string loadAverageText() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}
