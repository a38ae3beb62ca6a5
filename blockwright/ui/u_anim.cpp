#include "u_anim.h"

Twnd_animeditor* wnd_animeditor = nullptr;

Twnd_animeditor::Twnd_animeditor(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("Animation editor"));
}
