// A full snapshot of a context's settings, for code that tries a change and must leave the
// context exactly as it found it: every area of the SettingsBuffer, the state and refresh-request
// word, the changed flag and each item's change marks. It raises no module event and keeps the
// marks set before it was taken (the settings stack does neither).
#pragma once

#include <cstdint>

struct DriverContext;

class DmSettingsSnapshot {
 public:
  DmSettingsSnapshot() = default;
  ~DmSettingsSnapshot();
  DmSettingsSnapshot(const DmSettingsSnapshot&) = delete;
  DmSettingsSnapshot& operator=(const DmSettingsSnapshot&) = delete;

  // Copies the context's settings; 1 when taken, 0 without settings, work block or memory
  // (nothing is kept then). A second Take replaces the first.
  int Take(DriverContext* ctx);
  // Puts everything taken back into the same context; nothing without a snapshot.
  void Restore();

 private:
  void Free();

  DriverContext* ctx_ = nullptr;
  uint8_t* block_ = nullptr;   // the settings, then one change-mark byte per item row
  int32_t rows_ = 0;
  uint32_t stateFlags_ = 0;
  int32_t settingsChanged_ = 0;
};
