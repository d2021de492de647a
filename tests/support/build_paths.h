// Where this build put the programs and libraries the tests run and install. The paths live in
// one source generated per build folder, not in the tests' own compile lines: a test source
// then compiles to the same object in every preset, so a compiler cache built for one preset's
// tests serves the next preset's.
#pragma once

namespace vrax_test {

struct BuildPaths {
  const char* build_dir;
  const char* uires_dir;   // the generated UI resource modules
  const char* ui_lib;
  const char* gr_lib;
  const char* exc_lib;
  const char* spl_lib;
  const char* host_exe;
  const char* mdltool_exe;
  const char* fakes_dir;   // the fake plug-in libraries
  const char* demo_exe;    // the programming interface's example program
};

// This build's paths (absolute).
const BuildPaths& Built();

}  // namespace vrax_test

#define VRAX_BUILD_DIR (::vrax_test::Built().build_dir)
#define VRAX_UIRES_DIR (::vrax_test::Built().uires_dir)
#define VRAX_UI_LIB (::vrax_test::Built().ui_lib)
#define VRAX_GR_LIB (::vrax_test::Built().gr_lib)
#define VRAX_EXC_LIB (::vrax_test::Built().exc_lib)
#define VRAX_SPL_LIB (::vrax_test::Built().spl_lib)
#define VRAX_HOST_EXE (::vrax_test::Built().host_exe)
#define VRAX_MDLTOOL_EXE (::vrax_test::Built().mdltool_exe)
#define VRAX_FAKES_DIR (::vrax_test::Built().fakes_dir)
#define VRAX_DEMO_EXE (::vrax_test::Built().demo_exe)
