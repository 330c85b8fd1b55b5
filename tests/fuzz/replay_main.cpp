// Runs a fuzz harness over files, so that its corpus and every crash found run as ordinary tests.
//   <harness> FILE_OR_FOLDER...
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

// Defined by the harness this main is linked with.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {
// Hands over the whole file as one input and returns 1 for the caller's sum. A harness that finds
// a mismatch aborts, which ends the run at that file.
int replay(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    return 1;
}
}  // namespace

int main(int argc, char** argv) {
    int replayed = 0;
    for (int index = 1; index < argc; ++index) {
        std::filesystem::path path(argv[index]);
        if (std::filesystem::is_directory(path)) {
            // Subfolders are searched too, and entries that are not regular files are skipped.
            for (const auto& entry : std::filesystem::recursive_directory_iterator(path)) {
                if (entry.is_regular_file()) replayed += replay(entry.path());
            }
        } else {
            replayed += replay(path);
        }
    }
    std::printf("replayed %d inputs\n", replayed);
    // A run that replayed nothing fails, so an empty folder cannot pass as a good test.
    return replayed > 0 ? 0 : 1;
}
