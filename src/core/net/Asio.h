#pragma once

// The one way to include Asio: every file that uses it includes this header, and every target
// that compiles such a file links `qp_asio` (CMake), which sets the macros Asio reads.
//
// Asio chooses parts of itself from the standard library's own macros, which exist only once a
// standard header has been included. A file that included Asio before any standard header
// would see another Asio than the rest (its recycling allocator would take memory with
// `operator new` where another file gives it back with `free`). The standard header below comes
// first, so every file sees the same Asio.
#include <cstdlib>

#if !defined(ASIO_STANDALONE) || !defined(ASIO_NO_DEPRECATED)
#error "a target that includes net/Asio.h links qp_asio"
#endif

#include <asio/any_io_executor.hpp>
#include <asio/bind_executor.hpp>
#include <asio/connect.hpp>
#include <asio/dispatch.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/post.hpp>
#include <asio/signal_set.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>
#include <asio/thread_pool.hpp>
#include <asio/write.hpp>
