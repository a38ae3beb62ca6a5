// Test processes keep their application object until they end: destroying it would unload the GL driver
// before the leak check could name the driver's own allocations. Qt's pooled threads (image conversion
// and scaling use them) then outlive the tests and end on their own idle timer, which can fall inside
// the leak check's stop-the-world at exit and crash its tracer. They are joined before the process ends.
#pragma once

// Waits for the global thread pool's work and joins its threads.
void JoinPooledThreads();

// Registers JoinPooledThreads to run when the process exits, before the leak check; once per process.
void JoinPooledThreadsAtExit();
