// Lock files that mark a window class as running: one file per class name, held with
// flock from the search that found no copy running until the class's window is gone, so
// a second process finds the first. Used by the window layer only.
#pragma once

namespace instance_lock {

// Takes the class's lock in one step (there is no moment in which two takers both see it
// free); the descriptor to give back, or -1 when another holder has it (`*busy` set true)
// or the file cannot be made (`*busy` false).
int Acquire(const char* class_name, bool* busy = nullptr);
// Removes the file and lets the lock go.
void Release(int descriptor, const char* class_name);

}  // namespace instance_lock
