// The window-modal progress window of long work (opening a map with its game data, text maps, OBJ
// exchange): the screen keeps repainting, and the user's input meanwhile is dropped, never replayed
// once the work ends.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class QProgressDialog;
class QWidget;

// The passes of the event loop that long work makes: in each step the progress window's own (inside
// setting its value, once the window shows) and then the step's, and a last one as the work ends.
enum class TProgressPass { Window, Step, End };
// Runs right before each of those passes (nothing by default): tests make the user's input there, to be
// taken by that pass.
void SetProgressPassHook(std::function<void(TProgressPass)> hook);

class TEditorProgress {
public:
    TEditorProgress(QWidget* owner, const QString& caption);
    ~TEditorProgress();
    TEditorProgress(const TEditorProgress&) = delete;
    TEditorProgress& operator=(const TEditorProgress&) = delete;

    // Shows how far the work is and lets the screen repaint (at most every few milliseconds).
    void Step(int64_t done, int64_t total);
    // Step as a callback for core routines.
    std::function<void(int64_t, int64_t)> Callback();

private:
    std::unique_ptr<QProgressDialog> dialog_;
    bool ownerWasActive_ = false;
    int64_t lastPaintMs_ = -1;
};
