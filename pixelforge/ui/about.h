// The about box, with the choice to open .gl2d files with this program.
#pragma once

#include "gl2d_association.h"

#include <QDialog>

#include <memory>

class QCheckBox;
class QLabel;
class QPushButton;

class Twnd_about : public QDialog {
    Q_OBJECT
public:
    explicit Twnd_about(QWidget* parent = nullptr);

    QCheckBox* asociate = nullptr;
    QPushButton* Delfibtn1 = nullptr;
    QLabel* Image1 = nullptr;

    // The association the box shows and changes, and the program it names; the program's own by
    // default (the user's data folder, the running executable).
    std::unique_ptr<TGl2dAssociation> Association;
    std::filesystem::path ProgramPath;

    void FormShow();
    void asociateClick();
    void Image1DblClick();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// $XDG_DATA_HOME, or ~/.local/share.
std::filesystem::path UserDataHome();
