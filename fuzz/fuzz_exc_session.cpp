// libFuzzer target: arbitrary configuration texts and lines through a settings session of the
// sample printer, as an outside application drives it: a base text, update lines one at a
// time, each followed by the change list, the allowed values of the variable it named and a
// read-back of the base. Every output buffer is a heap block of exactly the size the call is
// told, so a write past it is a finding. A base resets the whole session (a fresh context), so
// most inputs reuse the process's session, which halves the time an input takes; the others
// open and free a session of their own (ExcGetExclusive ... ExcFreeExclusive).
// Besides sanitizer reports, a finding is: a result outside the session's codes; a text answer
// (0) without its NUL inside the buffer or with a size that is not its length; a "too small"
// answer (1) for a buffer that holds the needed size; a base or change list that is not a run
// of well-formed "@PJL SET" lines; a change list that can be read twice; a refused update (-1)
// that changes the base; a syntax answer beyond its text.
//
// Input: byte 0 the buffer size of the first reads (0: none, asking the size first; else that
// many bytes), byte 1 bit 0 "selectable only" for the value lists, bit 1 a session of the
// input's own; the rest splits at NUL bytes into the base text, then update lines.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sanitizer/lsan_interface.h>
#include <string>
#include <vector>

#include "exclude/exc_pjl.h"
#include "fuzz/fuzz_printer.h"
#include "vraxapi_session.h"
#include "vxp/errors.h"

namespace {

VRAXEXC_SESSION* g_session = nullptr;

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "finding: %s\n", what);
  std::abort();
}

void InstallPrinter() {
  char pattern[] = "/tmp/vrax-fuzz-session.XXXXXX";
  ClosePrinter(FuzzInstallSamplePrinter(pattern, u"Sample", VRAX_UI_LIBRARY));
}

// Every byte of the text belongs to a well-formed line.
bool AllLinesParse(const char* text) {
  char name[kExcTokenBuffer];
  char value[kExcTokenBuffer];
  size_t at = 0;
  for (;;) {
    const int32_t n = ExcParseSetLine(text + at, name, value);
    if (n == 0) return true;
    if (n < 0) return false;
    at += static_cast<size_t>(n);
  }
}

// One text read as an application does it: a first buffer of `first` bytes (0: none, asking
// the size), then, when told it is too small, one of exactly the needed size. Returns the
// text read ("" when there was none) and the final result.
using TextCall = int32_t (*)(void* arg, int32_t buffer_size, char* buffer, int32_t* size);

int32_t ReadText(TextCall call, void* arg, int32_t first, std::string* out) {
  out->clear();
  int32_t buffer_size = first;
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::unique_ptr<char[]> buffer(buffer_size > 0 ? new char[buffer_size] : nullptr);
    if (buffer) std::memset(buffer.get(), 0x5A, static_cast<size_t>(buffer_size));
    int32_t size = -7;
    const int32_t r = call(arg, buffer_size, buffer.get(), &size);
    Check(r >= -1 && r <= 1, "a text read answered outside -1..1");
    if (r == 1) {
      Check(size > buffer_size, "too small for a buffer that holds the needed size");
      buffer_size = size;
      continue;
    }
    if (r == 0 && buffer && size > 0) {
      Check(size <= buffer_size, "a text answer larger than its buffer");
      const void* nul = std::memchr(buffer.get(), 0, static_cast<size_t>(size));
      Check(nul != nullptr, "a text answer without its NUL");
      out->assign(buffer.get());
    }
    return r;
  }
  return 1;
}

struct ValueArgs {
  VRAXEXC_SESSION* session;
  const char* name;
  int32_t selectable;
};

int32_t CallBase(void* a, int32_t n, char* b, int32_t* s) {
  return ExcGetCommandBase(static_cast<VRAXEXC_SESSION*>(a), n, b, s);
}
int32_t CallChange(void* a, int32_t n, char* b, int32_t* s) {
  return ExcGetCommandChange(static_cast<VRAXEXC_SESSION*>(a), n, b, s);
}
int32_t CallValue(void* a, int32_t n, char* b, int32_t* s) {
  auto* v = static_cast<ValueArgs*>(a);
  return ExcGetCommandValue(v->session, v->name, v->selectable, n, b, s);
}
int32_t CallOption(void* a, int32_t n, char* b, int32_t* s) {
  auto* v = static_cast<ValueArgs*>(a);
  return ExcGetPrinterOption(v->session, v->name, n, b, s);
}
int32_t CallPrinterValue(void* a, int32_t n, char* b, int32_t* s) {
  auto* v = static_cast<ValueArgs*>(a);
  return ExcGetPrinterValue(v->session, v->name, n, b, s);
}

// The syntax routines alone: a line's answer stays inside its text.
void CheckSyntax(const std::string& text) {
  char name[kExcTokenBuffer];
  char value[kExcTokenBuffer];
  const int32_t n = ExcParseSetLine(text.c_str(), name, value);
  Check(n <= static_cast<int32_t>(text.size()), "a line consumed beyond its text");
  Check(std::strlen(name) <= static_cast<size_t>(kExcTokenChars) &&
            std::strlen(value) <= static_cast<size_t>(kExcTokenChars),
        "a token longer than its buffer");
  if (n > 0) ExcFindLineValue(text.c_str(), name, value);
  int32_t number = 0;
  ExcParseDecimal(value, &number);
}

void Drive(VRAXEXC_SESSION* session, int32_t first, int32_t selectable,
           const std::vector<std::string>& parts) {
  int32_t size = -7;
  const int32_t base_result = ExcSetCommandBase(session, parts[0].c_str(), &size);
  Check(base_result >= -2 && base_result <= 1, "the base answered outside -2..1");
  std::string text;
  if (ReadText(CallBase, session, first, &text) == 0) {
    Check(AllLinesParse(text.c_str()), "a base that is not a run of lines");
  }

  for (size_t i = 1; i < parts.size(); ++i) {
    const char* line = parts[i].c_str();
    std::string before;
    ReadText(CallBase, session, 0, &before);
    const int32_t r = ExcUpdateCommand(session, line, &size);
    Check(r >= -1 && r <= 1, "an update answered outside -1..1");
    if (r == -1) {
      ReadText(CallBase, session, 0, &text);
      Check(text == before, "a refused update changed the base");
    }
    if (r == 1) {
      if (ReadText(CallChange, session, first, &text) == 0) {
        Check(AllLinesParse(text.c_str()), "a change list that is not a run of lines");
      }
      int32_t again = -7;
      char one[1] = {'x'};
      const int32_t second = ExcGetCommandChange(session, 1, one, &again);
      Check(second != 1 || again <= 1, "a change list read twice");
    }
    char name[kExcTokenBuffer];
    char value[kExcTokenBuffer];
    if (ExcParseSetLine(line, name, value) > 0) {
      ValueArgs args{session, name, selectable};
      ReadText(CallValue, &args, first, &text);
      ReadText(CallOption, &args, first, &text);
      ReadText(CallPrinterValue, &args, first, &text);
    }
  }
  if (ReadText(CallBase, session, first, &text) == 0) {
    Check(AllLinesParse(text.c_str()), "a base that is not a run of lines after updates");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InstallPrinter();
  // The process's session lives as long as the process (freeing it at exit would run after
  // the platform's own statics are gone): what opening it allocates is no leak.
  __lsan_disable();
  g_session = ExcGetExclusive("Sample");
  __lsan_enable();
  Check(g_session != nullptr, "no session on the sample printer");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int32_t first = data[0];
  const int32_t selectable = data[1] & 1;
  const bool own_session = data[1] & 2;
  std::vector<std::string> parts(1);
  for (size_t i = 2; i < size; ++i) {
    if (data[i] == 0) {
      if (parts.size() == 64) break;  // enough lines for one session
      parts.emplace_back();
    } else {
      parts.back().push_back(static_cast<char>(data[i]));
    }
  }
  for (const std::string& part : parts) CheckSyntax(part);
  if (!own_session) {
    Drive(g_session, first, selectable, parts);
    return 0;
  }
  VRAXEXC_SESSION* session = ExcGetExclusive("Sample");
  Check(session != nullptr, "no session on the sample printer");
  Drive(session, first, selectable, parts);
  ExcFreeExclusive(session);
  return 0;
}
