/*
 * Gives High its body, a constant 2, using nothing from src/low.
 */
#include "high/high.h"

int High() {
    return 2;
}
