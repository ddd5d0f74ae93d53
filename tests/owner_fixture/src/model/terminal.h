/*
 * Holds one link record by value, so each terminal has its own baud.
 */
#pragma once

#include "model/link_state.h"

class Terminal {
public:
    LinkState link;
};
