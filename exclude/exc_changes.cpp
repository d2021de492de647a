// The change computation after a base or an update.
#include "exclude/exc_engine.h"

#include <cstring>

#include "common/store/env_memory.h"
#include "exclude/exc_pjl.h"
#include "exclude/exc_session.h"
#include "exclude/exc_text.h"

namespace {

// Frees the text when the scope ends, whatever path leaves it.
struct OwnedText {
  ExcText t{};
  bool ok = false;
  OwnedText() { ok = ExcTextInit(&t) == 0; }
  ~OwnedText() { ExcTextFree(&t); }
  OwnedText(const OwnedText&) = delete;
  OwnedText& operator=(const OwnedText&) = delete;
};

bool IsForceFeedLine(const char* update) {
  if (!update) return false;
  char name[kExcTokenBuffer] = {};
  char value[kExcTokenBuffer] = {};
  return ExcParseSetLine(update, name, value) > 0 &&
         std::strcmp(name, kExcForceFeed.name) == 0;
}

// The bytes of the text up to its first NUL or its counted length.
int32_t TextBytes(const ExcText& t) {
  if (!t.text || t.length <= 0) return 0;
  const void* nul = std::memchr(t.text, 0, static_cast<size_t>(t.length));
  return nul ? static_cast<int32_t>(static_cast<const char*>(nul) - t.text) : t.length;
}

// A zero-filled copy of the text with its NUL; null without memory.
char* CopyWithNul(const ExcText& t, int32_t* length) {
  const int32_t bytes = TextBytes(t);
  char* copy = static_cast<char*>(EnvAllocZeroed(bytes + 1));
  if (!copy) return nullptr;
  if (bytes > 0) std::memcpy(copy, t.text, static_cast<size_t>(bytes));
  *length = bytes + 1;
  return copy;
}

void DropChangeList(ExcSession* s) {
  EnvFreeMemory(s->changeText);
  s->changeText = nullptr;
  s->changeLength = 0;
}

void DropBase(ExcSession* s) {
  EnvFreeMemory(s->baseText);
  s->baseText = nullptr;
  s->baseLength = 0;
}

}  // namespace

int32_t ExcComputeChanges(ExcSession* session, const char* update, int32_t group_result) {
  if (!session || !session->context || !session->slotSet || !session->slotValue) return -1;
  const bool ff_update = IsForceFeedLine(update);
  DropChangeList(session);  // whatever happens below, an earlier list is stale

  // A PUNCHHOLE update has already rebased PUNCH; letting the rules run again would undo it.
  if (group_result != kExcGroupPunchHole) {
    MdlResyncDerivedItems(session->context);
    if (group_result == kExcGroupPunch) ExcRebasePunchType(session);
    ExcRefreshSlots(session, 1);
  }

  OwnedText now;
  if (!now.ok || ExcEmitAllLines(&now.t, session) != 0) return -1;
  if (!ff_update) ExcAppendForceFeedLine(&now.t, session, nullptr, 1);
  int32_t now_length = 0;
  char* now_copy = CopyWithNul(now.t, &now_length);
  if (!now_copy) return -1;

  OwnedText changes;
  if (!changes.ok) {
    EnvFreeMemory(now_copy);
    return -1;
  }
  ExcDiffLines(&changes.t, session->baseText, now_copy, update);
  // FORCEFEED is derived: asking another value only brings back the base's.
  if (ff_update) ExcAppendForceFeedLine(&changes.t, session, update, 0);

  int32_t result = 0;
  if (TextBytes(changes.t) > 0) {
    int32_t length = 0;
    char* list = CopyWithNul(changes.t, &length);
    if (!list) {
      EnvFreeMemory(now_copy);
      return -1;  // no change list; the base stays as it was
    }
    session->changeText = list;
    session->changeLength = length;
    result = 1;
  }

  if (!ff_update && session->baseText) {
    OwnedText rebuilt;
    char* base = nullptr;
    int32_t base_length = 0;
    if (rebuilt.ok) {
      ExcRebuildBase(&rebuilt.t, session, session->baseText, now_copy, update);
      base = CopyWithNul(rebuilt.t, &base_length);
    }
    DropBase(session);
    if (base) {
      session->baseText = base;
      session->baseLength = base_length;
    }
  }
  EnvFreeMemory(now_copy);
  return result;
}
