#pragma once
// Hot loops are compiled twice, for the baseline x86-64 instruction set and for AVX2; the
// loader picks the AVX2 copy on processors that have it. Not under ThreadSanitizer: the loader
// runs the picking code before the sanitizer's run-time is ready, and the program crashes.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__SANITIZE_THREAD__)
#define IPP_LAYER_VECTORISE __attribute__((target_clones("avx2", "default")))
#else
#define IPP_LAYER_VECTORISE
#endif
