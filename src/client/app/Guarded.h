#pragma once

#include <mutex>
#include <utility>

namespace qp {

// One value that several threads read and one writer replaces whole. Readers get a copy, so a
// text they hold never changes under them.
template <typename T> class Guarded {
public:
    Guarded() = default;
    explicit Guarded(T value) : m_value(std::move(value)) {}

    T get() const {
        std::lock_guard lock(m_mutex);
        return m_value;
    }

    void set(T value) {
        std::lock_guard lock(m_mutex);
        m_value = std::move(value);
    }

    // Hands the value over and leaves an empty one behind.
    T take() {
        std::lock_guard lock(m_mutex);
        return std::exchange(m_value, T{});
    }

private:
    mutable std::mutex m_mutex;
    T m_value{};
};

} // namespace qp
