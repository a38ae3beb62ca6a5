// The tile animation window. Created at start-up and kept for the whole run.
#pragma once

#include <QWidget>

class Twnd_animeditor : public QWidget {
    Q_OBJECT
public:
    explicit Twnd_animeditor(QWidget* parent = nullptr);
};

extern Twnd_animeditor* wnd_animeditor;
