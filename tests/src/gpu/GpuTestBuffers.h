#pragma once
// Device memory for the kernel tests: arrays of records and small pictures whose rows are longer
// than their width, so that kernels must honour the pitch.

#include <gtest/gtest.h>

#include <CudaRuntime.h>

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

// uchar4 is CUDA's global type, so its comparison and printing live where lookup finds them.
inline bool operator==(const uchar4& a, const uchar4& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

inline std::ostream& operator<<(std::ostream& out, const uchar4& p)
{
    return out << "(" << int{p.x} << ", " << int{p.y} << ", " << int{p.z} << ", " << int{p.w} << ")";
}

namespace multiviewer::testing
{

// A copy of values in device memory, freed with the array.
template <class T>
class GpuArray
{
public:
    explicit GpuArray(const std::vector<T>& values) : m_count(values.size())
    {
        EXPECT_EQ(cudaMalloc(reinterpret_cast<void**>(&m_device), Bytes()), cudaSuccess);
        EXPECT_EQ(cudaMemcpy(m_device, values.data(), Bytes(), cudaMemcpyHostToDevice), cudaSuccess);
    }
    ~GpuArray() { cudaFree(m_device); }
    GpuArray(const GpuArray&) = delete;
    GpuArray& operator=(const GpuArray&) = delete;

    T* Device() const { return m_device; }
    std::vector<T> Read() const
    {
        std::vector<T> values(m_count);
        EXPECT_EQ(cudaMemcpy(values.data(), m_device, Bytes(), cudaMemcpyDeviceToHost), cudaSuccess);
        return values;
    }

private:
    size_t Bytes() const { return (m_count == 0 ? 1 : m_count) * sizeof(T); }

    T* m_device = nullptr;
    size_t m_count;
};

// An RGBA picture of width x height pixels, three pixels of padding after each row.
class GpuPicture
{
public:
    GpuPicture(int width, int height, uchar4 fill)
        : m_width(width), m_height(height), m_pitch(width + 3), m_pixels(static_cast<size_t>(m_pitch) * height, fill),
          m_device(m_pixels)
    {}

    // Sets a pixel before Upload.
    void Set(int x, int y, uchar4 colour) { m_pixels[Index(x, y)] = colour; }
    void Upload()
    {
        EXPECT_EQ(
            cudaMemcpy(m_device.Device(), m_pixels.data(), m_pixels.size() * sizeof(uchar4), cudaMemcpyHostToDevice),
            cudaSuccess);
    }

    uchar4* Device() const { return m_device.Device(); }
    int Pitch() const { return m_pitch; }

    // Compares the device picture, padding included, with a map: one string per row, one
    // character per pixel (padding must keep the fill), each character a colour of the legend.
    void Expect(const std::vector<std::string>& map, const std::vector<std::pair<char, uchar4>>& legend) const
    {
        ASSERT_EQ(map.size(), static_cast<size_t>(m_height));
        const std::vector<uchar4> seen = m_device.Read();
        for (int y = 0; y < m_height; ++y)
        {
            ASSERT_EQ(map[y].size(), static_cast<size_t>(m_width)) << "row " << y;
            for (int x = 0; x < m_pitch; ++x)
            {
                const uchar4 expected = x < m_width ? ColourOf(map[y][x], legend) : m_pixels[Index(x, y)];
                EXPECT_EQ(seen[Index(x, y)], expected) << "at column " << x << ", row " << y;
            }
        }
    }

    uchar4 Read(int x, int y) const { return m_device.Read()[Index(x, y)]; }

private:
    size_t Index(int x, int y) const { return static_cast<size_t>(y) * m_pitch + x; }

    static uchar4 ColourOf(char key, const std::vector<std::pair<char, uchar4>>& legend)
    {
        for (const auto& [k, colour] : legend)
            if (k == key)
                return colour;
        ADD_FAILURE() << "no colour for '" << key << "'";
        return {};
    }

    int m_width;
    int m_height;
    int m_pitch;
    std::vector<uchar4> m_pixels;
    GpuArray<uchar4> m_device;
};

}  // namespace multiviewer::testing
