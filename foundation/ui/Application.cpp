/*
 * Implements the error model in notify, which wraps the delivery of every event. A
 * RuntimeCheckError is recorded and logged, and any other exception brings up the standard error
 * box. In either case notify returns false and the loop carries on. StartPxbApplication sets up
 * crash handling, the report flavour and the platform object for every program except Pixelforge.
 * It then creates the application and installs the Qt dialogs.
 */
#include "Application.h"

#include "Platform.h"
#include "QtDialogs.h"
#include "crash_report.h"
#include "sys_code_report.h"
#include "sys_dialogs.h"
#include "sys_errors.h"
#include "sys_format.h"

TPxbApplication::TPxbApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TPxbApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const RuntimeCheckError& e) {
        RecordRuntimeError(e.Number(), 0);
        DebugLog(FormatW(u"Runtime error %d ( %s ) abandoned an event: %s", e.Number(), RuntimeErrorText(e.Number()),
                         e.what()));
    } catch (const std::exception& e) {
        ShowException(UTF8ToUTF16(e.what()));
    } catch (...) {
        ShowException(u"An unknown exception occurred.");
    }
    // Reached only after a catch; the abandoned event counts as unhandled.
    return false;
}

void TPxbApplication::ShowException(const std::u16string& message)
{
    CurrentDialogs().Message(DialogKind::Error, u"", message, {DialogButton::Ok}, DialogButton::Ok);
}

std::unique_ptr<TPxbApplication> StartPxbApplication(PxbProgram program, int& argc, char** argv)
{
    if (program != PxbProgram::Pixelforge) {
        InstallCrashHandlers();
        SetReportFlavour(program == PxbProgram::Wheelsmith ? ReportFlavour::Wheelsmith : ReportFlavour::Blockwright);
        Platform();
    }
    auto app = std::make_unique<TPxbApplication>(argc, argv);
    // Static, so it outlives the returned application; once no QApplication exists, QtDialogs
    // answers through StderrDialogs.
    static QtDialogs dialogs;  // outlives the application: without one it falls back to standard error
    SetDialogs(&dialogs);
    return app;
}
