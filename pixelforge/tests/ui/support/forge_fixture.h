// Pixelforge's windows started as the program starts them, for the window tests.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDrag>
#include <QDropEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "../../core/support/forge_fixtures.h"
#include "Application.h"
#include "about.h"
#include "img_codecs.h"
#include "temp_folder.h"
#include "u_dxtprogressdlg.h"
#include "u_forge.h"
#include "u_forge_compress.h"
#include "x_input.h"

// The application once for the whole run, with the user's data folder in a temporary folder so that
// nothing touches the real home.
class ForgeEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        home_ = std::make_unique<TempFolder>();
        setenv("HOME", home_->path().c_str(), 1);
        setenv("XDG_DATA_HOME", (home_->path() / "share").c_str(), 1);
        app_ = StartPxbApplication(PxbProgram::Pixelforge, argc_, argv_);
    }
    void TearDown() override
    {
        app_.reset();
        home_.reset();
    }

private:
    std::unique_ptr<TempFolder> home_;
    int argc_ = 1;
    char name_[32] = "pixelforge_ui_test";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<TPxbApplication> app_;
};
inline const auto* const kForgeEnvironment = ::testing::AddGlobalTestEnvironment(new ForgeEnvironment);

// The four windows as main makes them, the main one shown and active.
struct Forge {
    explicit Forge(const std::filesystem::path& commandLineFile = {}) : w(Create(commandLineFile))
    {
        w.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
    }
    ~Forge()
    {
        w.Pack.Modified = false;  // nothing to ask at the end
        DestroyForgeWindows();
    }
    Twnd_forge& w;

private:
    static Twnd_forge& Create(const std::filesystem::path& commandLineFile)
    {
        QStringList args{QStringLiteral("pixelforge")};
        if (!commandLineFile.empty()) args << QString::fromStdString(commandLineFile.string());
        CreateForgeWindows(args);
        return *wnd_forge;
    }
};

inline std::filesystem::path WritePicture(const std::filesystem::path& name, const TImage32& picture)
{
    SaveImageFile(picture, name);
    return name;
}

// A pack file of images named "img0", "img1", ... with the given sizes.
inline std::filesystem::path WritePack(const std::filesystem::path& name, const std::vector<std::pair<int, int>>& sizes)
{
    TForgePack pack;
    for (size_t i = 0; i < sizes.size(); ++i) {
        TTeximagepack image;
        image.name = "img" + std::to_string(i);
        image.bitmap = PatternPicture(sizes[i].first, sizes[i].second, 0xFF, uint8_t(i * 40));
        pack.Images.push_back(image);
    }
    pack.SaveTexturePack(name);
    return name;
}

// Real drag-and-drop events of file URLs on the window.
inline void DropFiles(QWidget& target, const std::vector<std::filesystem::path>& files)
{
    QMimeData data;
    QList<QUrl> urls;
    for (const auto& f : files) urls << QUrl::fromLocalFile(QString::fromStdString(f.string()));
    data.setUrls(urls);
    const QPoint at = target.rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &drop);
}

// Files dragged with the X pointer to the global position `at` and dropped there: the window takes the
// drop from the X server as a user's. The drag starts in the program, from source.
inline void DragFilesWithPointer(TXInput& x, QWidget& source, QPoint at, const std::vector<std::filesystem::path>& files)
{
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const auto& f : files) urls << QUrl::fromLocalFile(QString::fromStdString(f.string()));
    data->setUrls(urls);
    auto* drag = new QDrag(&source);  // Qt deletes it after the drop
    drag->setMimeData(data);
    x.MoveTo(at - QPoint(30, 0));
    x.Press();
    ASSERT_TRUE(x.Sync(source));
    bool released = false;
    QTimer::singleShot(50, [&] {
        x.MoveTo(at - QPoint(15, 0));
        x.MoveTo(at);
        x.Sync(source);
        QTimer::singleShot(50, [&] { x.Release(); released = true; });
    });
    drag->exec(Qt::CopyAction);
    ASSERT_TRUE(QTest::qWaitFor([&] { return released; }));
    QTest::qWait(50);
}

// A click on the menu's title in the window's menu bar, then one on entry in the menu that opened.
inline void ChooseFromMenu(QMainWindow& w, QMenu& menu, QAction& entry)
{
    QTest::mouseClick(w.menuBar(), Qt::LeftButton, {}, w.menuBar()->actionGeometry(menu.menuAction()).center());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    ASSERT_TRUE(entry.isEnabled());
    QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(&entry).center());
}
