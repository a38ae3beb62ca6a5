// Wheelsmith's window started as the program starts it, with a generated sheet on its command line;
// shared by the window tests.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "../../core/support/wsm_fixtures.h"
#include "Application.h"
#include "GL_Lib.h"
#include "img_codecs.h"
#include "sys_file.h"
#include "pooled_threads.h"
#include "temp_folder.h"
#include "u_wsm.h"
#include "u_wsm_showroom.h"

inline constexpr int CarCellW = 128, CarCellH = 64;

// A 128 x 64 vehicle: an opaque body from x 16 to 111 and y 16 to 47, transparent around it.
inline TImage32 CarCell()
{
    TImage32 cell(CarCellW, CarCellH);
    cell.FillRect(16, 16, 96, 32, 0xFFC02020);
    cell.FillRect(40, 16, 16, 32, 0xFF202840);
    return cell;
}

inline TImage32 CarSheet()
{
    std::array<TImage32, SheetCellCount> cells;
    cells.fill(CarCell());
    return SheetOf(cells);
}

// The application started once, with CAR.PNG on its command line.
class WheelsmithEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        folder_ = std::make_unique<TempFolder>();
        SaveImageFile(CarSheet(), folder_->path() / "CAR.PNG");
        arg_ = (folder_->path() / "CAR.PNG").string();
        argv_[1] = arg_.data();
        app_ = StartPxbApplication(PxbProgram::Wheelsmith, argc_, argv_);
    }
    void TearDown() override
    {
        // Kept until the process ends: unloading the GL driver first would hide its allocations from
        // the leak check's suppressions.
        app_.release();
        JoinPooledThreadsAtExit();
        folder_.reset();
    }
    static std::filesystem::path Folder() { return instance->folder_->path(); }
    static WheelsmithEnvironment* instance;

private:
    std::unique_ptr<TempFolder> folder_;
    std::string arg_;
    int argc_ = 2;
    char name_[32] = "wheelsmith_ui_test";
    char* argv_[3] = {name_, nullptr, nullptr};
    std::unique_ptr<TPxbApplication> app_;
};
inline WheelsmithEnvironment* WheelsmithEnvironment::instance = nullptr;
inline const auto* const kWheelsmithEnvironment =
    ::testing::AddGlobalTestEnvironment(WheelsmithEnvironment::instance = new WheelsmithEnvironment);

// The window shown with its preview ready; the frame timer stopped, frames are grabbed explicitly.
struct Window {
    Twnd_wheelsmith w;

    explicit Window(std::optional<std::filesystem::path> startFile = std::nullopt)
    {
        if (startFile) w.StartFile = *startFile;
        w.ThreadedTimer1->stop();
        w.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
        w.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
        w.ShowroomPanel->grabFramebuffer();  // the view has its context from here on
        QCoreApplication::processEvents();
    }
    ~Window()
    {
        // Closing without questions: the tests answer those themselves where they matter.
        w.Model.Modified = false;
        w.close();
    }
};

// ---- driving the controls

inline std::vector<uint8_t> DummyBytes(const std::vector<Tdummy>& dummies)
{
    Tfile f;
    for (const Tdummy& d : dummies) WriteDummy(d, f);
    return std::vector<uint8_t>(f.Bytes().begin(), f.Bytes().end());
}

inline void TypeInto(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

inline void EnterCount(Twnd_wheelsmith& w, const QString& text)
{
    TypeInto(w.inpdoors, text);
    QTest::keyClick(w.inpdoors, Qt::Key_Return);
}

inline void SelectDummy(Twnd_wheelsmith& w, int row)
{
    const QRect r = w.DummyList->visualItemRect(w.DummyList->item(row));
    QTest::mouseClick(w.DummyList->viewport(), Qt::LeftButton, {}, r.center());
}

inline void ChooseType(Twnd_wheelsmith& w, int type)
{
    w.dd_selectdummytype->setCurrentIndex(type);
    emit w.dd_selectdummytype->activated(type);
}

// Where the dummy picture shows cell pixel (cx, cy).
inline QPoint OnPicture(const Twnd_wheelsmith& w, int cx, int cy)
{
    const TDummyPicturePlace p = w.DummyPicturePlace();
    return {p.Left + cx * p.Width / w.Model.CellWidth, p.Top + cy * p.Height / w.Model.CellHeight};
}


// The preview's sprite texture as it stands, read back inside the view's context.
inline std::vector<uint8_t> SpriteTexture(Twnd_wheelsmith& w)
{
    w.ShowroomPanel->makeCurrent();
    std::vector<uint8_t> bytes(size_t(w.Model.CellWidth) * size_t(w.Model.CellHeight) * 4);
    gl.glBindTexture(GL_TEXTURE_2D, w.PreviewGL.SpriteTexture);
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 4);
    gl.glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, bytes.data());
    return bytes;
}

// What the sprite texture holds with one door state shown: slot 0 with the slot's block at its rectangle.
inline std::vector<uint8_t> CleanWith(const TVehicleModel& m, int slot)
{
    std::vector<uint8_t> bytes = m.DeltaPixels[0];
    const Cd32Rect r = m.DeltaSlots[size_t(slot)].Rect;
    const size_t rowBytes = size_t(r.Right - r.Left) * 4;
    for (int y = r.Top; y < r.Bottom; ++y)
        std::copy_n(m.DeltaPixels[size_t(slot)].data() + size_t(y - r.Top) * rowBytes, rowBytes,
                    bytes.data() + (size_t(y) * size_t(m.CellWidth) + size_t(r.Left)) * 4);
    return bytes;
}
