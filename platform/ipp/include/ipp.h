#pragma once
// The whole image-processing layer: core (start-up, version, memory), signal and image functions.
#include "ippcore.h"
#include "ippi.h"
#include "ipps.h"
