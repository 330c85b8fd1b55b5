// A new weapon or monster file that is either complete or absent.
//
// It is written to a temporary file in the same folder, every write and the close are
// checked, and it is renamed onto its name only when complete. Until then the guard
// (and, on a fatal signal, the platform layer) removes the temporary file.
#pragma once

#include <string_view>

#include "sys/platform.hpp"

namespace braxmore {

/// A file being written under a temporary name; discarded unless committed.
struct new_file {
    platform::file_handle file;
    bool open = false;

    new_file() = default;
    new_file(const new_file&) = delete;
    new_file& operator=(const new_file&) = delete;
    ~new_file();
};

/// Creates the temporary file for `name`; false when it cannot be created.
bool begin_new_file(new_file& created, const char* name);

/// Writes a line and its CR LF end; false on the first failure, after which the file is discarded.
bool write_new_line(new_file& created, std::string_view text);

/// Renames the complete file onto `name`; false when the file failed or could not be put in place.
bool commit_new_file(new_file& created, const char* name);

}  // namespace braxmore
