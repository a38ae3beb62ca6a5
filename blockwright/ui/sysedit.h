// The settings window (default tiles, block geometry templates, environment parameters). Created at
// start-up and kept for the whole run; its pages are filled in by their own modules.
#pragma once

#include <QWidget>

class Twnd_options : public QWidget {
    Q_OBJECT
public:
    explicit Twnd_options(QWidget* parent = nullptr);
};

extern Twnd_options* wnd_options;
