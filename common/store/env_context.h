// The driver context: the record every entry point works on, one per printer and call. Holds
// the printer handles, its own copies of the item and page tables, the shared name tables, the
// model record, the settings, the shared model image, the work block and the resource modules.
// Construction and release live in env_context.cpp (built with the context issue).
#pragma once

#include <cstdint>

#include "vxp/types.h"

struct SettingItemTable;
struct SymbolTable;
struct OptionNameTable;
struct MessageNameTable;
struct PageTable;
struct ModelRecord;
struct ModelImage;
struct WorkBlock;

// The 15 pointer-size slots, in this order.
struct DriverContext {
  HANDLE printer;                   // the spooler handle every printer call uses
  HANDLE printer2;                  // the constructor's second argument, stored unchanged
  uintptr_t pageId;                 // dialog id of the page shown; kept by the page engine
  SettingItemTable* itemTable;      // the context's own copy
  PageTable* pageTable;             // own copy (shared static table in the renderer)
  const SymbolTable* symbols;       // shared, static
  const OptionNameTable* options1;  // shared, static; searched first
  const OptionNameTable* options2;  // shared, static
  const MessageNameTable* messages; // shared, static
  ModelRecord* modelRecord;         // own copy of the build's constant record
  uint8_t* settings;                // the SettingsBuffer; null in partial contexts
  ModelImage* modelImage;           // shared by the process; null in partial contexts
  WorkBlock* work;                  // own work block
  HMODULE resModule1;               // UI resource modules, loaded on first use
  HMODULE resModule2;
};
static_assert(sizeof(DriverContext) == 15 * sizeof(void*));
