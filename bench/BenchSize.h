#pragma once

#include <QtGlobal>

/**
 * The size a benchmark runs at. With TABULO_BENCH_SMALLEST=1 every benchmark runs once at its smallest
 * size, to show that it runs to its end (the build's tests run each so); its figures then tell nothing.
 */
namespace BenchSize {

inline bool smallest()
{
    return qEnvironmentVariableIntValue("TABULO_BENCH_SMALLEST") != 0;
}

/** full at the benchmark's size, small at its smallest. */
template <typename T> T sized(const T &full, const T &small)
{
    return smallest() ? small : full;
}

} // namespace BenchSize
