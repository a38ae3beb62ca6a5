// Writes a few small pictures of each type into the folder given as the argument, each behind the byte
// that tells image_fuzz its type, and the inputs of its past findings: the fuzzer's starting corpus.
#include "image_fuzz_findings.h"
#include "img_codecs.h"
#include "sys_file.h"

#include <filesystem>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2) return 2;
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);

    TImage32 picture(5, 3);
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x)
            picture.SetPixel(x, y, 0x80000000u | uint32_t(x * 40) << 16 | uint32_t(y * 80));
    int n = 0;
    for (const TImageFileType type : {TImageFileType::Png, TImageFileType::Tga, TImageFileType::Bmp}) {
        std::vector<uint8_t> file = {uint8_t(type)};
        const std::vector<uint8_t> encoded = EncodeImage(picture, type);
        file.insert(file.end(), encoded.begin(), encoded.end());
        SaveBytesToFile(folder / ("seed" + std::to_string(n++) + ".img"), file);
    }
    SaveBytesToFile(folder / "finding-ihdr-not-first.img", ImageFindingIhdrNotFirst);
    return 0;
}
