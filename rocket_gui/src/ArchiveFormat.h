#pragma once

#include <cstdint>
#include <string>

// Layout of the data archive: the magic, the size T of the table of contents, the table (per
// file: name length, name with a leading "/", data size), then the data of every file back to
// back in table order. Every integer is a signed 32-bit little-endian number.
namespace multiviewer::archive
{

constexpr char kMagic[4] = {'Q', 'X', 'M', 'V'};
constexpr int64_t kHeaderSize = 8;
constexpr int64_t kIntegerSize = 4;

inline int32_t DecodeInt32(const char* bytes)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[i]);
    return static_cast<int32_t>(value);
}

inline void AppendInt32(std::string& out, int32_t value)
{
    const auto bits = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((bits >> (8 * i)) & 0xFF);
}

}  // namespace multiviewer::archive
