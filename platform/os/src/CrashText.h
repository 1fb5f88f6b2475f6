#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>

namespace multiviewer::os
{

// Formats text into a fixed buffer without allocating, for use inside signal handlers. Text
// beyond the capacity is cut off.
class CCrashText
{
public:
    CCrashText& Add(const char* text);
    CCrashText& AddDecimal(int64_t value, int width = 0);
    CCrashText& AddHex(uint64_t value, int digits = 16);
    // Adds the text escaped as every log line is (LogEscape.h), so that it holds no line break;
    // an escape that does not fit whole is left out.
    CCrashText& AddEscapedForLog(const char* text);
    // Ends the line; when the text is full, its last byte gives way, so that a line cut off
    // still ends.
    CCrashText& EndLine();

    const char* Text() const { return m_text; }
    size_t Size() const { return m_size; }
    void Clear();
    // Writes the text to fd, retrying short writes; false when a write failed (errno says why).
    bool WriteTo(int fd) const;

private:
    void Put(char character);

    char m_text[4096];
    size_t m_size = 0;
};

// Writes all of the bytes to fd, retrying short writes and interrupted calls; false when a write
// failed (errno says why).
bool WriteAll(int fd, const void* bytes, size_t size);

}  // namespace multiviewer::os
