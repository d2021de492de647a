// What every install event does around the install: the install-event scope (contexts made
// meanwhile on this thread use the shared data folder), optionally the global mutex, and the
// install stamp afterwards, written only when the install was done unless the event asks for it
// anyway.
#include "common/store/env_context.h"
#include "common/store/env_locks.h"
#include "common/store/env_log.h"
#include "ui64/setup/common/inst_events.h"

int InstRunInstallEvent(HANDLE printer, DEVMODEW* buffer, int install_type, InstEventStamp stamp,
                        bool hold_mutex) {
  int result;
  {
    EnvSharedFolderScope scope;
    if (hold_mutex) EnvLockGlobalMutex(nullptr);
    result = InstInitializePrinter(printer, buffer, install_type);
    if (hold_mutex) EnvUnlockGlobalMutex(nullptr);
  }
  // The stamp's own failure does not change the event's result: the next check repeats it.
  if ((result == kInstInitDone || stamp.evenOnFailure) &&
      !InstWriteInstallStamp(printer, stamp.type, stamp.target))
    EnvLogNote(nullptr, "install", u"install stamp not written");
  return result;
}
