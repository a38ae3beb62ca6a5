// The settings window (default tiles, block geometry templates, environment parameters). Created at
// start-up and kept for the whole run; its pages are filled in by their own modules.
#pragma once

#include <QWidget>

#include "Editor_tools.h"

class Twnd_options : public QWidget {
    Q_OBJECT
public:
    explicit Twnd_options(QWidget* parent = nullptr);

    // The six default tile boxes' selected entries (-1 where none is chosen).
    TDefaultTiles DefaultTiles() const;
    // Refills the pages from the map just opened, without showing the window or marking the map changed.
    void RefreshFromMap();
};

extern Twnd_options* wnd_options;
