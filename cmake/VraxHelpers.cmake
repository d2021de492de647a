# vrax_sources(VAR DIR...) collects the .cpp files of the given folders.
function(vrax_sources out)
  set(all)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND all ${found})
  endforeach()
  list(SORT all)
  set(${out} ${all} PARENT_SCOPE)
endfunction()

# vrax_own_sources(VAR DIR...) collects the .cpp files of the given folders that belong to the
# driver library itself. Files under a "common/" subfolder of a UI subsystem are compiled into
# every build of the common library instead (module hooks, data handlers, plug-in and bidi
# code). Matched on the path inside the repository, so a checkout under a folder named
# "common" still builds.
function(vrax_own_sources out)
  vrax_sources(srcs ${ARGN})
  set(own)
  foreach(src IN LISTS srcs)
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${src})
    if(NOT rel MATCHES "^[^/]+/[^/]+/common/")
      list(APPEND own ${src})
    endif()
  endforeach()
  set(${out} ${own} PARENT_SCOPE)
endfunction()

# A driver library: an ELF shared object that the platform loads under its Windows name.
function(vrax_driver_library name)
  cmake_parse_arguments(A "" "COMMON" "DIRS" ${ARGN})
  vrax_own_sources(srcs ${A_DIRS})
  add_library(${name} SHARED ${srcs})
  set_target_properties(${name} PROPERTIES PREFIX "" OUTPUT_NAME ${name})
  target_compile_options(${name} PRIVATE ${VRAX_WARNINGS})
  target_link_libraries(${name} PRIVATE ${A_COMMON} vraxplat)
  target_link_options(${name} PRIVATE -Wl,--no-undefined)
endfunction()

# A driver library compiled once into an object library NAME_objects: the shared library is
# made of those objects (an archive would drop the exports nothing inside references), and a
# test suite may link the same objects to reach what the exports do not show.
# vrax_object_driver_library(NAME COMMON LIB SOURCES src...)
function(vrax_object_driver_library name)
  cmake_parse_arguments(A "" "COMMON" "SOURCES" ${ARGN})
  add_library(${name}_objects OBJECT ${A_SOURCES})
  target_compile_options(${name}_objects PRIVATE ${VRAX_WARNINGS})
  target_link_libraries(${name}_objects PUBLIC ${A_COMMON} vraxplat)

  add_library(${name} SHARED $<TARGET_OBJECTS:${name}_objects>)
  set_target_properties(${name} PROPERTIES PREFIX "" OUTPUT_NAME ${name} LINKER_LANGUAGE CXX)
  target_link_libraries(${name} PRIVATE ${A_COMMON} vraxplat)
  target_link_options(${name} PRIVATE -Wl,--no-undefined)
endfunction()
