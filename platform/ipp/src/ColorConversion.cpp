// CbYCr 4:2:2 to BGRA with ITU-R BT.601, video-range luma (16..235) and chroma (16..240).
// libyuv has this conversion, but its 6-bit coefficients miss the formula by up to 3 levels;
// this loop keeps 16 fractional bits and stays within half a level.
#include "ImageChecks.h"
#include "ippi.h"

#include <algorithm>
#include <cstddef>

namespace {

constexpr int kShift = 16;
constexpr double kScale = 1 << kShift;
constexpr double kKr = 0.299, kKb = 0.114, kKg = 1 - kKr - kKb;
constexpr double kLumaGain = 255.0 / 219.0;
constexpr double kChromaGain = 255.0 / 224.0;

constexpr int Fixed(double value) { return static_cast<int>(value * kScale + 0.5); }

constexpr int kY = Fixed(kLumaGain);
constexpr int kRFromCr = Fixed(2 * (1 - kKr) * kChromaGain);
constexpr int kBFromCb = Fixed(2 * (1 - kKb) * kChromaGain);
constexpr int kGFromCb = Fixed(2 * (1 - kKb) * kKb / kKg * kChromaGain);
constexpr int kGFromCr = Fixed(2 * (1 - kKr) * kKr / kKg * kChromaGain);
constexpr int kRound = 1 << (kShift - 1);

inline Ipp8u ToByte(int fixed) { return static_cast<Ipp8u>(std::clamp((fixed + kRound) >> kShift, 0, 255)); }

void ConvertRow(const Ipp8u* __restrict src, Ipp8u* __restrict dst, int pairs, Ipp8u alpha) {
  for (int p = 0; p < pairs; ++p) {
    const int cb = src[4 * p] - 128, cr = src[4 * p + 2] - 128;
    const int red = kRFromCr * cr;
    const int green = -kGFromCb * cb - kGFromCr * cr;
    const int blue = kBFromCb * cb;
    for (int k = 0; k < 2; ++k) {
      const int luma = kY * (src[4 * p + 1 + 2 * k] - 16);
      Ipp8u* pixel = dst + 8 * p + 4 * k;
      pixel[0] = ToByte(luma + blue);
      pixel[1] = ToByte(luma + green);
      pixel[2] = ToByte(luma + red);
      pixel[3] = alpha;
    }
  }
}

}  // namespace

IppStatus ippiCbYCr422ToBGR_8u_C2C4R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                                     IppiSize roiSize, Ipp8u aval) {
  const IppStatus status = ipp_detail::CheckImagePair(pSrc, srcStep, 2, pDst, dstStep, 4, roiSize);
  if (status != ippStsNoErr) return status;
  if (roiSize.width % 2 != 0) return ippStsSizeErr;
  for (int row = 0; row < roiSize.height; ++row)
    ConvertRow(pSrc + static_cast<std::ptrdiff_t>(row) * srcStep, pDst + static_cast<std::ptrdiff_t>(row) * dstStep,
               roiSize.width / 2, aval);
  return ippStsNoErr;
}
