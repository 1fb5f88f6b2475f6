// The GPU compositor's kernels. Each kernel is a thin shell that works out its thread's indices
// and hands them to a per-thread function, so the drawing rules read as plain code. Arithmetic is
// single-precision float and results are truncated, as the conversions' golden values expect.
#include "CudaKernels.h"

#include <cmath>

#include "NameLabelPlacement.h"

namespace multiviewer
{

__device__ uchar4 qx_green = {16, 255, 16, 255};
__device__ uchar4 qx_red = {254, 0, 0, 255};
__device__ uchar4 qx_black = {18, 18, 18, 255};
__device__ uchar4 qx_text_box_black = {15, 15, 15, 178};

// The audio-meter scale from its bottom (entry 0) to its top (entry 99): green up to entry 59,
// then through orange (entry 79) to red.
__device__ uchar4 audiometerGradient[100] = {
    {46, 233, 0, 255},  {46, 233, 0, 255},  {46, 233, 0, 255},  {46, 233, 0, 255},  {46, 233, 0, 255},
    {46, 233, 0, 255},  {46, 233, 0, 255},  {46, 233, 0, 255},  {46, 233, 0, 255},  {46, 233, 0, 255},
    {46, 233, 0, 255},  {46, 233, 0, 255},  {46, 233, 0, 255},  {46, 233, 0, 255},  {46, 233, 0, 255},
    {46, 233, 0, 255},  {46, 233, 0, 255},  {46, 233, 0, 255},  {46, 233, 0, 255},  {46, 233, 0, 255},
    {46, 233, 0, 255},  {46, 233, 0, 255},  {46, 233, 0, 255},  {46, 233, 0, 255},  {46, 233, 0, 255},
    {46, 233, 0, 255},  {46, 233, 0, 255},  {46, 233, 0, 255},  {46, 233, 0, 255},  {46, 233, 0, 255},
    {46, 233, 0, 255},  {46, 233, 0, 255},  {46, 233, 0, 255},  {46, 233, 0, 255},  {46, 233, 0, 255},
    {46, 233, 0, 255},  {46, 233, 0, 255},  {46, 233, 0, 255},  {46, 233, 0, 255},  {46, 233, 0, 255},
    {46, 233, 0, 255},  {46, 233, 0, 255},  {46, 233, 0, 255},  {46, 233, 0, 255},  {46, 233, 0, 255},
    {46, 233, 0, 255},  {46, 233, 0, 255},  {46, 233, 0, 255},  {46, 233, 0, 255},  {46, 233, 0, 255},
    {46, 233, 0, 255},  {46, 233, 0, 255},  {46, 233, 0, 255},  {46, 233, 0, 255},  {46, 233, 0, 255},
    {46, 233, 0, 255},  {46, 233, 0, 255},  {46, 233, 0, 255},  {46, 233, 0, 255},  {46, 233, 0, 255},
    {55, 229, 0, 255},  {66, 225, 0, 255},  {75, 220, 0, 255},  {86, 217, 0, 255},  {96, 212, 0, 255},
    {107, 208, 0, 255}, {117, 203, 0, 255}, {128, 199, 0, 255}, {138, 194, 0, 255}, {148, 190, 0, 255},
    {159, 186, 0, 255}, {169, 181, 0, 255}, {180, 177, 0, 255}, {190, 172, 0, 255}, {201, 168, 0, 255},
    {211, 163, 0, 255}, {221, 160, 0, 255}, {231, 155, 0, 255}, {242, 151, 0, 255}, {253, 147, 0, 255},
    {252, 139, 0, 255}, {252, 132, 0, 255}, {253, 125, 0, 255}, {252, 117, 0, 255}, {252, 110, 0, 255},
    {252, 103, 0, 255}, {252, 95, 0, 255},  {252, 88, 0, 255},  {252, 81, 0, 255},  {254, 73, 0, 255},
    {253, 65, 0, 255},  {253, 58, 0, 255},  {253, 51, 0, 255},  {253, 43, 0, 255},  {253, 36, 0, 255},
    {253, 29, 0, 255},  {252, 21, 0, 255},  {252, 14, 0, 255},  {253, 7, 0, 255},   {254, 0, 0, 255},
};

namespace
{

constexpr int kGradientEntries = 100;
// The name strip's height; its label is centred on row kStripRows / 2.
constexpr int kStripRows = 30;
constexpr int kPairsPerBlock = 128;
constexpr int kTilesPerBlock = 128;
constexpr int kNameTilesPerBlock = 8;
constexpr int kMeterBlockSide = 8;
// Dynamic shared memory the border launch reserves; the kernel does not use it.
constexpr size_t kRectsSharedBytes = 128;

// (a - 1) / b + 1; only for a above 0, since a = 0 wraps around to a huge grid.
unsigned int CeilDiv(unsigned int a, unsigned int b)
{
    return (a - 1) / b + 1;
}

__device__ __forceinline__ size_t PixelIndex(int row, int column, int pitch)
{
    return static_cast<size_t>(row) * static_cast<size_t>(pitch) + static_cast<size_t>(column);
}

// Truncated toward zero, then limited to a byte.
__device__ __forceinline__ unsigned char ToByte(float value)
{
    return static_cast<unsigned char>(fminf(fmaxf(truncf(value), 0.0f), 255.0f));
}

// The translucent box: each colour byte becomes box x a + old x (1 - a), a the box's alpha.
__device__ __forceinline__ void BlendBox(uchar4& pixel)
{
    const uchar4 box = qx_text_box_black;
    const float a = static_cast<float>(box.w / 255.0);
    pixel.x = static_cast<unsigned char>(box.x * a + pixel.x * (1.0f - a));
    pixel.y = static_cast<unsigned char>(box.y * a + pixel.y * (1.0f - a));
    pixel.z = static_cast<unsigned char>(box.z * a + pixel.z * (1.0f - a));
    pixel.w = 255;
}

// White text: a label image's first byte is the text's coverage of the pixel.
__device__ __forceinline__ void BlendText(uchar4& pixel, unsigned char coverage)
{
    const float k = static_cast<float>(coverage / 255.0);
    pixel.x = static_cast<unsigned char>(255.0f * k + pixel.x * (1.0f - k));
    pixel.y = static_cast<unsigned char>(255.0f * k + pixel.y * (1.0f - k));
    pixel.z = static_cast<unsigned char>(255.0f * k + pixel.z * (1.0f - k));
    pixel.w = 255;
}

__device__ __forceinline__ uchar4 RgbOfLuma(float y, float u, float v)
{
    return uchar4{ToByte(y + 1.4747f * v), ToByte(y - 0.16455314f * u - 0.57139188f * v), ToByte(y + 1.8814f * u), 255};
}

__device__ __forceinline__ float LumaOf(const uchar4& p)
{
    return 0.2627f * p.x + 0.678f * p.y + 0.0593f * p.z;
}

__device__ void ConvertPairToRgb(int t, int pairs, const uchar4* source, uchar4* destination)
{
    if (t >= pairs)
        return;
    const uchar4 pair = source[t];
    const float u = pair.x - 128.0f;
    const float v = pair.z - 128.0f;
    destination[2 * t] = RgbOfLuma(pair.y, u, v);
    destination[2 * t + 1] = RgbOfLuma(pair.w, u, v);
}

__device__ void ConvertPairToUyvy(int t, int pairs, const uchar4* source, uchar4* destination)
{
    if (t >= pairs)
        return;
    const uchar4 p0 = source[2 * t];
    const uchar4 p1 = source[2 * t + 1];
    const float r = (p0.x + p1.x) * 0.5f;
    const float g = (p0.y + p1.y) * 0.5f;
    const float b = (p0.z + p1.z) * 0.5f;
    const float cb = -0.13963006f * r - 0.36036992f * g + 0.5f * b + 128.0f;
    const float cr = 0.49996611f * r - 0.45975453f * g - 0.040211570f * b + 128.0f;
    destination[t] = uchar4{ToByte(cb), ToByte(LumaOf(p0)), ToByte(cr), ToByte(LumaOf(p1))};
}

// Ring r covers rows y1 + r and y2 - 1 - r and columns x1 + r and x2 - 1 - r; rings wider than
// the tile are cut to it, so a tile never paints its neighbours.
__device__ void DrawTileBorder(int t, int tiles, const TallyInfo* tally, const Rectangle* rectangles, uchar4* picture,
                               int pitch)
{
    if (t >= tiles)
        return;
    const Rectangle tile = rectangles[t];
    const int width = tile.x2 - tile.x1;
    const int height = tile.y2 - tile.y1;
    if (width < 1 || height < 1)
        return;
    const TallyInfo info = tally[t];
    const uchar4 colour = (info.state & 2) != 0 ? qx_red : info.state == 1 ? qx_green : qx_black;
    const int rings = info.state == 0 ? 1 : info.width;
    for (int r = 0; r < rings && (r < width || r < height); ++r)
    {
        if (r < height)
        {
            for (int x = tile.x1; x < tile.x2; ++x)
            {
                picture[PixelIndex(tile.y1 + r, x, pitch)] = colour;
                picture[PixelIndex(tile.y2 - 1 - r, x, pitch)] = colour;
            }
        }
        if (r < width)
        {
            for (int y = tile.y1; y < tile.y2; ++y)
            {
                picture[PixelIndex(y, tile.x1 + r, pitch)] = colour;
                picture[PixelIndex(y, tile.x2 - 1 - r, pitch)] = colour;
            }
        }
    }
    const uchar4 corner = qx_black;
    picture[PixelIndex(tile.y1, tile.x1, pitch)] = corner;
    picture[PixelIndex(tile.y2 - 1, tile.x1, pitch)] = corner;
    picture[PixelIndex(tile.y1, tile.x2 - 1, pitch)] = corner;
    picture[PixelIndex(tile.y2 - 1, tile.x2 - 1, pitch)] = corner;
}

// Row r of tile t's name strip: the box across the whole tile, the label centred in the tile
// (from the tile's left edge when wider) and in the strip. Rows that would fall outside the tile
// (a tile lower than the strip and its lift) are not drawn.
__device__ void DrawNameRow(int r, int t, int tiles, const Rectangle* rectangles, const SourceNameInfo* infos,
                            const SourceNameWrapper& labels, const TallyInfo* tally, uchar4* picture, int pitch)
{
    if (r >= kStripRows || t >= tiles)
        return;
    const uchar4* label = labels.images[t];
    const SourceNameInfo info = infos[t];
    const Rectangle tile = rectangles[t];
    const int tileWidth = tile.x2 - tile.x1;
    if (label == nullptr || info.isClock != 0 || info.visible == 0 || tileWidth < 1)
        return;
    const int lift = tally[t].state == 0 ? 0 : tally[t].width;
    const int row = tile.y2 - kStripRows - lift + r;
    if (row < tile.y1 || row >= tile.y2)
        return;
    const int labelRow = r + info.height / 2 - kStripRows / 2;
    const bool rowHasText = labelRow >= 0 && labelRow < info.height;
    const int labelStart = NameLabelOffset(tileWidth, info.width);
    for (int c = 0; c < tileWidth; ++c)
    {
        uchar4& pixel = picture[PixelIndex(row, tile.x1 + c, pitch)];
        BlendBox(pixel);
        const int labelColumn = c - labelStart;
        if (rowHasText && labelColumn >= 0 && labelColumn < info.width)
            BlendText(pixel, label[PixelIndex(labelRow, labelColumn, info.width)].x);
    }
}

// Pixel (column c, row r) of bar b: rows above the bar's height are lit in the colour of their
// height on the full scale (its four corner pixels keep the picture); below them stands the
// channel number, centred on the bar and cut to the bar's columns 0 to width.
__device__ void DrawMeterPixel(int b, int c, int r, int bars, const AudioMeterBarInfo* barInfos,
                               const SourceNameInfo* glyphInfos, const ChannelNoWrapper& glyphs, uchar4* picture,
                               int pitch)
{
    if (b >= bars)
        return;
    const AudioMeterBarInfo bar = barInfos[b];
    if (c > bar.width)
        return;
    uchar4& pixel = picture[PixelIndex(bar.y + r, bar.x + c, pitch)];
    if (r < bar.height)
    {
        const bool corner = (c == 0 || c == bar.width) && (r == 0 || r == bar.height - 1);
        if (corner || bar.fullHeight < 1)
            return;
        const unsigned int entry = static_cast<unsigned int>(bar.height - r) * (kGradientEntries - 1) /
                                   static_cast<unsigned int>(bar.fullHeight);
        pixel = audiometerGradient[entry < kGradientEntries ? entry : kGradientEntries - 1];
        return;
    }
    if (bar.channel < 0 || bar.channel >= kChannelGlyphCount || glyphs.images[bar.channel] == nullptr)
        return;
    const SourceNameInfo glyph = glyphInfos[bar.channel];
    const int glyphRow = r - bar.height;
    const int glyphColumn = c + glyph.width / 2 - bar.width / 2;
    if (glyphRow < glyph.height && glyphColumn >= 0 && glyphColumn < glyph.width)
        BlendText(pixel, glyphs.images[bar.channel][PixelIndex(glyphRow, glyphColumn, glyph.width)].x);
}

__device__ void DrawFpsRow(int r, const SourceNameInfo& info, const uchar4* image, uchar4* picture, int pitch)
{
    if (r >= info.height || info.width < 1 || image == nullptr)
        return;
    for (int c = 0; c < info.width; ++c)
    {
        uchar4& pixel = picture[PixelIndex(r, c, pitch)];
        BlendBox(pixel);
        BlendText(pixel, image[PixelIndex(r, c, info.width)].x);
    }
}

__device__ __forceinline__ int ThreadX()
{
    return static_cast<int>(blockIdx.x * blockDim.x + threadIdx.x);
}

__device__ __forceinline__ int ThreadY()
{
    return static_cast<int>(blockIdx.y * blockDim.y + threadIdx.y);
}

__device__ __forceinline__ int ThreadZ()
{
    return static_cast<int>(blockIdx.z * blockDim.z + threadIdx.z);
}

}  // namespace

__global__ void ConvertUYVYToRGBKernel(int pairs, const uchar4* source, uchar4* destination)
{
    ConvertPairToRgb(ThreadX(), pairs, source, destination);
}

__global__ void ConvertRGBToUYVYKernel(int pairs, const uchar4* source, uchar4* destination)
{
    ConvertPairToUyvy(ThreadX(), pairs, source, destination);
}

__global__ void ConvertRGBToUYVYRowsKernel(int pairsPerRow, int rows, const uchar4* source, int sourcePitch,
                                           uchar4* destination, int destinationPitch)
{
    const int row = ThreadY();
    if (row >= rows)
        return;
    ConvertPairToUyvy(ThreadX(), pairsPerRow, source + PixelIndex(row, 0, sourcePitch),
                      destination + PixelIndex(row, 0, destinationPitch));
}

__global__ void DrawRectsKernel(int tiles, const TallyInfo* tally, const Rectangle* rectangles, uchar4* picture,
                                int pitch)
{
    DrawTileBorder(ThreadX(), tiles, tally, rectangles, picture, pitch);
}

__global__ void DrawSourceNamesKernel(int tiles, const Rectangle* rectangles, const SourceNameInfo* infos,
                                      SourceNameWrapper labels, const TallyInfo* tally, uchar4* picture, int pitch)
{
    DrawNameRow(ThreadY(), ThreadZ(), tiles, rectangles, infos, labels, tally, picture, pitch);
}

__global__ void DrawAudioMetersKernel(int bars, const AudioMeterBarInfo* barInfos, const SourceNameInfo* glyphInfos,
                                      ChannelNoWrapper glyphs, uchar4* picture, int pitch)
{
    DrawMeterPixel(ThreadX(), ThreadY(), ThreadZ(), bars, barInfos, glyphInfos, glyphs, picture, pitch);
}

__global__ void DrawFpsKernel(SourceNameInfo info, const uchar4* image, uchar4* picture, int pitch)
{
    DrawFpsRow(ThreadY(), info, image, picture, pitch);
}

cudaError_t LaunchConvertUYVYToRGB(cudaStream_t stream, int pixels, const uchar4* source, uchar4* destination)
{
    const int pairs = pixels / 2;
    if (pairs < 1)
        return cudaSuccess;
    MV_LAUNCH(ConvertUYVYToRGBKernel, dim3(CeilDiv(pairs, kPairsPerBlock)), dim3(kPairsPerBlock), 0, stream)
    (pairs, source, destination);
    return cudaGetLastError();
}

cudaError_t LaunchConvertRGBToUYVY(cudaStream_t stream, int pixels, const uchar4* source, uchar4* destination)
{
    const int pairs = pixels / 2;
    if (pairs < 1)
        return cudaSuccess;
    MV_LAUNCH(ConvertRGBToUYVYKernel, dim3(CeilDiv(pairs, kPairsPerBlock)), dim3(kPairsPerBlock), 0, stream)
    (pairs, source, destination);
    return cudaGetLastError();
}

cudaError_t LaunchConvertRGBToUYVYRows(cudaStream_t stream, int width, int height, const uchar4* source,
                                       int sourcePitch, uchar4* destination, int destinationPitch)
{
    const int pairs = width / 2;
    if (pairs < 1 || height < 1)
        return cudaSuccess;
    MV_LAUNCH(ConvertRGBToUYVYRowsKernel, dim3(CeilDiv(pairs, kPairsPerBlock), height), dim3(kPairsPerBlock), 0, stream)
    (pairs, height, source, sourcePitch, destination, destinationPitch);
    return cudaGetLastError();
}

cudaError_t LaunchDrawRects(cudaStream_t stream, int tiles, const TallyInfo* tally, const Rectangle* rectangles,
                            uchar4* picture, int pitch)
{
    if (tiles < 1)
        return cudaSuccess;
    MV_LAUNCH(DrawRectsKernel, dim3(CeilDiv(tiles, kTilesPerBlock)), dim3(kTilesPerBlock), kRectsSharedBytes, stream)
    (tiles, tally, rectangles, picture, pitch);
    return cudaGetLastError();
}

cudaError_t LaunchDrawSourceNames(cudaStream_t stream, int tiles, const Rectangle* rectangles,
                                  const SourceNameInfo* infos, const SourceNameWrapper* labels, const TallyInfo* tally,
                                  uchar4* picture, int pitch)
{
    if (tiles < 1)
        return cudaSuccess;
    MV_LAUNCH(DrawSourceNamesKernel, dim3(1, 1, CeilDiv(tiles, kNameTilesPerBlock)),
              dim3(1, kStripRows, kNameTilesPerBlock), 0, stream)
    (tiles, rectangles, infos, *labels, tally, picture, pitch);
    return cudaGetLastError();
}

cudaError_t LaunchDrawAudioMeters(cudaStream_t stream, int bars, int rows, int columns,
                                  const AudioMeterBarInfo* barInfos, const SourceNameInfo* glyphInfos,
                                  const ChannelNoWrapper* glyphs, uchar4* picture, int pitch)
{
    if (bars < 1 || rows < 1 || columns < 1)
        return cudaSuccess;
    MV_LAUNCH(DrawAudioMetersKernel,
              dim3(CeilDiv(bars, kMeterBlockSide), CeilDiv(columns, kMeterBlockSide), CeilDiv(rows, kMeterBlockSide)),
              dim3(kMeterBlockSide, kMeterBlockSide, kMeterBlockSide), 0, stream)
    (bars, barInfos, glyphInfos, *glyphs, picture, pitch);
    return cudaGetLastError();
}

cudaError_t LaunchDrawFps(cudaStream_t stream, const SourceNameInfo* info, const uchar4* image, uchar4* picture,
                          int pitch)
{
    if (info->width < 1 || info->height < 1)
        return cudaSuccess;
    MV_LAUNCH(DrawFpsKernel, dim3(1), dim3(1, info->height), 0, stream)(*info, image, picture, pitch);
    return cudaGetLastError();
}

}  // namespace multiviewer
