// The status set handlers of job type, watermark, identity and security. Placeholder until they are built.
#include "exclude/api_set_job.h"
