# Compiler settings shared by every target.
add_compile_options(-Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)
# In a unity batch GCC takes every source but the batch file for a header, and warns about test
# fixtures in unnamed namespaces as if a header defined them.
if(ORV_UNITY AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
endif()
# Keep debug info small so links stay fast on small machines.
string(REPLACE "-O2 -g" "-O2 -g1" CMAKE_CXX_FLAGS_RELWITHDEBINFO "${CMAKE_CXX_FLAGS_RELWITHDEBINFO}")
string(REPLACE "-O2 -g" "-O2 -g1" CMAKE_C_FLAGS_RELWITHDEBINFO "${CMAKE_C_FLAGS_RELWITHDEBINFO}")

find_program(ORV_CCACHE ccache)
if(ORV_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(CMAKE_C_COMPILER_LAUNCHER ${ORV_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${ORV_CCACHE})
endif()

if(NOT ORV_SANITIZE STREQUAL "")
  # Line tables are all the sanitizers' reports need; full debug info makes the builds several
  # times larger on disk.
  string(REPLACE "-g" "-g1" CMAKE_CXX_FLAGS_DEBUG "${CMAKE_CXX_FLAGS_DEBUG}")
  string(REPLACE "-g" "-g1" CMAKE_C_FLAGS_DEBUG "${CMAKE_C_FLAGS_DEBUG}")
endif()
if(ORV_SANITIZE STREQUAL "address")
  # The undefined-behaviour checks that AddressSanitizer already covers (null and out-of-object
  # accesses) or that x86 does not fault on (misaligned accesses, wrapping pointer arithmetic)
  # are left out: their per-site records were two thirds of every test executable, and each
  # test executable carries the whole game library.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize=alignment,null,object-size,pointer-overflow
    -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined -Wl,--compress-debug-sections=zlib)
elseif(ORV_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT ORV_SANITIZE STREQUAL "")
  message(FATAL_ERROR "ORV_SANITIZE must be empty, address or thread")
endif()
if(ORV_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "ORV_FUZZ needs clang")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

find_program(ORV_MOLD mold)
if(ORV_MOLD)
  add_link_options(-fuse-ld=mold)
endif()

# The reach check of the tests: in an unoptimised test build each function has a section of its
# own, and a second link of the program drops every section nothing reaches and names it (see
# src/port/main). Optimised builds inline calls away, so the check is made only here.
if(ORV_BUILD_TESTS AND CMAKE_BUILD_TYPE STREQUAL "Debug" AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT ORV_FUZZ)
  set(ORV_REACH_CHECK ON)
  add_compile_options(-ffunction-sections)
else()
  set(ORV_REACH_CHECK OFF)
endif()
