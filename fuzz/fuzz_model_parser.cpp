// libFuzzer target: arbitrary bytes as a model description. The first byte chooses the ANSI
// code page (1252 or 932, so DBCS lead bytes are exercised), the rest is parsed from memory;
// the state is dumped and freed. Any crash, sanitizer report or leak is a finding. Owns two
// temporary stand-in machines for the life of the process; never touches anything else.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/model/mdl_dump.h"
#include "common/model/mdl_parse.h"
#include "vxp/machine.h"

namespace {

std::string g_machine1252;
std::string g_machine932;

std::string MakeMachine(const char* codePage) {
  char pattern[] = "/tmp/vrax-fuzz-mdl.XXXXXX";
  if (mkdtemp(pattern) == nullptr) std::abort();
  if (!VxpCreateMachine(pattern)) std::abort();
  VxpSetMachineRoot(pattern);
  if (!VxpSetMachineValue("ANSICodePage", codePage)) std::abort();
  return pattern;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_machine1252 = MakeMachine("1252");
  g_machine932 = MakeMachine("932");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 0xFFFFFFFFu) return 0;
  VxpSetMachineRoot((data[0] & 1) ? g_machine932.c_str() : g_machine1252.c_str());
  ModelParseState* state = MdlParseModelBuffer(data + 1, static_cast<uint32_t>(size - 1));
  if (state != nullptr) {
    std::string text;
    MdlDumpModel(state, &text);
    MdlFreeParseState(state);
  }
  return 0;
}
