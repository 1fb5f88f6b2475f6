#pragma once

#include <string>

#include <CudaEmulation.h>

// Fails the running test when the emulated CUDA objects alive differ from those alive at its
// start: device and page-locked memory, streams, events and graphics resources. Every test
// program that links mv_cuda_test_support runs this check after each test.
void ExpectNoCudaObjectsLeft(const mvcuemu::LiveObjects& atStart, const std::string& testName);
