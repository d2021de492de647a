// The status set handlers of the single-value items and the job actions. Placeholder until they are built.
#include "exclude/api_set_simple.h"
