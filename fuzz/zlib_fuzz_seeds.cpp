// Writes a few well-formed ZLIB containers into the folder given as the argument: the fuzzer's starting corpus.
#include "sys_file.h"
#include "sys_zlib.h"

#include <filesystem>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2) return 2;
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);

    std::vector<uint8_t> grid(3000);
    for (size_t i = 0; i < grid.size(); ++i) grid[i] = uint8_t((i * 7) % 13 + i / 256);
    const std::vector<std::vector<uint8_t>> plains = {{}, {'G', 'R', 'I', 'D'}, grid, std::vector<uint8_t>(20000, 0)};
    int n = 0;
    for (const auto& plain : plains)
        for (int level : {0, 9})
            SaveBytesToFile(folder / ("seed" + std::to_string(n++) + ".cmp"), MakeZlibContainer(plain, level));
    return 0;
}
