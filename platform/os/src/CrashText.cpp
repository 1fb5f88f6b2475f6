/*
 * Builds crash report text in one fixed buffer without allocating, and writes it out with plain
 * write calls. Put is the only step that stores a byte. It keeps the last byte for a terminating
 * zero, so Text is always a C string, and it drops whatever no longer fits. The Add methods return
 * the object so calls chain, and WriteTo passes the buffer to WriteAll.
 */
#include "CrashText.h"

#include <cerrno>
#include <string_view>

#include "LogEscape.h"

namespace multiviewer::os
{

bool WriteAll(int fd, const void* bytes, size_t size)
{
    const char* next = static_cast<const char*>(bytes);
    while (size > 0)
    {
        const ssize_t written = write(fd, next, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return false;
        // A write that takes no bytes makes no progress, so it fails with ENOSPC instead of
        // looping forever.
        if (written == 0)
        {
            errno = ENOSPC;
            return false;
        }
        next += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

void CCrashText::Put(char character)
{
    if (m_size + 1 < sizeof m_text)
    {
        m_text[m_size++] = character;
        m_text[m_size] = '\0';
    }
}

CCrashText& CCrashText::Add(const char* text)
{
    for (; text && *text; ++text)
        Put(*text);
    return *this;
}

CCrashText& CCrashText::AddEscapedForLog(const char* text)
{
    const std::string_view bytes = text ? text : "";
    for (size_t at = 0; at < bytes.size();)
    {
        const LogEscapePiece piece = EscapeNextForLog(bytes, at);
        // The loop stops at the first piece that does not fit, so the rest of the text is dropped
        // as well.
        if (m_size + piece.size + 1 > sizeof m_text)
            break;
        for (size_t i = 0; i < piece.size; ++i)
            Put(piece.text[i]);
        at += piece.consumed;
    }
    return *this;
}

CCrashText& CCrashText::EndLine()
{
    if (m_size + 1 == sizeof m_text)
        --m_size;
    Put('\n');
    return *this;
}

CCrashText& CCrashText::AddDecimal(int64_t value, int width)
{
    char digits[24];
    int count = 0;
    // Negating in unsigned arithmetic also covers the lowest int64_t, whose magnitude
    // 9223372036854775808 does not fit the signed type.
    uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    do
    {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude > 0);
    if (value < 0)
        Put('-');
    // The width pads the digits only, not the sign: -5 with width 3 gives -005.
    for (int pad = count; pad < width; ++pad)
        Put('0');
    while (count > 0)
        Put(digits[--count]);
    return *this;
}

CCrashText& CCrashText::AddHex(uint64_t value, int digits)
{
    // High digits beyond the count are dropped: AddHex(0x1AB, 2) gives ab.
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        Put("0123456789abcdef"[(value >> shift) & 0xF]);
    return *this;
}

void CCrashText::Clear()
{
    m_size = 0;
    m_text[0] = '\0';
}

bool CCrashText::WriteTo(int fd) const
{
    return WriteAll(fd, m_text, m_size);
}

}  // namespace multiviewer::os
