/*
 * Turns a variation's address back into its place in the shared table.
 */
#include "ifs/variation.h"
#include <cstdio>

int findVariation(const variation* v) {
    for (int i = 0; variationTable[i]; i++)
        if (variationTable[i] == v) return i;
    std::printf("ERROR: Could not locate variation %s!\n", v->getName().c_str());
    return -1;
}
