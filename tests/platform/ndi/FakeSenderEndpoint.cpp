/*
 * Plays a source's sender end by hand. The constructor listens on a Unix socket in the registry
 * folder and claims the registry entry only if listening worked. The destructor releases the claim
 * before closing the socket. AcceptGreeted keeps accepting until a connection delivers a whole
 * greeting.
 */
#include "FakeSenderEndpoint.h"

#include <gtest/gtest.h>

#include "NdiTestSupport.h"
#include "Socket.h"
#include "Wire.h"

namespace ndi_test
{

using namespace ndi_layer;

FakeSenderEndpoint::FakeSenderEndpoint(const std::string& registryFolder, const std::string& name,
                                       const std::string& socketFile)
    : entry_{FullSourceName(name), registryFolder + "/" + socketFile}
{
    listener_ = ListenUnix(entry_.address);
    if (listener_ >= 0)
        registration_ = SourceRegistration::Claim(registryFolder, entry_);
}

FakeSenderEndpoint::~FakeSenderEndpoint()
{
    registration_.reset();
    if (listener_ >= 0)
        CloseSocket(listener_);
}

int FakeSenderEndpoint::AcceptGreeted(uint32_t* features)
{
    for (;;)
    {
        const int fd = AcceptConnection(listener_);
        if (fd < 0)
        {
            ADD_FAILURE() << "accepting a receiver failed";
            return -1;
        }
        MessageHeader header;
        HelloBody hello;
        // A connection that ends before a full header and hello body is closed, and the loop waits
        // for the next one.
        if (ReadBody(fd, header) && ReadBody(fd, hello))
        {
            EXPECT_EQ(header.type, uint32_t(MessageType::Hello)) << "a receiver's first message greets";
            if (features)
                *features = hello.features;
            return fd;
        }
        CloseSocket(fd);
    }
}

}  // namespace ndi_test
