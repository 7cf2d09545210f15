// Call stacks for reports.
#pragma once

#include <QStringList>
#include <exception>
#include <typeinfo>

namespace crash {

// Starts recording the call stack of every C++ throw (once per thread, the latest throw only).
void EnableThrowStacks();

// The call stack recorded when `error` was thrown, or empty when none was recorded for it.
QStringList ThrowStack(const std::exception_ptr& error);

// The call stack of the caller.
QStringList CurrentStack();

// For the throw hook: the C++ runtime's own __cxa_throw, and recording of one throw.
using CxaThrow = void (*)(void*, void*, void (*)(void*));
CxaThrow RealThrow();
void RecordThrow(void* object);
void LinkThrowHook();

}  // namespace crash
