// The context reuse cache. Holds a neutral body until the tables are built with the context
// construction: there is nothing to empty yet. Never destroys a context itself.
#include "store/env_context_cache.h"

// Will clear both tables' slots and park times.
void EnvInitContextCache() {}
