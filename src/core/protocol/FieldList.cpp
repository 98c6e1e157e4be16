/*
 * Keeps the fields in a vector and converts between them and one separator-joined byte set. Every
 * 1-based accessor checks its position with valid() before turning n into the index n - 1.
 */
#include "protocol/FieldList.h"

#include "text/Number.h"
#include "text/Split.h"

namespace qp {

int FieldList::add(ByteView value) {
    m_fields.emplace_back(value);
    return count();
}

int FieldList::add(int32_t value) { return add(ByteView(decimal(value))); }

int FieldList::add(int64_t value) { return add(ByteView(decimal(value))); }

int FieldList::insert(int n, ByteView value) {
    // n == count() + 1 appends; out-of-range positions leave the list unchanged.
    if (n >= 1 && n <= count() + 1) {
        m_fields.emplace(m_fields.begin() + (n - 1), value);
    }
    return count();
}

int FieldList::insert(int n, int32_t value) { return insert(n, ByteView(decimal(value))); }

int FieldList::insert(int n, int64_t value) { return insert(n, ByteView(decimal(value))); }

int FieldList::parse(ByteView bytes) {
    m_fields = splitBytes(bytes, m_separator);
    return count();
}

ByteSet FieldList::build() const {
    ByteSet out;
    for (const ByteSet& field : m_fields) {
        // The separator also follows the last field, so fields "a" and "b" with "|" build "a|b|".
        out.append(field).append(m_separator);
    }
    return out;
}

ByteSet FieldList::text(int n) const { return valid(n) ? ByteSet(untilNul(m_fields[n - 1])) : ByteSet(); }

ByteSet FieldList::bytes(int n) const { return valid(n) ? m_fields[n - 1] : ByteSet(); }

// Reads the field as text up to its first NUL; an out-of-range n gives -1.
int32_t FieldList::integer(int n) const { return valid(n) ? toInt(text(n)) : -1; }

int FieldList::remove(int n) {
    if (!valid(n)) {
        return 0;
    }
    m_fields.erase(m_fields.begin() + (n - 1));
    return 1;
}

} // namespace qp
