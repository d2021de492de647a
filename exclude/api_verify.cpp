// The status verify handlers. Placeholder until they are built.
#include "exclude/api_verify.h"
