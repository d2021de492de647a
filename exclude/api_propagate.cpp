// The dependent-change step of a status set: the model's change rules of what the set touched,
// the derived fields, and the change list of the other status items that now read differently.
// Placeholder until the SetStatus transaction is built.
#include "exclude/api_internal.h"
