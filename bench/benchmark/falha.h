// A failed run of any build fails the whole program, so that its smoke test fails too.
#pragma once

#include <benchmark/benchmark.h>

#include <QString>

// Ends the benchmark with `why` and marks the program as failed.
void Falha(benchmark::State& state, const QString& why);
