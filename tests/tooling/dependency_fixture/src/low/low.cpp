/*
 * Low calls High and subtracts one, so it returns 1.
 */
#include "low/low.h"

#include "high/high.h"

int Low() {
    return High() - 1;
}
