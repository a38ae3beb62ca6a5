// The text map commands of the File menu: "Export" writes the whole map as text, "Import" reads the cells
// back into the open map as one undo step.
#include <QAction>
#include <QApplication>
#include <QMenu>

#include <exception>
#include <filesystem>

#include "Application.h"
#include "Game_MapText.h"
#include "sys_dialogs.h"
#include "sys_file.h"
#include "sys_format.h"
#include "u_cmped.h"
#include "u_cmped_progress.h"

namespace {

constexpr char16_t TextMapFilter[] = u"text map (*.textmap)";

// The wait cursor for as long as the work runs; gone before any message is shown.
class TWaitCursor {
public:
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

std::u16string FolderOf(const std::u16string& file)
{
    return std::filesystem::path(file).parent_path().u16string();
}

}  // namespace

void Twnd_cmped::CreateTextMapCommands(QMenu* file)
{
    MenuItem3 = file->addAction(QStringLiteral("Export"));
    MenuItem3->setObjectName(QStringLiteral("MenuItem3"));
    Import = file->addAction(QStringLiteral("Import"));
    Import->setObjectName(QStringLiteral("Import"));
    // On the empty grid before a map is opened there is nothing to write and nowhere to read cells to
    // (UpdateCommands).
    connect(MenuItem3, &QAction::triggered, this, [this] { MenuItem3Click(); });
    connect(Import, &QAction::triggered, this, [this] { ImportClick(); });
}

void Twnd_cmped::MenuItem3Click()
{
    if (!Map.Loaded) return;
    const std::optional<std::u16string> chosen =
        CurrentDialogs().SaveFileName(u"Export to text", FolderOf(Map.FileName), TextMapFilter);
    if (!chosen) return;
    // A name without an extension gets the one Import lists, so the file can be read back from there.
    std::filesystem::path file(*chosen);
    if (!file.has_extension()) file += ".textmap";
    if (!ConfirmDerivedFileName(*chosen, file.u16string())) return;
    try {
        TWaitCursor wait;
        std::vector<uint8_t> bytes;
        {
            TEditorProgress progress(this, QStringLiteral("Export to text"));
            bytes = TextMapBytes(Map, progress.Callback());
        }
        SaveBytesToFile(file, bytes);
    } catch (const std::exception& e) {
        TPxbApplication::ShowException(UTF8ToUTF16(e.what()));
    }
}

void Twnd_cmped::ImportClick()
{
    if (!Map.Loaded) return;
    const std::optional<std::u16string> name = CurrentDialogs().OpenFileName(u"", FolderOf(Map.FileName), TextMapFilter);
    if (!name) return;
    // The whole file is parsed before anything changes: a damaged one leaves the cells, the undo history
    // and the modified flag as they were.
    TCityMapGrid grid;
    try {
        TWaitCursor wait;
        TEditorProgress progress(this, QStringLiteral("Import"));
        grid = ReadTextMapFile(std::filesystem::path(*name), Map, progress.Callback());
    } catch (const std::exception& e) {
        TPxbApplication::ShowException(UTF8ToUTF16(e.what()));
        return;
    }
    MakeUndo(0, 0, 0, Map.MapMaxX, Map.MapMaxY, Map.MapMaxZ);
    Map.Grid.swap(grid);
    CellsChanged(true);
    newselection();
}
