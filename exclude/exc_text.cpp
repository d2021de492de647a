// The growable text of the settings session. Owns the block a text points at. Never writes
// past `capacity`, never loses what was written when a block cannot be grown, never computes
// a size that wraps around 32 bits.
#include "exclude/exc_text.h"

#include <cstring>

#include "common/store/env_memory.h"

int ExcTextInit(ExcText* text) {
  if (text == nullptr) return -1;
  text->length = 0;
  text->text = static_cast<char*>(EnvAllocZeroed(kExcTextStep));
  text->capacity = text->text != nullptr ? kExcTextStep : 0;
  return text->text != nullptr ? 0 : -1;
}

void ExcTextFree(ExcText* text) {
  if (text == nullptr) return;
  EnvFreeMemory(text->text);
  text->text = nullptr;
  text->capacity = 0;
  text->length = 0;
}

int ExcTextReserve(ExcText* text, int32_t bytes) {
  if (text == nullptr || bytes < 0 || text->length < 0 || text->capacity < text->length) return -1;
  int64_t needed = int64_t{text->length} + bytes;
  if (needed <= text->capacity && text->text != nullptr) return 0;
  // Grow in whole steps; a size beyond 32 bits is refused, never wrapped.
  int64_t capacity = text->capacity;
  while (capacity < needed) capacity += kExcTextStep;
  if (capacity == 0) capacity = kExcTextStep;
  if (capacity > INT32_MAX) return -1;
  auto* block = static_cast<char*>(EnvAllocZeroed(static_cast<int32_t>(capacity)));
  if (block == nullptr) return -1;
  if (text->text != nullptr && text->length > 0) std::memcpy(block, text->text, text->length);
  EnvFreeMemory(text->text);
  text->text = block;
  text->capacity = static_cast<int32_t>(capacity);
  return 0;
}

int ExcTextAppend(ExcText* text, const char* string) {
  if (text == nullptr || string == nullptr) return -1;
  size_t length = std::strlen(string);
  if (length >= static_cast<size_t>(INT32_MAX)) return -1;
  if (ExcTextReserve(text, static_cast<int32_t>(length) + 1) != 0) return -1;
  // The NUL is written so the text is always a C string, but it is not counted.
  std::memcpy(text->text + text->length, string, length + 1);
  text->length += static_cast<int32_t>(length);
  return 0;
}

int ExcTextAppendChar(ExcText* text, char byte) {
  if (ExcTextReserve(text, 1) != 0) return -1;
  text->text[text->length++] = byte;
  return 0;
}
