#pragma once
// The largest single allocation made through operator new while a watch is alive: readers that
// size buffers from outside numbers are checked to ask for little before they have the data.
#include <cstddef>

class AllocationWatch {
public:
    AllocationWatch();
    ~AllocationWatch();
    AllocationWatch(const AllocationWatch&) = delete;
    AllocationWatch& operator=(const AllocationWatch&) = delete;
    static size_t largest();
};
