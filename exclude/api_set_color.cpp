// The status set handlers of colour and quality. Placeholder until they are built.
#include "exclude/api_set_color.h"
