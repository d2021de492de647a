// The fake management service without "ZMRegFileGetData": a library that lacks one of the
// entries the driver resolves. Installed as "ZMBIDISS.dll" in place of the full fake.
#define VRAX_FAKE_ZM_WITHOUT_REG_DATA 1
#include "tests/fakes/ZMBIDISS.cpp"
