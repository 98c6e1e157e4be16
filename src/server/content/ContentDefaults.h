#pragma once

#include "text/ByteSet.h"

#include <map>
#include <string>
#include <string_view>

namespace qp::server {

// The content the server starts with: "key = value" lines (UTF-8, "#" comments, "\n" for a
// line break in a text) read into GBK values. The repository's data/content.ini is built in.
class ContentDefaults {
public:
    static ContentDefaults builtIn();
    static ContentDefaults parse(std::string_view utf8);

    // The value of `key` (GBK), or an empty text when the file does not have it.
    ByteSet value(const std::string& key) const;
    bool has(const std::string& key) const { return m_values.count(key) > 0; }

private:
    std::map<std::string, ByteSet> m_values;
};

} // namespace qp::server
