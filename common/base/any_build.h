// Forced into the objects that one compile serves for every build of the common library (its
// sources in common/CMakeLists.txt, the test sources in tests/CMakeLists.txt): such a source
// must not see which build it is linked into. Naming a build macro, directly or through a
// header that differs by build (mdl_query.h, dm_zcom.h, dm_fields.h), is an error here: list
// the source as one compiled per build.
#pragma once

#pragma GCC poison VRAX_BUILD_UI VRAX_BUILD_GR VRAX_BUILD_EXC
