// The application object of every program and the start-up that installs the error model.
#pragma once

#include <QApplication>

#include <memory>
#include <string>

// Applies the error model to every event, timer and idle handler: a run-time check failure
// (RuntimeCheckError) abandons the event silently and is logged; any other exception is shown in the
// standard error box and the program goes on with the next event.
class TPxbApplication : public QApplication {
    Q_OBJECT
public:
    TPxbApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // The standard error box: the message, the program's name as caption, an OK button.
    static void ShowException(const std::u16string& message);
};

enum class PxbProgram { Blockwright, Pixelforge, Wheelsmith };

// The first thing each main() does. Blockwright and Wheelsmith: their reporting flavour, the crash
// report and the platform object. Every program: the application object, with the Qt dialogs
// installed. argc must outlive the application.
std::unique_ptr<TPxbApplication> StartPxbApplication(PxbProgram program, int& argc, char** argv);
