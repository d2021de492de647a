// The fake print-notification library without its value entry: a library that lacks one of
// the two entries the driver needs. Installed as "ZMPNInf.dll" in place of the full fake.
#define VRAX_FAKE_PN_WITHOUT_VALUE 1
#include "tests/fakes/ZMPNInf.cpp"
