// Plain replayer of a fuzz target: runs every file of the given folders (or
// the given files) through the target, so every corpus is checked by any
// compiler and by ctest. `--make-seeds FOLDER` writes the target's seeds.
//
// The fuzzers themselves (clang): tools/fuzz.sh [seconds] [target...] builds
// them with THORNVALE_FUZZ and runs each on a copy of its corpus.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Optional, as for libFuzzer: a harness without systems has none.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
std::vector<std::vector<uint8_t>> fuzzSeeds();

namespace {
bool isFolder(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int replay(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return 0;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    return 1;
}
}  // namespace

int main(int argc, char** argv) {
    if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);  // as the fuzzer does
    if (argc == 3 && std::string(argv[1]) == "--make-seeds") {
        int n = 0;
        for (const std::vector<uint8_t>& seed : fuzzSeeds()) {
            std::string path = std::string(argv[2]) + "/seed-" + std::to_string(n++);
            std::ofstream out(path, std::ios::binary);
            out.write(reinterpret_cast<const char*>(seed.data()), std::streamsize(seed.size()));
        }
        std::printf("wrote %d seeds\n", n);
        return 0;
    }
    // Every path is gathered first: a target may change the working folder.
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (!arg.empty() && arg[0] != '/')
            if (char* cwd = getcwd(nullptr, 0)) {
                arg = std::string(cwd) + "/" + arg;
                std::free(cwd);
            }
        if (!isFolder(arg)) {
            files.push_back(arg);
            continue;
        }
        std::vector<std::string> names;
        if (DIR* dir = opendir(arg.c_str())) {
            while (dirent* e = readdir(dir))
                if (e->d_name[0] != '.') names.push_back(e->d_name);
            closedir(dir);
        }
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) files.push_back(arg + "/" + name);
    }
    int replayed = 0;
    for (const std::string& file : files) replayed += replay(file);
    std::printf("replayed %d inputs\n", replayed);
    return replayed > 0 ? 0 : 1;
}
