#include "model/link_state.h"

// The planted fault: a display function forgets the baud it shows.
void ShowOffline(LinkState& link) { link.CommBaud = 0; }
