// The context reuse cache: two small process-wide tables in which released contexts wait a
// short time for the next constructor call of the same printer. Declarations of the parts the
// lock set-up needs; the tables themselves come with the context construction.
#pragma once

// Empties both reuse tables (every slot free, every park time 0).
void EnvInitContextCache();
