#pragma once
#include "ippdefs.h"

// Swaps the two bytes of each of len 16-bit words in place.
IppStatus ippsSwapBytes_16u_I(Ipp16u* pSrcDst, int len);
