#pragma once
// Test memory with an inaccessible page right before or right after the bytes handed out, so
// that a read or write just outside them faults even inside uninstrumented libraries, where
// AddressSanitizer does not look.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <sys/mman.h>
#include <unistd.h>

class GuardedBuffer
{
public:
    enum class Guard
    {
        Before,
        After
    };

    GuardedBuffer(std::size_t size, Guard guard) : size_(size)
    {
        const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        const std::size_t dataPages = (size + page - 1) / page;
        mappingSize_ = (dataPages + 2) * page;
        void* mapping = mmap(nullptr, mappingSize_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapping == MAP_FAILED)
            throw std::runtime_error("mmap failed");
        mapping_ = static_cast<std::uint8_t*>(mapping);
        mprotect(mapping_, page, PROT_NONE);
        mprotect(mapping_ + (dataPages + 1) * page, page, PROT_NONE);
        data_ = guard == Guard::Before ? mapping_ + page : mapping_ + (dataPages + 1) * page - size;
    }
    ~GuardedBuffer() { munmap(mapping_, mappingSize_); }
    GuardedBuffer(const GuardedBuffer&) = delete;
    GuardedBuffer& operator=(const GuardedBuffer&) = delete;

    std::uint8_t* data() { return data_; }
    const std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    std::size_t size_;
    std::size_t mappingSize_ = 0;
    std::uint8_t* mapping_ = nullptr;
    std::uint8_t* data_ = nullptr;
};
