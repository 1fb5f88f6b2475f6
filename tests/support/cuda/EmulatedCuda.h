#pragma once

#include <utility>
#include <vector>

#include <CudaEmulation.h>

// The emulated runtime set up for one test: the given devices (one by default), immediate or
// deferred streams; everything back to the defaults (no device, immediate streams, 512-byte
// pitch, streams not held, the first device current on this thread) when it goes.
class CEmulatedCuda
{
public:
    explicit CEmulatedCuda(mvcuemu::StreamMode mode = mvcuemu::StreamMode::Immediate,
                           std::vector<mvcuemu::EmulatedDevice> devices = {mvcuemu::EmulatedDevice{}})
    {
        mvcuemu::SetDevices(std::move(devices));
        mvcuemu::SetStreamMode(mode);
    }

    ~CEmulatedCuda()
    {
        mvcuemu::HoldStreams(false);
        cudaSetDevice(0);
        mvcuemu::SetStreamMode(mvcuemu::StreamMode::Immediate);
        mvcuemu::SetPitchAlignment(512);
        mvcuemu::SetDevices({});
        cudaGetLastError();
    }

    CEmulatedCuda(const CEmulatedCuda&) = delete;
    CEmulatedCuda& operator=(const CEmulatedCuda&) = delete;
};
