// Fake terminal-server helper library, installed into a test machine's driver folder as
// "QX00C150.dll". Its one export answers what the test chose through the machine's Windows
// environment variable VRAX_TSE_ANSWER (a decimal number; 1 when the variable is missing).
// Never touches the Linux environment or any file.
#include <cstdlib>

#include "vxp/system.h"

VRAX_EXPORT int _IsTSE_WMICOM_VRAX_Printer_Driver() {
  char value[32] = {};
  DWORD n = GetEnvironmentVariableA("VRAX_TSE_ANSWER", value, sizeof value);
  if (n == 0 || n >= sizeof value) return 1;
  return static_cast<int>(std::strtol(value, nullptr, 10));
}
