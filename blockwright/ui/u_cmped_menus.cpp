// The View, Map and Help menus: showing and hiding the side panels, the map debug view, and the other
// windows.
#include <QAction>
#include <QMenu>
#include <QScrollArea>
#include <QMenuBar>

#include "sys_dialogs.h"
#include "sysedit.h"
#include "u_anim.h"
#include "u_cmped.h"

// Builds the View menu in front of the Map menu, adds two entries to the Map menu ahead of
// Liveanimations1, and puts the Help menu at the end of the bar; Map1 and Liveanimations1 must
// exist before this runs, since both are used as insertion points.
void Twnd_cmped::CreateViewMapHelpMenus()
{
    View1 = new QMenu(QStringLiteral("View"), this);
    View1->setObjectName(QStringLiteral("View1"));
    menuBar()->insertMenu(Map1->menuAction(), View1);
    TexturePicker1 = View1->addAction(QStringLiteral("Texture Picker"));
    TexturePicker1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    TexturePicker1->setCheckable(true);
    // Both start checked, and their handlers read the state after a trigger has toggled it, so the
    // first Ctrl+T or Ctrl+B hides its panel.
    TexturePicker1->setChecked(true);
    BlockInformation1 = View1->addAction(QStringLiteral("Block Information"));
    BlockInformation1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
    BlockInformation1->setCheckable(true);
    BlockInformation1->setChecked(true);
    MenuItem2 = View1->addAction(QStringLiteral("Map debug: no lids"));
    MenuItem2->setCheckable(true);
    connect(TexturePicker1, &QAction::triggered, this, &Twnd_cmped::TexturePicker1Click);
    connect(BlockInformation1, &QAction::triggered, this, &Twnd_cmped::BlockInformation1Click);
    connect(MenuItem2, &QAction::triggered, this, &Twnd_cmped::MenuItem2Click);

    // Parented to the Map menu, which owns them; each insertAction places its action just above
    // Liveanimations1, giving the order Settings, Animations, Liveanimations1.
    Settings1 = new QAction(QStringLiteral("Edit Map Settings"), Map1);
    Animations1 = new QAction(QStringLiteral("Edit Animations"), Map1);
    Map1->insertAction(Liveanimations1, Settings1);
    Map1->insertAction(Liveanimations1, Animations1);
    connect(Settings1, &QAction::triggered, this, &Twnd_cmped::SettingsClick);
    connect(Animations1, &QAction::triggered, this, &Twnd_cmped::Animations1Click);
    connect(Liveanimations1, &QAction::triggered, this, &Twnd_cmped::Liveanimations1Click);

    Help1 = menuBar()->addMenu(QStringLiteral("Help"));
    Help1->setObjectName(QStringLiteral("Help1"));
    Contents1 = Help1->addAction(QStringLiteral("Contents"));
    About1 = Help1->addAction(QStringLiteral("About"));
    connect(Contents1, &QAction::triggered, this, &Twnd_cmped::Contents1Click);
    connect(About1, &QAction::triggered, this, &Twnd_cmped::About1Click);
}

void Twnd_cmped::TexturePicker1Click()
{
    // Reads the state the trigger has just toggled, so the menu tick and the panel's visibility
    // stay in step.
    panel_left_editor->setVisible(TexturePicker1->isChecked());
}

void Twnd_cmped::BlockInformation1Click()
{
    EditBarScroll->setVisible(BlockInformation1->isChecked());
}

void Twnd_cmped::MenuItem2Click()
{
    // The frame reads the flag; AppIdle only asks for a repaint, and only while the view exists
    // and is shown.
    Editor.Flags.HideLids = MenuItem2->isChecked();
    AppIdle();
}

void Twnd_cmped::Liveanimations1Click()
{
    // The frame loop reads the tick at every frame.
    AppIdle();
}

void Twnd_cmped::SettingsClick()
{
    // No window is made here: an existing one is shown, raised and focused, and without one the
    // menu item does nothing.
    if (wnd_options == nullptr) return;
    wnd_options->show();
    wnd_options->raise();
    wnd_options->activateWindow();
}

void Twnd_cmped::Animations1Click()
{
    if (wnd_animeditor == nullptr) return;
    wnd_animeditor->show();
    wnd_animeditor->raise();
    wnd_animeditor->activateWindow();
}

void Twnd_cmped::Contents1Click()
{
    // A single OK button, which is also the default.
    CurrentDialogs().Message(DialogKind::Information, u"Contents",
                             u"Blockwright edits the block maps of Plexbury; the README lists its commands.",
                             {DialogButton::Ok}, DialogButton::Ok);
}

void Twnd_cmped::About1Click()
{
    CurrentDialogs().Message(DialogKind::Information, u"About",
                             u"Blockwright\r\nCity map editor for Plexbury\r\nPart of the Plexbury content tools",
                             {DialogButton::Ok}, DialogButton::Ok);
}
