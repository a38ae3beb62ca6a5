/*
 * Shows the program's about box, with a checkbox that makes this program the opener of .gl2d files
 * or takes that back. The first time the box is shown, FormShow builds the association object from
 * the user's data folder, RunTool and two icon resources. On every show it sets the checkbox from
 * whether ProgramPath is the current opener. A click on the checkbox calls Associate or
 * RemoveAssociation and reports the result in a message box. A failed association unticks the box
 * again.
 */
#include "about.h"

#include "sys_dialogs.h"
#include "sys_errors.h"
#include "sys_format.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>

#include <cstdlib>

namespace {

// Reads a whole resource or file into bytes. A name that cannot be opened gives an empty vector
// instead of an error, so the association gets an empty icon.
std::vector<uint8_t> ResourceBytes(const QString& name)
{
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    return {bytes.begin(), bytes.end()};
}

// Finds the program on the search path and runs it with the given arguments, waiting until it
// exits. Its exit code is ignored.
void RunTool(const std::string& program, const std::vector<std::string>& args)
{
    const QString path = QStandardPaths::findExecutable(QString::fromStdString(program));
    if (path.isEmpty()) return;  // not installed: the caches refresh at the next login
    QStringList list;
    for (const auto& a : args) list << QString::fromStdString(a);
    QProcess::execute(path, list);
}

}  // namespace

// A relative XDG_DATA_HOME is ignored. For example, XDG_DATA_HOME="data" with HOME="/home/u" gives
// /home/u/.local/share.
std::filesystem::path UserDataHome()
{
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg != nullptr && std::filesystem::path(xdg).is_absolute()) return xdg;
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home != nullptr ? home : "") / ".local" / "share";
}

Twnd_about::Twnd_about(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("About"));
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(361, 99);

    Image1 = new QLabel(this);
    Image1->setPixmap(QPixmap(QStringLiteral(":/pixelforge/pictures/pixelforge.png")));
    Image1->setGeometry(8, 8, 64, 64);
    // QLabel has no double-click signal, so the dialog filters the label's events and catches the
    // double-click in eventFilter.
    Image1->installEventFilter(this);
    auto* name = new QLabel(QStringLiteral("<b>Pixelforge</b><br>texture packs of Plexbury"), this);
    name->setGeometry(84, 6, 260, 36);
    asociate = new QCheckBox(QStringLiteral("Open .gl2d files with this program"), this);
    asociate->setGeometry(84, 44, 270, 22);
    Delfibtn1 = new QPushButton(QStringLiteral("OKAY"), this);
    Delfibtn1->setGeometry(288, 68, 64, 26);
    Delfibtn1->setDefault(true);

    // The programmatic setChecked calls in FormShow and in the failure path do not emit clicked,
    // so they never run the handler again.
    connect(asociate, &QCheckBox::clicked, this, [this] { asociateClick(); });  // user clicks only
    connect(Delfibtn1, &QPushButton::clicked, this, &QDialog::accept);
}

void Twnd_about::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Runs after the base class on every show, so the checkbox reflects the association as it is
    // now, even if it changed outside the program.
    FormShow();
}

void Twnd_about::FormShow()
{
    // Only a missing Association or an empty ProgramPath gets the default. Values set before the
    // box is shown are kept.
    if (!Association)
        Association = std::make_unique<TGl2dAssociation>(
            UserDataHome(), RunTool, ResourceBytes(QStringLiteral(":/pixelforge/pictures/pixelforge.png")),
            ResourceBytes(QStringLiteral(":/pixelforge/pictures/gl2d.png")));
    if (ProgramPath.empty()) ProgramPath = QCoreApplication::applicationFilePath().toStdString();
    asociate->setChecked(Association->IsAssociated(ProgramPath));
}

void Twnd_about::asociateClick()
{
    // The box may be clicked through code before it was ever shown. FormShow then supplies the
    // association and the program path first.
    if (!Association) FormShow();
    // After a click, isChecked already holds the new state, so ticked means "associate" and
    // unticked means "remove".
    if (asociate->isChecked()) {
        try {
            Association->Associate(ProgramPath);
        } catch (const FileIOError& e) {
            // Only FileIOError is caught. The box is unticked again so it does not show an
            // association that failed, and the success message is skipped.
            asociate->setChecked(false);
            ShowMessageW(UTF8ToUTF16(e.what()));
            return;
        }
        ShowMessageW(u"program has now associated gl2d files.\r"
                     u"icon cache has been refreshed for new gl2d icon to appear correctly.");
    } else {
        Association->RemoveAssociation();
        ShowMessageW(u"association removed!");
    }
}

void Twnd_about::Image1DblClick()
{
    ShowMessageW(u"Pointers: This is a very powerful technique which, when used incorrectly, can cause "
                 u"spectacular system-wide crashes.");
}

bool Twnd_about::eventFilter(QObject* watched, QEvent* event)
{
    // Only a double-click on the picture is handled and consumed. Every other event goes on to
    // QDialog.
    if (watched == Image1 && event->type() == QEvent::MouseButtonDblClick) {
        Image1DblClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
