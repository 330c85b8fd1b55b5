// Windows: the console handler runs on a thread of its own and removes the temporary file by
// name while the main thread may still hold it open and write to it. The file must allow that,
// and the main thread's writes must not fail because of it.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "sys/platform.hpp"

namespace braxmore {
namespace {

std::string temporary_name_of(const std::string& target) {
    return target + "." + std::to_string(GetCurrentProcessId()) + "-0.tmp";
}

TEST(TemporaryFile, CanBeDeletedByNameWhileOpen) {
    const std::string target = "BRAXTEST.CFG";
    platform::file_handle file;
    ASSERT_TRUE(platform::create_temporary(target.c_str(), file));
    const std::string temporary = temporary_name_of(target);
    EXPECT_NE(GetFileAttributesA(temporary.c_str()), INVALID_FILE_ATTRIBUTES) << "not created under its name";
    EXPECT_TRUE(DeleteFileA(temporary.c_str())) << "a handler could not remove it: error " << GetLastError();
    EXPECT_TRUE(platform::write_bytes(file, "You swing\r\n", 11)) << "the main thread's write failed";
    platform::discard_temporary(file);
    EXPECT_EQ(GetFileAttributesA(temporary.c_str()), INVALID_FILE_ATTRIBUTES) << "left behind";
    EXPECT_EQ(GetFileAttributesA(target.c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
}  // namespace braxmore
