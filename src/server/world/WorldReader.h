#pragma once

#include "server/world/World.h"
#include "text/ByteSet.h"
#include "text/Gbk.h"

#include <toml++/toml.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

// The world file's reader, shared by the loaders of its sections.
namespace qp::server::worldLoader {

inline constexpr int64_t MAX_FIGURE = 1'000'000'000'000LL;
// The largest id of an item kind, an attribute, a resource or an annex's item.
inline constexpr int64_t MAX_ID = 999'999'999;
inline constexpr std::size_t MAX_NAME_CHARACTERS = 16;

struct LoadError {
    std::string message;
};

// Walks the parsed file and turns each value into the world's types; the first wrong value
// throws a LoadError that names file, line and field.
class Reader {
public:
    explicit Reader(std::string fileName) : m_file(std::move(fileName)) {}

    [[noreturn]] void fail(const toml::node* at, const std::string& field, const std::string& what) const {
        std::ostringstream out;
        out << m_file;
        if (at && at->source().begin.line > 0) {
            out << ":" << at->source().begin.line;
        }
        out << ": " << field << ": " << what;
        throw LoadError{out.str()};
    }

    // Every key of `table` must be one of `known`: a misspelt key is an error, not a default.
    void onlyKeys(const toml::table& table, const std::string& path, const std::vector<std::string_view>& known) {
        for (const auto& [key, value] : table) {
            if (std::find(known.begin(), known.end(), key.str()) == known.end()) {
                fail(&value, join(path, key.str()), "unknown key");
            }
        }
    }

    const toml::table& table(const toml::table& parent, const std::string& parentPath, std::string_view key) {
        const std::string path = join(parentPath, key);
        const toml::node* node = parent.get(key);
        if (!node) {
            fail(&parent, path, "missing (a table is needed)");
        }
        if (!node->is_table()) {
            fail(node, path, "a table is needed");
        }
        return *node->as_table();
    }

    // The tables of an array of tables ([[key]]); at least one.
    std::vector<const toml::table*> tables(const toml::table& parent, std::string_view key) {
        const std::string path(key);
        const toml::node* node = parent.get(key);
        if (!node) {
            fail(&parent, path, "missing (at least one [[" + path + "]] is needed)");
        }
        const toml::array* array = node->as_array();
        if (!array || array->empty()) {
            fail(node, path, "at least one [[" + path + "]] table is needed");
        }
        std::vector<const toml::table*> result;
        for (std::size_t i = 0; i < array->size(); ++i) {
            const toml::node& item = (*array)[i];
            if (!item.is_table()) {
                fail(&item, indexed(path, i), "a table is needed");
            }
            result.push_back(item.as_table());
        }
        return result;
    }

    int64_t integer(const toml::table& table, const std::string& tablePath, std::string_view key, int64_t min,
                    int64_t max) {
        const std::string path = join(tablePath, key);
        const toml::node* node = need(table, path, key);
        const auto value = node->value_exact<int64_t>();
        if (!value || *value < min || *value > max) {
            fail(node, path,
                 "a whole number from " + std::to_string(min) + " to " + std::to_string(max) + " is needed");
        }
        return *value;
    }

    // A short text shown to players: GBK-representable, 1 to 16 characters, no control
    // characters, no blank and none of the separator characters '|' and '/'.
    ByteSet name(const toml::table& table, const std::string& tablePath, std::string_view key) {
        const std::string path = join(tablePath, key);
        const toml::node* node = need(table, path, key);
        const auto value = node->value_exact<std::string>();
        if (!value) {
            fail(node, path, "a text is needed");
        }
        const ByteSet text = gbk(*value);
        const std::size_t characters = gbkCharacterCount(text);
        if (characters == 0 || characters > MAX_NAME_CHARACTERS || gbkToUtf8(text) != *value) {
            fail(node, path, "1 to 16 characters that GBK can hold are needed");
        }
        for (const char c : text) {
            if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F || c == '|' || c == '/') {
                fail(node, path, "no blank, control character, '|' or '/' may appear in it");
            }
        }
        return text;
    }

    // A picture link: a path on the picture host ("/avatars/male.png") or an http/https link.
    std::string link(const toml::table& table, const std::string& tablePath, std::string_view key) {
        const std::string path = join(tablePath, key);
        const toml::node* node = need(table, path, key);
        const auto value = node->value_exact<std::string>();
        const bool hostPath = value && value->size() > 1 && value->front() == '/';
        const bool web = value && (value->rfind("http://", 0) == 0 || value->rfind("https://", 0) == 0);
        if (!value || (!hostPath && !web) || value->size() > 400 ||
            value->find_first_of(" |\t\r\n") != std::string::npos) {
            fail(node, path,
                 "a path on the picture host (\"/avatars/male.png\") or an http:// or https:// link is needed");
        }
        return *value;
    }

    // A longer text shown to players (descriptions, explanations): GBK-representable, 1 to
    // `maxCharacters` characters, no control characters and no '|' (it separates reply fields).
    ByteSet text(const toml::table& table, const std::string& tablePath, std::string_view key,
                 std::size_t maxCharacters) {
        const std::string path = join(tablePath, key);
        const toml::node* node = need(table, path, key);
        const auto value = node->value_exact<std::string>();
        if (!value) {
            fail(node, path, "a text is needed");
        }
        const ByteSet text = gbk(*value);
        const std::size_t characters = gbkCharacterCount(text);
        if (characters == 0 || characters > maxCharacters || gbkToUtf8(text) != *value) {
            fail(node, path, "1 to " + std::to_string(maxCharacters) + " characters that GBK can hold are needed");
        }
        for (const char c : text) {
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == '|') {
                fail(node, path, "no control character or '|' may appear in it");
            }
        }
        return text;
    }

    // A name that may be left out: empty when the key is absent.
    ByteSet optionalName(const toml::table& table, const std::string& tablePath, std::string_view key) {
        return table.get(key) ? name(table, tablePath, key) : ByteSet();
    }

    std::string key(const toml::table& table, const std::string& tablePath, std::string_view key) {
        const std::string path = join(tablePath, key);
        const toml::node* node = need(table, path, key);
        const auto value = node->value_exact<std::string>();
        const bool ok = value && !value->empty() && value->size() <= 64 &&
                        value->find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") == std::string::npos;
        if (!ok) {
            fail(node, path, "a key of lower-case letters, digits and '_' is needed");
        }
        return *value;
    }

    static std::string join(const std::string& path, std::string_view key) {
        return path.empty() ? std::string(key) : path + "." + std::string(key);
    }
    static std::string indexed(const std::string& path, std::size_t index) {
        return path + "[" + std::to_string(index + 1) + "]";
    }

private:
    const toml::node* need(const toml::table& table, const std::string& path, std::string_view key) const {
        const toml::node* node = table.get(key);
        if (!node) {
            fail(&table, path, "missing");
        }
        return node;
    }

    std::string m_file;
};

} // namespace qp::server::worldLoader
