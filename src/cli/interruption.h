#pragma once

namespace cli {

// Ctrl-C, SIGTERM and (where the system has it) SIGHUP ask the run to stop: no unit is
// started after that, the units begun are finished and their batch committed, so that no
// temporary file stays behind and each unit is old or new. A second signal ends the process
// at once, as the system would have.
void stopOnInterruptions();

// Whether one of those signals has come.
bool interruptionRequested();

// The exit status of a run stopped by a signal, as shells give it for SIGINT.
inline constexpr int interruptedExitStatus = 130;

}  // namespace cli
