// A ground-floor header that reaches up to the session: the layer check must reject it.
#pragma once

#include "session/receive/receive_pump.h"
