// The main window started as the program starts it, with a generated map on its command line; shared by
// the window tests of the editor.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QTest>
#include <QTimer>

#include <array>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "../../core/support/render_fixtures.h"
#include "../../gl/support/editor_fixtures.h"
#include "Application.h"
#include "Editor_recentfiles.h"
#include "sys_file.h"
#include "sysedit.h"
#include "pooled_threads.h"
#include "temp_folder.h"
#include "u_anim.h"
#include "u_cmped.h"
#include "u_cmped_view.h"


inline constexpr std::array<uint8_t, 3> RedTile{200, 40, 40};
inline constexpr std::array<uint8_t, 3> BlueTile{40, 40, 200};

// A map of cubes on level 0, side + 1 cells a side and levels + 1 levels high, their lids in a red and
// blue checker, without shadows.
inline void MakeCheckerMap(TPlexburyCubeMap& map, int32_t side, int32_t levels)
{
    MakeRenderMap(map, side, side, levels);
    for (int y = 0; y <= side; ++y)
        for (int x = 0; x <= side; ++x) SetCubeCell(map, x, y, 0, uint16_t((x + y) % 2 == 0 ? 1 : 2));
    map.MapData.ShadowIntensity = 0;
}

// The checker map saved as `file`, with its texture pack beside it.
inline void SaveCheckerMap(TPlexburyCubeMap& map, const TMapViewState& view, const std::filesystem::path& file)
{
    map.SaveToFile(file.u16string(), view);
    std::filesystem::path pack = file;
    SaveBytesToFile(pack.replace_extension(".gl2d"), SolidColourPack({{0, 0, 0}, RedTile, BlueTile}));
}

// A 9 x 9 x 2 checker map saved as town.cmp, with the camera looking down at cell (4, 4).
inline void WriteTown(const std::filesystem::path& folder)
{
    TPlexburyCubeMap map;
    MakeCheckerMap(map, 8, 1);
    TMapViewState view;
    view.CameraX = 4.5f;
    view.CameraY = -4.5f;
    view.CameraDistance = -6;
    SaveCheckerMap(map, view, folder / "town.cmp");
}

// The program's start-up with the generated map on its command line, once for the whole run.
class EditorEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        folder_ = std::make_unique<TempFolder>();
        WriteTown(folder_->path());
        // The recent files of the tests stay in the tests' own folder.
        SetConfigurationDatabasePath(folder_->path() / "configuration.sqlite3");
        mapArg_ = (folder_->path() / "town.cmp").string();
        argv_[1] = mapArg_.data();
        app_ = StartPxbApplication(PxbProgram::Blockwright, argc_, argv_);
        QCoreApplication::setApplicationName(QStringLiteral("Blockwright"));
    }
    void TearDown() override
    {
        // The application lives until the process ends, as in the GL tests: destroying it unloads the
        // GL driver before the leak check could name the driver's own allocations.
        app_.release();
        JoinPooledThreadsAtExit();
        folder_.reset();
    }
    static std::filesystem::path Folder() { return instance->folder_->path(); }
    static EditorEnvironment* instance;

private:
    std::unique_ptr<TempFolder> folder_;
    std::string mapArg_;
    int argc_ = 2;
    char name_[32] = "blockwright_ui_u_cmped_test";
    char* argv_[3] = {name_, nullptr, nullptr};
    std::unique_ptr<TPxbApplication> app_;
};
inline EditorEnvironment* EditorEnvironment::instance = nullptr;
// Each test program that includes this header starts the application once.
inline const auto* const kEditorEnvironment =
    ::testing::AddGlobalTestEnvironment(EditorEnvironment::instance = new EditorEnvironment);

// Tile pictures are drawn through a framebuffer of the view's context: without one there are none.
inline bool ViewHasFramebuffers(Twnd_cmped& main)
{
    main.Panel1->makeCurrent();
    const QOpenGLContext* context = QOpenGLContext::currentContext();
    return context != nullptr && context->functions()->hasOpenGLFeature(QOpenGLFunctions::Framebuffers);
}

// The three windows as the program makes them, the main one shown with its view ready and the
// command-line map opened.
struct Program {
    Twnd_cmped main;
    Twnd_options options;
    Twnd_animeditor anim;

    Program()
    {
        main.FPSTimer->stop();  // no tick may wake a frame in the middle of a check
        main.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&main));
        main.Panel1->grabFramebuffer();  // the view has its context from here on
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
};


// Where a world point shows in the view (the view's own pixels), as the frames draw it.
inline QPoint ViewPixelOf(Twnd_cmped& w, const Vector& p)
{
    const Matrix m = EditorModelviewMatrix(w.Editor.View);
    const Matrix pr = EditorProjectionMatrix(w.Panel1->width(), w.Panel1->height());
    const double v[4] = {p.x, p.y, p.z, 1};
    double eye[4] = {}, clip[4] = {};
    for (size_t r = 0; r < 4; ++r)
        for (size_t k = 0; k < 4; ++k) eye[r] += double(m[4 * k + r]) * v[k];
    for (size_t r = 0; r < 4; ++r)
        for (size_t k = 0; k < 4; ++k) clip[r] += double(pr[4 * k + r]) * eye[k];
    const double px = (clip[0] / clip[3] * 0.5 + 0.5) * w.Panel1->width();
    const double py = (0.5 - clip[1] / clip[3] * 0.5) * w.Panel1->height();
    return {int(std::lround(px)), int(std::lround(py))};
}
