// Heap allocations made on the calling thread while counting is on (the global allocation
// functions are replaced for the whole program). Other threads, such as the audio mixer
// and the script watcher, are not counted: they are not the frame.
#pragma once

namespace bench {
void startCountingAllocations();
long stopCountingAllocations();  // allocations since the start
}  // namespace bench
