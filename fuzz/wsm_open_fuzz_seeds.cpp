// Writes the starting corpus of wsm_open_fuzz into the folder given as the argument: a generated sheet
// as PNG and a sprite with slots and dummies.
#include "img_codecs.h"
#include "sys_file.h"
#include "u_wsm_model.h"

#include <filesystem>

int main(int argc, char** argv)
{
    if (argc != 2) return 2;
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);

    const TIntSize cell{8, 4};
    const TIntSize size = SheetSizeForCell(cell);
    TImage32 sheet(size.Width, size.Height);
    sheet.Fill(SheetWhite);
    for (int i = 0; i < SheetCellCount; ++i)
        sheet.FillRect(DeltaOnImageStartX(cell.Width, i, 0), DeltaOnImageStartY(cell.Height, i, 0), cell.Width,
                       cell.Height, 0xFF402010);
    sheet.FillRect(DeltaOnImageStartX(cell.Width, 3, 0) + 1, 1, 2, 2, 0xFF0000FF);
    SaveBytesToFile(folder / "sheet.png", EncodeImage(sheet, TImageFileType::Png));

    TVehicleModel m;
    m.ImportSheetImage(sheet, true, "sheet.png");
    m.Dummies.resize(2);
    m.Dummies[0].SitOffset = 127;
    m.Dummies[1].Type = DummyPhysicsShape;
    m.Dummies[1].Points = {{-1, -1}, {1, -1}, {1, 1}};
    m.MakeDeltaFile(u"2").SaveToFile(folder / "sprite.cd32");
    return 0;
}
