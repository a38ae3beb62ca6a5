// The editor's frame loop: one frame after each batch of messages. Every event the application delivers
// marks a frame as due, except the repaints and layout passes that frames themselves cause; when the
// event loop is about to wait, a due frame is asked for. With nothing happening the loop sleeps.
#pragma once

#include <QObject>

class Twnd_cmped;

class TEditorFrameLoop : public QObject {
    Q_OBJECT
public:
    // Watches every event of the application and the event dispatcher of the calling thread.
    explicit TEditorFrameLoop(Twnd_cmped& window);
    ~TEditorFrameLoop() override;

    bool FrameDue() const noexcept { return due_; }
    // The event loop is about to wait: the idle handler runs when messages came since the last frame.
    void OnAboutToBlock();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Twnd_cmped& window_;
    bool due_ = true;  // the first frame
};
