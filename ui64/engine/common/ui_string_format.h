// Filling the places of a resource string. A resource text is outside input: it is never
// handed to a formatter as the format, so a wrong translation can print oddly but can never
// read arguments that are not there.
#pragma once

#include <cstddef>

#include "vxp/types.h"

// Writes format into out with its two "%s" places replaced by first and second, cut at
// capacity - 1 characters and terminated. Returns 1, or 0 with out untouched when the format
// holds any '%' other than exactly two "%s" (or an argument is bad).
int UiFillTwoPlaces(WCHAR* out, size_t capacity, const WCHAR* format, const WCHAR* first,
                    const WCHAR* second);
