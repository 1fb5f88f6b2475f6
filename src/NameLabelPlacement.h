#pragma once
// Where the name label stands in its name box, for the CPU overlays and the GPU kernels alike:
// both compositors must put a name in the same place.

#if defined(__CUDACC__)
#define MV_NAME_LABEL_FUNCTION __host__ __device__ inline
#else
#define MV_NAME_LABEL_FUNCTION inline
#endif

namespace multiviewer
{

// The label's left edge as an offset from the box's left edge: centred when the label fits, at
// the box's left edge when it is wider, so that a cut name keeps its start (names that share a
// long start differ at their end, and the start is what is read first).
MV_NAME_LABEL_FUNCTION int NameLabelOffset(int boxWidth, int labelWidth)
{
    return labelWidth > boxWidth ? 0 : boxWidth / 2 - labelWidth / 2;
}

}  // namespace multiviewer
