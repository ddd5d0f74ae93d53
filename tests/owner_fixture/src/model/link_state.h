// The fixture's record: the port's baud, written by the serial link only.
#pragma once

struct LinkState {
    int CommBaud = 0;
};
