// The line's handshake lines: DTR and RTS, which the terminal drives (a menu
// check each, the command line's --dtr and --rts, the board reset by a DTR
// pulse), and CTS, DSR, DCD and RI, which the board drives and the status
// tick reads. GUI thread only. A failure here never closes the port: it
// comes back as a text for the caller to show.
#pragma once

#include <cstdint>
#include <string>

#include "base/terminal_types.h"
#include "model/link_state.h"
#include "seams/serial_device.h"

namespace vex {

// How long DTR stays low for a board reset.
constexpr uint32_t kDtrPulseMs = 100;

// Raises or lowers DTR or RTS on the open port and remembers it. Empty on
// success; otherwise what went wrong, in one line ("DTR could not be set
// on ... : the port has no modem lines"). Offline: nothing is called.
std::string SetControlLine(LinkState& link, SerialDevice& device, ControlLine line, bool raised);

// Lowers DTR now and raises it again kDtrPulseMs later (DtrPulseStep);
// empty on success, else as SetControlLine. now: the tick.
std::string PulseDtr(LinkState& link, SerialDevice& device, uint32_t now);

// Every Timer1 tick: ends a DTR pulse once its time is up (a port closed
// meanwhile ends it without a call).
void DtrPulseStep(LinkState& link, SerialDevice& device, uint32_t now);

// Every Timer1 tick: the modem lines of the open port into the state; not
// Known while offline or where the port has none.
void ReadModemLines(LinkState& link, SerialDevice& device);

// "CTS on  DSR off  DCD on  RI off", or "modem lines n/a" when not Known;
// "  (the server does not report DTR/RTS)" after either where a network
// server left a DTR/RTS request unanswered.
std::string ModemLinesText(const ModemLines& lines);

// "--dtr"/"--rts" values and the connection text's flow words.
enum class DtrChoice : uint8_t { Keep, On, Off, Pulse };
enum class RtsChoice : uint8_t { Keep, On, Off };

// Applies the command line's choices right after the port opened; every
// failure's text, one per line, empty when all went well.
std::string ApplyLineChoices(LinkState& link, SerialDevice& device, uint32_t now, DtrChoice dtr, RtsChoice rts);

}  // namespace vex
