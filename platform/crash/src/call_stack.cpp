// Call stacks from glibc's backtrace, with C++ names demangled.
//
#include "call_stack.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <typeinfo>

namespace crash {
namespace {

constexpr int kMaxFrames = 64;

// The latest throw on one thread: its object pointer, to match the exception later, and the raw
// frames of its stack.
struct ThrowRecord {
  void* object = nullptr;
  void* frames[kMaxFrames];
  int count = 0;
};

thread_local ThrowRecord t_last_throw;
// Off until EnableThrowStacks, so the hook records nothing before the reporter is installed.
std::atomic<bool> g_record_throws{false};

QString Demangle(const char* name) {
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> out(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                                  &std::free);
  // A name that cannot be demangled is returned as given.
  return status == 0 && out ? QString::fromUtf8(out.get()) : QString::fromUtf8(name);
}

// "module(symbol+0x12) [0xaddr]" becomes "module: demangled symbol +0x12 [0xaddr]".
QString FrameLine(int index, const char* raw) {
  const char* open = std::strchr(raw, '(');
  const char* plus = open ? std::strchr(open, '+') : nullptr;
  const char* close = open ? std::strchr(open, ')') : nullptr;
  // Each line starts with its index as two zero-padded digits, such as "03 ".
  QString line = QStringLiteral("%1 ").arg(index, 2, 10, QChar(u'0'));
  // The symbol must be non-empty and the offset must lie inside the parentheses; lines of any
  // other shape are kept raw after the index.
  if (open && close && plus && plus < close && plus > open + 1) {
    const QByteArray symbol(open + 1, static_cast<qsizetype>(plus - open - 1));
    line += QString::fromUtf8(raw, static_cast<qsizetype>(open - raw)) + QStringLiteral(": ") +
            Demangle(symbol.constData()) + QStringLiteral(" ") +
            QString::fromUtf8(plus, static_cast<qsizetype>(close - plus)) + QString::fromUtf8(close + 1);
  } else {
    line += QString::fromUtf8(raw);
  }
  return line;
}

QStringList Describe(void* const* frames, int count, int skip) {
  QStringList lines;
  if (count <= skip) return lines;
  // backtrace_symbols returns one malloc'd block for all strings, freed once. When it fails, each
  // line shows the index and the frame address in hex.
  std::unique_ptr<char*, decltype(&std::free)> symbols(backtrace_symbols(frames + skip, count - skip), &std::free);
  for (int i = 0; i < count - skip; ++i) {
    lines << (symbols ? FrameLine(i, symbols.get()[i]) : QStringLiteral("%1 %2").arg(i).arg(
                                                              reinterpret_cast<quintptr>(frames[i + skip]), 0, 16));
  }
  return lines;
}

// The thrown object of an exception_ptr. libstdc++'s exception_ptr is a single pointer to it.
void* ThrownObject(const std::exception_ptr& error) {
  static_assert(sizeof(std::exception_ptr) == sizeof(void*));
  void* object = nullptr;
  // Copying the pointer's bytes gives the identity of the thrown object without rethrowing it.
  std::memcpy(&object, &error, sizeof object);
  return object;
}

}  // namespace

CxaThrow RealThrow() {
  // RTLD_NEXT finds the runtime's definition behind the hook's own __cxa_throw; it is looked up
  // once and cached.
  static CxaThrow real = reinterpret_cast<CxaThrow>(dlsym(RTLD_NEXT, "__cxa_throw"));
  return real;
}

void RecordThrow(void* object) {
  if (!g_record_throws.load(std::memory_order_relaxed)) return;
  t_last_throw.object = object;
  // Each recorded throw on a thread overwrites the previous one.
  t_last_throw.count = backtrace(t_last_throw.frames, kMaxFrames);
}

void EnableThrowStacks() {
  LinkThrowHook();
  // Resolve now, not inside the first throw.
  (void)RealThrow();
  void* warm[1];
  (void)backtrace(warm, 1);  // loads the unwinder once
  // Set last, so nothing is recorded until the real throw and the unwinder are ready.
  g_record_throws = true;
}

QStringList ThrowStack(const std::exception_ptr& error) {
  // A stack recorded for another exception, or on another thread, does not match and yields
  // nothing.
  if (!error || t_last_throw.count == 0 || t_last_throw.object != ThrownObject(error)) return {};
  // The first frames are the hook's own: up to and including __cxa_throw.
  QStringList lines = Describe(t_last_throw.frames, t_last_throw.count, 0);
  for (qsizetype i = 0; i < lines.size() && i < 4; ++i) {
    if (lines.at(i).contains(QLatin1String("__cxa_throw"))) {
      lines.remove(0, i + 1);
      break;
    }
  }
  // After the hook frames are removed, lines are renumbered from 00 by overwriting their two-digit
  // index.
  for (qsizetype i = 0; i < lines.size(); ++i) lines[i].replace(0, 2, QStringLiteral("%1").arg(i, 2, 10, QChar(u'0')));
  return lines;
}

QStringList CurrentStack() {
  void* frames[kMaxFrames];
  const int count = backtrace(frames, kMaxFrames);
  // Skipping 1 drops CurrentStack's own frame.
  return Describe(frames, count, 1);
}

}  // namespace crash
