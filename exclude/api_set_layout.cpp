// The status set handlers of paper, layout and finishing. Placeholder until they are built.
#include "exclude/api_set_layout.h"
