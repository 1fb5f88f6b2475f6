# MV_CUDA chooses the CUDA flavour: "real" builds kernels with nvcc and links the toolkit's
# runtime, "emu" builds them with the C++ compiler against our emulated runtime, "auto" (the
# default) takes real when nvcc is found. Sanitizer builds always emulate: the tests run on
# machines without a GPU or toolkit, and the sanitizers watch the emulated device memory.
# Sets MV_CUDA_FLAVOUR to real or emu.
set(MV_CUDA auto CACHE STRING "CUDA flavour: auto, real or emu")
set_property(CACHE MV_CUDA PROPERTY STRINGS auto real emu)

if(MV_SANITIZE)
  set(MV_CUDA_FLAVOUR emu)
elseif(MV_CUDA STREQUAL "emu")
  set(MV_CUDA_FLAVOUR emu)
elseif(MV_CUDA STREQUAL "real" OR MV_CUDA STREQUAL "auto")
  include(CheckLanguage)
  if(NOT CMAKE_CUDA_COMPILER AND EXISTS /usr/local/cuda/bin/nvcc)
    set(CMAKE_CUDA_COMPILER /usr/local/cuda/bin/nvcc)
  endif()
  check_language(CUDA)
  if(CMAKE_CUDA_COMPILER)
    set(MV_CUDA_FLAVOUR real)
  elseif(MV_CUDA STREQUAL "real")
    message(FATAL_ERROR "MV_CUDA=real, but no CUDA compiler (nvcc) was found")
  else()
    set(MV_CUDA_FLAVOUR emu)
  endif()
else()
  message(FATAL_ERROR "MV_CUDA must be auto, real or emu, not '${MV_CUDA}'")
endif()

if(MV_CUDA_FLAVOUR STREQUAL "real")
  # Machine code for the lowest supported GPUs (compute capability 7.5) plus PTX for the same
  # target, which newer GPUs compile when the program starts.
  if(NOT DEFINED CMAKE_CUDA_ARCHITECTURES)
    set(CMAKE_CUDA_ARCHITECTURES 75-real 75-virtual)
  endif()
  if(NOT CMAKE_CUDA_HOST_COMPILER)
    set(CMAKE_CUDA_HOST_COMPILER ${CMAKE_CXX_COMPILER})
  endif()
  enable_language(CUDA)
  # CMake 3.25 does not know nvcc's C++20 switch; kernel sources use the same standard as the rest.
  set(CMAKE_CUDA20_STANDARD_COMPILE_OPTION -std=c++20)
  set(CMAKE_CUDA20_EXTENSION_COMPILE_OPTION -std=c++20)
  set(CMAKE_CUDA_STANDARD 20)
  set(CMAKE_CUDA_STANDARD_REQUIRED ON)
  set(CMAKE_CUDA_EXTENSIONS OFF)
  find_package(CUDAToolkit REQUIRED)
endif()
message(STATUS "CUDA flavour: ${MV_CUDA_FLAVOUR}")

# mv_add_cuda_sources(target files...): adds kernel sources (*.cu) to a target, compiled by
# nvcc in the real flavour and as C++ in the emulated one.
function(mv_add_cuda_sources target)
  target_sources(${target} PRIVATE ${ARGN})
  if(NOT MV_CUDA_FLAVOUR STREQUAL "real")
    # Kernels work on finite values only (bytes and their products): the C++ compiler may then
    # use the processor's min and max instructions for fminf and fmaxf instead of calls into the
    # maths library, as the device does. Debug builds optimise them too: a grid runs every GPU
    # thread as a chain of host calls (launch wrapper, kernel, device functions) that the
    # sanitizers otherwise instrument call by call, which made a 720p tick take about twice as
    # long; the kernels' memory accesses stay checked either way.
    set_source_files_properties(${ARGN} TARGET_DIRECTORY ${target} PROPERTIES LANGUAGE CXX
      COMPILE_OPTIONS "-ffinite-math-only;-fno-math-errno;$<$<CONFIG:Debug>:-O2>")
  endif()
endfunction()
