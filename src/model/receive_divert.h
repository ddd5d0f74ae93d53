// The receive divert: while a file transfer runs, what the port receives
// goes to the transfer's helper, not to the ring, so the screen, the trace
// and the log get nothing of its bytes. The port polling asks it for room
// and hands it what it read; bytes it has no room for stay with the driver.
#pragma once

#include <cstdint>

namespace vex {

class ReceiveDivert {
public:
    virtual ~ReceiveDivert() = default;
    // How many bytes it takes now; 0 leaves them with the driver.
    virtual uint32_t Room() = 0;
    // Bytes read from the port, at most Room() of them.
    virtual void Put(const uint8_t* bytes, uint32_t n) = 0;
};

}  // namespace vex
