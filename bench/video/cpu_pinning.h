// Runs a benchmark on a chosen number of CPUs: the calling thread (and every thread it
// starts afterwards, which inherit it) is bound to the least busy CPUs of those it may use.
#pragma once
#include <string>
#include <vector>

// The CPUs this process may run on.
std::vector<int> allowedCpus();

// Binds to `count` of the allowed CPUs, the ones idlest over a short look at /proc/stat.
// False with the reason when fewer are allowed or the binding is refused.
bool pinToCpus(unsigned count, std::string& error);

// "2,5,9,11"
std::string cpuListText(const std::vector<int>& cpus);

// The 1, 5 and 15 minute load averages as /proc/loadavg has them ("12.30 10.10 9.80").
std::string loadAverageText();
