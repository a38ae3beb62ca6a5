#include "sysedit.h"

Twnd_options* wnd_options = nullptr;

Twnd_options::Twnd_options(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setWindowTitle(QStringLiteral("System Stuff"));
}

TDefaultTiles Twnd_options::DefaultTiles() const
{
    return {};
}

void Twnd_options::RefreshFromMap() {}
