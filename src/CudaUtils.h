#pragma once

#include <string>

#include <CudaRuntime.h>

namespace multiviewer
{

// The device to use: the fastest one, or the one a "device=N" argument names. Logs the choice;
// -1 when there is none. A bad "device" argument ends the process.
int FindCudaDevice(int argc, const char** argv);
// The usable device with the highest multiprocessors × clock × cores per multiprocessor among
// those of the newest major version; -1 when no device is usable.
int gpuGetMaxGflopsDeviceId();
// Checks and selects a device named on the command line: its id, or a negative value when it
// cannot be used. Ends the process when there is no device or it does not support CUDA.
int gpuDeviceInit(int deviceId);
// CUDA cores per multiprocessor of a compute capability; 192 (logged) for one not in the table.
int _ConvertSMVer2Cores(int major, int minor);

// True when an argument, after its leading dashes, equals the name up to an optional "=".
bool HasCommandLineFlag(int argc, const char** argv, const char* name);
// The integer after the name (with or without "=") in the last argument that starts with it; 0
// when there is none.
int GetCommandLineInt(int argc, const char** argv, const char* name);
// The number of leading copies of the character; 0 unless at least two characters follow them.
int CountLeadingChars(char character, const char* text);

// Every device's properties to the log.
void LogAllDevices();
// One Info line per property of a device, by section.
void LogDeviceProperty(const cudaDeviceProp& properties, int device);
void LogError(const std::string& text);

}  // namespace multiviewer
