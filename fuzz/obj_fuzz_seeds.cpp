// Writes a few small OBJ files and face texts into the folder given as the argument: the template
// fuzzer's starting corpus. The first byte of each is the fuzzer's choice (even: OBJ, odd: face text).
#include "Game_Map.h"
#include "sys_file.h"
#include "sys_format.h"
#include "sysedit_obj.h"
#include "sysedit_templates.h"

#include <filesystem>
#include <string>

namespace {

void Seed(const std::filesystem::path& folder, const char* name, char kind, const std::string& text)
{
    const std::string bytes = kind + text;
    SaveBytesToFile(folder / name, {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) return 2;
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);

    TBlockGeometryTemplate t;
    for (int side = 0; side < 5; ++side)
        for (int k = 0; k < 4 + side; ++k)
            t.Faces[side].Vertices.push_back({0.25f * k, 0.5f, 0, 0.125f * k, -0.25f * side, 0.5f * (k % 2)});
    Seed(folder, "template.obj", 0, TemplateToObj(t));
    Seed(folder, "template.txt", 1, UTF16ToWin1252(TemplateFaceText(t)));
    Seed(folder, "named.obj", 0,
         "# hand-made\nmtllib x.mtl\nv -0.25 1 -0.5\nv 0 0 0\nv -1 0 0\nv -1 1 -1\nvt 0.1 0.2\nvt 0.3 0.4\n"
         "vt 0.5 0.6\nvt 0.7 0.8\nvn 0 1 0\no Ground.001\nusemtl a\ns 1\nf 1/1/1 2/2/1 3/3/1 4/4/1\n"
         "o Roof\nf 4/4 3/3 2/2 1/1\ng West\no west\nf 1/4/ 2/3/ 3/2/ 4/1/\n");
    // Long faces: one side of 4096 corners, and a face text of as many vertices.
    std::string longObj = "o West\n";
    for (int i = 1; i <= 4096; ++i) longObj += "v " + std::to_string(i % 7) + " 0 " + std::to_string(i % 5) + "\nvt 0.5 0.5\n";
    longObj += "f";
    for (int i = 1; i <= 4096; ++i) longObj += " " + std::to_string(i) + "/" + std::to_string(i);
    Seed(folder, "long.obj", 0, longObj + "\n");
    std::string longText = "west\n1024\n";
    for (int i = 0; i < 4096; ++i) longText += std::to_string(i % 3) + ", 0.5, 1\n0.25, 0.75\n";
    Seed(folder, "long.txt", 1, longText);
    Seed(folder, "short.txt", 1, "west\n2\n0.5, -0.25, 1\n0.25 , 0.75\n0, 0, 0\n0 , 0\nRoof\n0\n\n");
    return 0;
}
