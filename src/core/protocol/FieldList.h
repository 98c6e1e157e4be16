#pragma once

#include "text/ByteSet.h"

#include <cstdint>
#include <vector>

namespace qp {

// Fields joined by a separator: build() puts the separator after every field, parse() splits
// with the byte-set rule. Positions count from 1; out-of-range reads give an empty text, an
// empty byte set or -1. Copying a FieldList is its deep clone.
class FieldList {
public:
    FieldList() = default;
    explicit FieldList(ByteView separator) : m_separator(separator) {}

    void setSeparator(ByteView separator) { m_separator = ByteSet(separator); }
    const ByteSet& separator() const { return m_separator; }

    // Appends one field (GBK text or bytes, or a number as decimal text); returns the new count.
    int add(ByteView value);
    int add(const char* value) { return add(ByteView(value)); }
    int add(int32_t value);
    int add(int64_t value);

    // Inserts before field n (1..count+1); nothing happens outside that range. Returns the count.
    int insert(int n, ByteView value);
    int insert(int n, int32_t value);
    int insert(int n, int64_t value);

    // Replaces the fields by the pieces of `bytes` split at the separator; returns the count.
    int parse(ByteView bytes);
    ByteSet build() const;

    ByteSet text(int n) const;  // up to the first NUL
    ByteSet bytes(int n) const; // a copy
    int32_t integer(int n) const;

    int remove(int n); // 1 when removed, 0 when n is out of range
    void clear() { m_fields.clear(); }
    int count() const { return static_cast<int>(m_fields.size()); }
    const std::vector<ByteSet>& fields() const { return m_fields; }

private:
    bool valid(int n) const { return n >= 1 && n <= count(); }

    ByteSet m_separator;
    std::vector<ByteSet> m_fields;
};

} // namespace qp
