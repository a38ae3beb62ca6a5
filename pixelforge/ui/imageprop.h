// The image properties dialog: name, alpha, compression and the sprite grid of one image.
#pragma once

#include <QDialog>
#include <QImage>

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class Twnd_texproperties : public QDialog {
    Q_OBJECT
public:
    explicit Twnd_texproperties(QWidget* parent = nullptr);

    QLabel* icon = nullptr;
    QLineEdit* nameedit = nullptr;
    QCheckBox* alphabox = nullptr;
    QPushButton* btn_compressed = nullptr;
    QComboBox* compressiontype = nullptr;
    QLabel *Label4 = nullptr, *Label2 = nullptr, *Label3 = nullptr, *Label1 = nullptr;
    QLineEdit *Edit1 = nullptr, *Edit2 = nullptr, *Edit3 = nullptr;
    QPushButton *AlignSpeedButton2 = nullptr, *AlignSpeedButton1 = nullptr;
    QImage ImageList1[2];

    void FormShow();
    void btn_compressedClick();
    // The number of Edit1, Edit2 or Edit3: 0 to 65535, empty reading 0; nothing for other text.
    static std::optional<int> NumberOf(const QLineEdit* edit);
    // Ok: closes only when every number is one the pack stores; otherwise says so at the field.
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};
