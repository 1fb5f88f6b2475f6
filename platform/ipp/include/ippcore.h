#pragma once
#include "ippdefs.h"

// Selects the processor-specific code paths once, before any worker thread runs an image
// function (the underlying library would otherwise detect them lazily, racing on first use).
IppStatus ippInit();

// Name and version of this layer; the strings live as long as the process.
const IppLibraryVersion* ippiGetLibVersion();

// Scratch memory aligned to 64 bytes; null for a length below 1 or when memory runs out.
Ipp8u* ippsMalloc_8u(int length);
// Frees memory from ippsMalloc_8u; null is ignored.
void ippsFree(void* pointer);
