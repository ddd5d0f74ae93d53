// The port polling: moves what the driver holds into the receive ring. GUI
// thread; Timer1Timer calls it after the status line and before the break
// step, and the receive pump calls it when it has emptied the ring.
#pragma once

namespace vex {

class Terminal;

// While online, reads straight into the ring's free space, in as few reads
// as the driver allows, until the driver is empty or the ring is full. A
// full ring leaves the rest with the driver, which on a pseudo-terminal or
// a USB line holds the sender back: nothing received is dropped here. A
// read failure closes the port (message pending for the pump). While a
// file transfer diverts the receive, the bytes go to its helper instead.
void PollPort(Terminal& t);

}  // namespace vex
