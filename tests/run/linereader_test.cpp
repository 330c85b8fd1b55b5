/*
 * Checks only that the included header compiles in a test program.
 */
#include "run/linereader.hpp"
#include <gtest/gtest.h>
TEST(Placeholder, Builds) {}
