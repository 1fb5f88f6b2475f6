/*
 * Declares the part of the CUDA runtime API the program uses, for builds that link an emulated
 * runtime: vector and grid types, error codes and option enums, the device-property record, opaque
 * handle types, and the prototypes of the runtime calls. The two symbol-copy templates are defined
 * in place, since in this flavour a device variable is an ordinary object that can be copied with
 * memcpy. Callers reach these through CudaRuntime.h, so code written against them builds unchanged
 * against the real runtime.
 */
#pragma once

// Declarations of the CUDA runtime subset that the program calls, for the emulated flavour
// (include CudaRuntime.h, not this file). Names, values and signatures follow the public runtime
// API documentation, so the same sources compile against the real runtime.

#include <cstddef>
#include <cstring>

// Vector types and grid shapes.
struct uint3
{
    unsigned int x, y, z;
};

// Dimensions that are not given default to 1, so dim3(256) is a 256 x 1 x 1 shape and dim3() a
// single element. The uint3 conversions let a dim3 and a uint3 stand in for each other.
struct dim3
{
    unsigned int x, y, z;
    constexpr dim3(unsigned int vx = 1, unsigned int vy = 1, unsigned int vz = 1) : x(vx), y(vy), z(vz) {}
    constexpr dim3(uint3 v) : x(v.x), y(v.y), z(v.z) {}
    constexpr operator uint3() const { return {x, y, z}; }
};

// Each vector type is aligned to its own size (4, 8 and 16 bytes), so arrays of them have no
// padding and every element starts on a multiple of its size.
struct alignas(4) uchar4
{
    unsigned char x, y, z, w;
};

struct alignas(8) int2
{
    int x, y;
};

struct alignas(16) float4
{
    float x, y, z, w;
};

inline constexpr uchar4 make_uchar4(unsigned char x, unsigned char y, unsigned char z, unsigned char w)
{
    return {x, y, z, w};
}

inline constexpr int2 make_int2(int x, int y)
{
    return {x, y};
}

inline constexpr float4 make_float4(float x, float y, float z, float w)
{
    return {x, y, z, w};
}

enum cudaError
{
    // cudaSuccess is zero, so every failure is a nonzero code and a result can be tested as a
    // boolean.
    cudaSuccess = 0,
    cudaErrorInvalidValue = 1,
    cudaErrorMemoryAllocation = 2,
    cudaErrorInitializationError = 3,
    cudaErrorInvalidConfiguration = 9,
    cudaErrorInvalidPitchValue = 12,
    cudaErrorInvalidSymbol = 13,
    cudaErrorInvalidHostPointer = 16,
    cudaErrorInvalidDevicePointer = 17,
    cudaErrorInvalidMemcpyDirection = 21,
    cudaErrorInsufficientDriver = 35,
    cudaErrorNoDevice = 100,
    cudaErrorInvalidDevice = 101,
    cudaErrorMapBufferObjectFailed = 205,
    cudaErrorUnmapBufferObjectFailed = 206,
    cudaErrorAlreadyMapped = 208,
    cudaErrorNotMapped = 211,
    cudaErrorNotMappedAsArray = 212,
    cudaErrorNotMappedAsPointer = 213,
    cudaErrorInvalidGraphicsContext = 219,
    cudaErrorInvalidResourceHandle = 400,
    cudaErrorNotReady = 600,
    cudaErrorLaunchFailure = 719,
    cudaErrorNotSupported = 801,
    cudaErrorUnknown = 999,
};
// A C-style typedef, so cudaError and cudaError_t name the same type.
typedef enum cudaError cudaError_t;

enum cudaMemcpyKind
{
    cudaMemcpyHostToHost = 0,
    cudaMemcpyHostToDevice = 1,
    cudaMemcpyDeviceToHost = 2,
    cudaMemcpyDeviceToDevice = 3,
    cudaMemcpyDefault = 4,
};

// These are the values that cudaDeviceGetAttribute reports for cudaDevAttrComputeMode.
enum cudaComputeMode
{
    cudaComputeModeDefault = 0,
    cudaComputeModeExclusive = 1,
    cudaComputeModeProhibited = 2,
    cudaComputeModeExclusiveProcess = 3,
};

enum cudaDeviceAttr
{
    cudaDevAttrMaxThreadsPerBlock = 1,
    cudaDevAttrClockRate = 13,
    cudaDevAttrGpuOverlap = 15,
    cudaDevAttrMultiProcessorCount = 16,
    cudaDevAttrKernelExecTimeout = 17,
    cudaDevAttrComputeMode = 20,
    cudaDevAttrMemoryClockRate = 36,
    cudaDevAttrComputeCapabilityMajor = 75,
    cudaDevAttrComputeCapabilityMinor = 76,
};

// The flags are distinct powers of two, so they combine with bitwise or; None is 0.
enum cudaGraphicsRegisterFlags
{
    cudaGraphicsRegisterFlagsNone = 0,
    cudaGraphicsRegisterFlagsReadOnly = 1,
    cudaGraphicsRegisterFlagsWriteDiscard = 2,
    cudaGraphicsRegisterFlagsSurfaceLoadStore = 4,
    cudaGraphicsRegisterFlagsTextureGather = 8,
};

// Each flag is a separate bit, so cudaHostAllocPortable | cudaHostAllocMapped is 0x03; the Default
// values of 0 mean no flag.
#define cudaHostAllocDefault 0x00
#define cudaHostAllocPortable 0x01
#define cudaHostAllocMapped 0x02
#define cudaHostAllocWriteCombined 0x04
#define cudaStreamDefault 0x00
#define cudaStreamNonBlocking 0x01
#define cudaEventDefault 0x00
#define cudaEventBlockingSync 0x01
#define cudaEventDisableTiming 0x02

// The fields the program reads; the same names as the real record.
struct cudaDeviceProp
{
    // A fixed buffer of 256 chars that holds the device name as a NUL-terminated string.
    char name[256];
    size_t totalGlobalMem;
    size_t sharedMemPerBlock;
    int regsPerBlock;
    int warpSize;
    size_t memPitch;
    int maxThreadsPerBlock;
    int maxThreadsDim[3];
    int maxGridSize[3];
    size_t totalConstMem;
    int major;
    int minor;
    size_t textureAlignment;
    size_t texturePitchAlignment;
    // The same count that cudaDeviceGetAttribute reports for cudaDevAttrMultiProcessorCount.
    int multiProcessorCount;
    int integrated;
    int canMapHostMemory;
    int maxTexture1D;
    int maxTexture2D[2];
    int maxTexture3D[3];
    int maxSurface1D;
    int maxSurface2D[2];
    int maxSurface3D[3];
    size_t surfaceAlignment;
    int concurrentKernels;
    int ECCEnabled;
    int pciBusID;
    int pciDeviceID;
    int pciDomainID;
    int tccDriver;
    int asyncEngineCount;
    int unifiedAddressing;
    int memoryBusWidth;
    int l2CacheSize;
    int maxThreadsPerMultiProcessor;
};

// Each handle is a pointer to an incomplete struct, so callers can hold, copy and compare it but
// cannot look inside. A null stream is the default stream, which the stream = 0 default arguments
// below rely on.
typedef struct MvEmulatedStream* cudaStream_t;
typedef struct MvEmulatedEvent* cudaEvent_t;
typedef struct MvEmulatedGraphicsResource* cudaGraphicsResource_t;
typedef struct MvEmulatedArray* cudaArray_t;

// Errors. A failing call also becomes the calling thread's last error.
const char* cudaGetErrorString(cudaError_t error);
const char* cudaGetErrorName(cudaError_t error);
// cudaGetLastError returns the thread's last error and resets it to cudaSuccess;
// cudaPeekAtLastError returns it and leaves it in place.
cudaError_t cudaGetLastError();
cudaError_t cudaPeekAtLastError();

// Devices. The current device is per host thread, 0 until the thread sets another.
cudaError_t cudaGetDeviceCount(int* count);
cudaError_t cudaGetDeviceProperties(cudaDeviceProp* properties, int device);
cudaError_t cudaDeviceGetAttribute(int* value, cudaDeviceAttr attribute, int device);
cudaError_t cudaSetDevice(int device);
cudaError_t cudaGetDevice(int* device);
// Blocks the calling thread until all earlier work on the current device has finished.
cudaError_t cudaDeviceSynchronize();

// Memory.
cudaError_t cudaMalloc(void** pointer, size_t size);
// width is in bytes. On return pitch holds the row stride in bytes, at least width, and row r
// starts at pointer + r * pitch; for 1280 RGBA pixels width is 5120.
cudaError_t cudaMallocPitch(void** pointer, size_t* pitch, size_t width, size_t height);
cudaError_t cudaFree(void* pointer);
cudaError_t cudaHostAlloc(void** pointer, size_t size, unsigned int flags);
cudaError_t cudaMallocHost(void** pointer, size_t size);
cudaError_t cudaFreeHost(void* pointer);
cudaError_t cudaMemset(void* pointer, int value, size_t count);
cudaError_t cudaMemsetAsync(void* pointer, int value, size_t count, cudaStream_t stream = 0);
cudaError_t cudaMemcpy(void* destination, const void* source, size_t count, cudaMemcpyKind kind);
cudaError_t cudaMemcpyAsync(void* destination, const void* source, size_t count, cudaMemcpyKind kind,
                            cudaStream_t stream = 0);
// width is the byte count of each row and height the number of rows; each pitch must be at least
// width.
cudaError_t cudaMemcpy2D(void* destination, size_t destinationPitch, const void* source, size_t sourcePitch,
                         size_t width, size_t height, cudaMemcpyKind kind);
cudaError_t cudaMemcpy2DAsync(void* destination, size_t destinationPitch, const void* source, size_t sourcePitch,
                              size_t width, size_t height, cudaMemcpyKind kind, cudaStream_t stream = 0);

// Device variables: in the emulation a device variable is an ordinary object.
template <class T>
cudaError_t cudaMemcpyFromSymbol(void* destination, const T& symbol, size_t count = sizeof(T), size_t offset = 0,
                                 cudaMemcpyKind kind = cudaMemcpyDeviceToHost)
{
    // The copy must fit inside the object: with sizeof(T) 16, offset 8 and count 8 pass, while
    // offset 12 and count 8 return cudaErrorInvalidValue. The direction must be DeviceToHost or
    // Default.
    if (offset + count > sizeof(T) || (kind != cudaMemcpyDeviceToHost && kind != cudaMemcpyDefault))
        return cudaErrorInvalidValue;
    std::memcpy(destination, reinterpret_cast<const unsigned char*>(&symbol) + offset, count);
    return cudaSuccess;
}

// This mirrors cudaMemcpyFromSymbol with the same bounds rule, but it requires HostToDevice or
// Default and writes the bytes into the symbol.
template <class T>
cudaError_t cudaMemcpyToSymbol(T& symbol, const void* source, size_t count = sizeof(T), size_t offset = 0,
                               cudaMemcpyKind kind = cudaMemcpyHostToDevice)
{
    if (offset + count > sizeof(T) || (kind != cudaMemcpyHostToDevice && kind != cudaMemcpyDefault))
        return cudaErrorInvalidValue;
    std::memcpy(reinterpret_cast<unsigned char*>(&symbol) + offset, source, count);
    return cudaSuccess;
}

// Streams and events.
cudaError_t cudaStreamCreate(cudaStream_t* stream);
cudaError_t cudaStreamCreateWithFlags(cudaStream_t* stream, unsigned int flags);
cudaError_t cudaStreamDestroy(cudaStream_t stream);
cudaError_t cudaStreamSynchronize(cudaStream_t stream);
cudaError_t cudaStreamQuery(cudaStream_t stream);
cudaError_t cudaStreamGetFlags(cudaStream_t stream, unsigned int* flags);
cudaError_t cudaStreamWaitEvent(cudaStream_t stream, cudaEvent_t event, unsigned int flags = 0);
cudaError_t cudaEventCreate(cudaEvent_t* event);
cudaError_t cudaEventCreateWithFlags(cudaEvent_t* event, unsigned int flags);
cudaError_t cudaEventDestroy(cudaEvent_t event);
cudaError_t cudaEventRecord(cudaEvent_t event, cudaStream_t stream = 0);
cudaError_t cudaEventSynchronize(cudaEvent_t event);
cudaError_t cudaEventQuery(cudaEvent_t event);
// Gives the time in milliseconds between two events that have both completed; events created with
// cudaEventDisableTiming cannot be timed.
cudaError_t cudaEventElapsedTime(float* milliseconds, cudaEvent_t start, cudaEvent_t end);
