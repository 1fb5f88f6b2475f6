// The reading end of a receiver's connection: the bytes of the stream, and the descriptors
// that a sender passes along with them. A descriptor that nothing asks for is closed, and a
// peer that sends more than a few at once is refused, so none can pile up.
#pragma once

#include <cstddef>
#include <deque>
#include <vector>

namespace ndi_layer
{

class InboundStream
{
public:
    explicit InboundStream(int fd) : fd_(fd) {}
    ~InboundStream();  // closes the descriptors not taken; the socket stays open
    InboundStream(const InboundStream&) = delete;
    InboundStream& operator=(const InboundStream&) = delete;

    // Fills the whole buffer; false on end of stream, error, or too many descriptors.
    bool Read(void* data, size_t size);
    template <typename Body>
    bool ReadBody(Body& body)
    {
        return Read(&body, sizeof body);
    }
    // Reads a metadata text of the given length and appends a terminating zero.
    bool ReadText(size_t bytes, std::vector<char>& text);

    // The oldest descriptor received and not yet taken, now the caller's; -1 when none.
    int TakeDescriptor();
    bool HoldsDescriptors() const { return !descriptors_.empty(); }

private:
    static constexpr size_t kMaxHeldDescriptors = 2;
    const int fd_;
    std::deque<int> descriptors_;
};

}  // namespace ndi_layer
