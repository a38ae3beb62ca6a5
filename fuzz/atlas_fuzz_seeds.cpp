// Writes a few atlas texts into the folder given as the argument: the atlas fuzzer's starting corpus.
#include "sys_file.h"

#include <filesystem>
#include <string_view>

int main(int argc, char** argv)
{
    if (argc != 2) return 2;
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    const std::string_view seeds[] = {
        "10 20 30 40 0 0 0 0",
        "0 0 16 16 0 0 0 0\n16 0 16 16 1 2 3 4\n",
        "1,2,3,4,5,6,7\n1 2 3 4 5 6 7 \n10,,20 1 2 3 4 5 6 7",
        "-1 2 3 4 5 6 7 8\nerror\n+5 -5 2147483647 1 0 0 0 0\t\n",
    };
    int n = 0;
    for (const std::string_view seed : seeds)
        SaveBytesToFile(folder / ("seed" + std::to_string(n++)),
                        {reinterpret_cast<const uint8_t*>(seed.data()), seed.size()});
    return 0;
}
