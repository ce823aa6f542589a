// Replays every file of a corpus folder through a fuzz target's entry, for builds without libFuzzer.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

// The definition comes from the fuzz target linked in with this main, so each target gets its own
// replay program.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::cerr << "usage: replay CORPUS_DIR\n";
        return 2;
    }
    std::filesystem::path dir(argv[1]);
    int count = 0;
    if (std::filesystem::is_directory(dir)) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
            if (!entry.is_regular_file())
                continue;
            // Binary mode keeps line ends and control bytes as they are stored.
            std::ifstream in(entry.path(), std::ios::binary);
            // The extra parentheses around the first iterator keep this from being read as a
            // function declaration.
            std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // An empty file arrives as size 0, possibly with a null pointer, so a target must not
            // read data before checking size.
            LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
            ++count;
        }
    }
    std::cout << "replayed " << count << " inputs from " << dir << "\n";
    return 0;
}
