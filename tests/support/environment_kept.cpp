/*
 * Saves an environment variable's value, or its absence, when the guard is made, and restores it
 * when the guard goes; the two-argument form also sets or unsets it meanwhile.
 */
#include "tests/support/environment_kept.h"

#include <cstdlib>

EnvironmentKept::EnvironmentKept(const char* name) : name_(name) {
    const char* value = std::getenv(name);
    had_value_ = value != nullptr;
    if (had_value_) value_ = value;
}

void SetOrUnsetEnvironment(const char* name, const char* value) {
    if (value != nullptr) {
        setenv(name, value, 1);
    } else {
        unsetenv(name);
    }
}

// Delegates first, so the earlier value is saved before it is changed.
EnvironmentKept::EnvironmentKept(const char* name, const char* value) : EnvironmentKept(name) {
    SetOrUnsetEnvironment(name, value);
}

EnvironmentKept::~EnvironmentKept() {
    if (had_value_) {
        // name_ is the caller's pointer, not a copy, so that string must outlive the guard.
        setenv(name_, value_.c_str(), 1);
    } else {
        unsetenv(name_);
    }
}
