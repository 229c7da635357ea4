/*
 * Gives Low its body, a constant 1 that needs no state.
 */
#include "low/low.h"

int Low() {
    return 1;
}
