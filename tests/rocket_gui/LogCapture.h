#pragma once

#include <string>
#include <vector>

// Collects every log line written while it exists, as "LEVEL message".
class CLogCapture {
public:
    CLogCapture();
    ~CLogCapture();
    CLogCapture(const CLogCapture&) = delete;
    CLogCapture& operator=(const CLogCapture&) = delete;

    std::vector<std::string> Lines() const;
};
