/*
 * Reads the built-in UTF-8 content text into a map from keys to GBK values. value then serves
 * lookups and returns an empty text when a key is absent.
 */
#include "server/content/ContentDefaults.h"

#include "server/content/BuiltInContent.h"
#include "text/Gbk.h"

namespace qp::server {
namespace {

// Strips blanks, tabs and the '\r' of CRLF lines from both ends; an all-blank text becomes empty.
std::string_view trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// "\n" in a text becomes the line break of a Windows text box.
std::string unescape(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only backslash followed by n is replaced; any other backslash is kept as written.
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out += "\r\n";
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace

// Parses the compiled-in text again on every call.
ContentDefaults ContentDefaults::builtIn() { return parse(BUILT_IN_CONTENT); }

ContentDefaults ContentDefaults::parse(std::string_view utf8) {
    ContentDefaults defaults;
    std::size_t start = 0;
    while (start < utf8.size()) {
        auto end = utf8.find('\n', start);
        if (end == std::string_view::npos) {
            end = utf8.size();
        }
        const std::string_view line = trim(utf8.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line.front() == '#') {
            continue;
        }
        // Split at the first '=', so values may contain '='; lines without one are ignored.
        const auto eq = line.find('=');
        if (eq == std::string_view::npos) {
            continue;
        }
        // A repeated key overwrites the earlier value.
        defaults.m_values[std::string(trim(line.substr(0, eq)))] = utf8ToGbk(unescape(trim(line.substr(eq + 1))));
    }
    return defaults;
}

ByteSet ContentDefaults::value(const std::string& key) const {
    const auto it = m_values.find(key);
    return it == m_values.end() ? ByteSet() : it->second;
}

} // namespace qp::server
