# A native build with clang and libc++, the standard library of Apple's toolchain, so that
# code only libstdc++ accepts is caught here:
#   cmake -S . -B build-libcxx -DCMAKE_TOOLCHAIN_FILE=cmake/clang-libcxx.cmake
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_CXX_FLAGS_INIT "-stdlib=libc++")  # CMake passes it when linking C++ too
set(BRAXMORE_GOOGLETEST_FROM_SOURCE ON CACHE BOOL "GoogleTest built with libc++")
