/*
 * Copies the given baud unchanged into the terminal's link, replacing the initial 0.
 */
#include "model/terminal.h"

void OpenedPort(Terminal& t, int baud) { t.link.CommBaud = baud; }
