// The capability items that answer a list (paper sizes, sources, fonts...). Placeholder until
// the list items are built: their handlers go here and answer 0, nothing offered.
#include "exclude/api_caps.h"
