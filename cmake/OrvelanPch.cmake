# Precompiled headers: the standard library, fmt and the test framework are parsed once per
# build instead of once in every file. Libraries share one set and tests another; a file whose
# flags differ from the shared ones reads the plain headers instead. GCC only: clang refuses a
# precompiled header made under other definitions instead of falling back.
option(ORV_PCH "Precompile the headers that most files include (GCC)" ON)
set(ORV_PCH_ON OFF)
if(ORV_PCH AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(ORV_PCH_ON ON)
  set(orv_pch_std <algorithm> <array> <atomic> <cmath> <cstdint> <cstdio> <cstdlib> <cstring> <filesystem>
      <functional> <map> <memory> <mutex> <optional> <span> <string> <string_view> <thread> <utility> <vector>)
  add_library(orv_pch_library STATIC ${CMAKE_SOURCE_DIR}/cmake/pch/library.cpp)
  target_link_libraries(orv_pch_library PRIVATE fmt::fmt)
  target_precompile_headers(orv_pch_library PRIVATE ${orv_pch_std} <fmt/format.h>)
  if(ORV_BUILD_TESTS)
    add_executable(orv_pch_test ${CMAKE_SOURCE_DIR}/cmake/pch/test.cpp)
    target_link_libraries(orv_pch_test PRIVATE fmt::fmt GTest::gtest)
    target_precompile_headers(orv_pch_test PRIVATE ${orv_pch_std} <fmt/format.h> <gtest/gtest.h>)
  endif()
endif()

# orv_use_pch(target library|test)
function(orv_use_pch name kind)
  if(ORV_PCH_ON)
    target_precompile_headers(${name} REUSE_FROM orv_pch_${kind})
  endif()
endfunction()
