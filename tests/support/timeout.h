#pragma once

namespace quarvel::test {

// How long one step may take on a loaded, shared machine before a test calls it lost:
// only ever a deadline (QTRY_*_WITH_TIMEOUT, a wait that ends early), never a pause.
inline constexpr int kTimeoutMs = 30000;

} // namespace quarvel::test
