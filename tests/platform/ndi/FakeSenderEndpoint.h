// A source announced in the test's registry whose sender end the test plays itself: receivers
// of the source connect to its listening socket, and the test answers them byte by byte.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Registry.h"

namespace ndi_test
{

class FakeSenderEndpoint
{
public:
    // Listens on socketFile in the registry folder and announces the source as name.
    FakeSenderEndpoint(const std::string& registryFolder, const std::string& name, const std::string& socketFile);
    ~FakeSenderEndpoint();
    FakeSenderEndpoint(const FakeSenderEndpoint&) = delete;
    FakeSenderEndpoint& operator=(const FakeSenderEndpoint&) = delete;

    // False when the socket or the announcement could not be made.
    bool Ready() const { return listener_ >= 0 && registration_ != nullptr; }
    // The source's full name, for receivers to connect to.
    const std::string& FullName() const { return entry_.name; }
    int Listener() const { return listener_; }

    // The next connection whose receiver greets, with the features it asked for. Connections
    // that close before greeting (receivers of an earlier case, gone meanwhile) are skipped.
    int AcceptGreeted(uint32_t* features = nullptr);

private:
    ndi_layer::SourceEntry entry_;
    int listener_ = -1;
    std::unique_ptr<ndi_layer::SourceRegistration> registration_;
};

}  // namespace ndi_test
