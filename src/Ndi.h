#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "NdiSource.h"

// Base of every object that talks to the network video library for one source or one output.
// The first construction in the process starts the library; a library that cannot start ends
// the process with exit code 1.
class CNdi
{
public:
    CNdi();
    virtual ~CNdi() = 0;

    struct FoundSources
    {
        multiviewer::NdiSourceMap Sources;
        uint32_t LastCount = 0;  // sources seen in the last pass
    };

    // Searches with a finder of its own. With wanted names: until all of them are found or
    // 10 s have passed; without: every source seen until the time-out has passed.
    static FoundSources FindSources(const std::vector<std::string>& wanted, std::chrono::seconds timeout);
};
