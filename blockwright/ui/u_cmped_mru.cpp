// The recent files: kept in configuration.sqlite3 and shown under File > Recent files.
#include <QAction>
#include <QMenu>

#include "SQLite3Wrap.h"
#include "sys_dialogs.h"
#include "sys_format.h"
#include "sysedit.h"
#include "u_cmped.h"

std::filesystem::path ConfigurationFile()
{
    return ConfigurationDatabasePath(std::filesystem::path(ProgramFolder()));
}

void Twnd_cmped::ReportConfigurationError(const std::exception& e)
{
    // The list lives on in memory; the file is left as it is for the user to look at.
    if (std::exchange(configReported_, true)) return;
    const std::u16string file = ConfigurationFile().u16string(), reason = UTF8ToUTF16(e.what());
    const std::u16string text =
        dynamic_cast<const EConfigurationCutOff*>(&e) != nullptr
            ? FormatW(u"The last store of the recent files and default tiles in %s was cut off, and the file "
                      u"cannot be written to recover them (%s). They come back once the file can be written.",
                      file, reason)
            : FormatW(u"The recent files and default tiles cannot be kept in %s: %s", file, reason);
    CurrentDialogs().Message(DialogKind::Warning, u"", text, {DialogButton::Ok}, DialogButton::Ok);
}

void Twnd_cmped::LoadMRUList()
{
    RecentFiles.clear();
    mruUnread_ = true;
    try {
        if (!SQLiteLibraryLoaded() && !LoadSQLiteLibrary()) throw ESQLite3Error("the SQLite library is missing");
        RecentFiles = ::LoadMRUList(ConfigurationFile());
        mruUnread_ = false;
    } catch (const std::exception& e) {
        ReportConfigurationError(e);
    }
    RebuildMRUList();
}

void Twnd_cmped::SaveMRUList()
{
    try {
        ::SaveMRUList(ConfigurationFile(), RecentFiles);
    } catch (const std::exception& e) {
        ReportConfigurationError(e);
        return;
    }
    // The file could be written: default tiles picked while it could not go with the names.
    if (wnd_options != nullptr) wnd_options->StorePickedTiles();
}

void Twnd_cmped::AddToMruList(const std::u16string& name)
{
    ::AddToMruList(RecentFiles, name);
    // A read refused at start (a store cut off by a crash whose file could not be written) is made
    // again before a store could replace the stored list with ours, which then goes on top of it.
    if (mruUnread_) {
        try {
            RecentFiles = StoredMRUListWith(ConfigurationFile(), RecentFiles);
            mruUnread_ = false;
        } catch (const std::exception& e) {
            ReportConfigurationError(e);
        }
    }
    if (!mruUnread_) SaveMRUList();
    RebuildMRUList();
}

void Twnd_cmped::RebuildMRUList()
{
    // A click on an item rebuilds this menu: the items go once their signal has returned.
    for (QAction* item : MRU1->actions()) {
        MRU1->removeAction(item);
        item->deleteLater();
    }
    for (const std::u16string& name : RecentFiles) {
        QString caption = QString::fromStdU16String(name);
        caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
        MRU1->addAction(caption, this, [this, name] { MRUItemClick(name); });
    }
    // An empty submenu pops up as nothing, and one hovered while empty may not open again in the run.
    if (RecentFiles.empty()) MRU1->addAction(QStringLiteral("(none)"))->setEnabled(false);
}

void Twnd_cmped::MRUItemClick(const std::u16string& name)
{
    loadmap(name);
}
