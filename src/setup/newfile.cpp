/*
 * Carries a file from temporary to final name, with the open flag recording whether there is still
 * a temporary file for the destructor to discard.
 */
#include "setup/newfile.hpp"

namespace braxmore {

new_file::~new_file() {
    if (open) platform::discard_temporary(file);
}

bool begin_new_file(new_file& created, const char* name) {
    created.open = platform::create_temporary(name, created.file);
    return created.open;
}

bool write_new_line(new_file& created, std::string_view text) {
    if (!created.open) return false;
    if (platform::write_bytes(created.file, text.data(), text.size()) &&
        platform::write_bytes(created.file, "\r\n", 2)) {
        return true;
    }
    platform::discard_temporary(created.file);
    created.open = false;
    return false;
}

bool commit_new_file(new_file& created, const char* name) {
    if (!created.open) return false;
    // Cleared before the commit is tried, so the destructor leaves the file alone whatever the
    // result.
    created.open = false;
    return platform::commit_temporary(created.file, name);
}

}  // namespace braxmore
