#pragma once

#include <QString>
#include <cstdint>

namespace qp {

// The client's local preferences in configure.dof, an INI file in the Data directory, with the
// semantics of the platform's private-profile functions:
//  - sections "[name]" hold "key=value" lines; section and key names match without regard to
//    case; blanks around names and values are ignored when reading, and a value enclosed in a
//    pair of quotes loses them;
//  - leading characters with codes 1 to 32 of the section, the key and the file name are
//    skipped; if any of them is then empty, a read gives an empty text and a write does nothing;
//  - a write replaces the key's line or adds it at the end of its section (the section at the
//    end of the file), and leaves every other line as it was;
//  - a value is read into a buffer of VALUE_BUFFER_BYTES, so longer values come back cut.
// The file is GBK with CRLF line endings. A write replaces the whole file through a temporary
// file, so a failed write never loses it; writes of this process are serialised. A file that
// cannot be written (a missing directory) is a silent failure: reads give their defaults.
class ConfigStore {
public:
    static constexpr int VALUE_BUFFER_BYTES = 10240;

    explicit ConfigStore(const QString& filePath);
    // dataDirectory + "/configure.dof"
    static ConfigStore inDataDirectory(const QString& dataDirectory);

    // The value, or `defaultValue` when the file, the section or the key is missing.
    QString read(const QString& section, const QString& key, const QString& defaultValue = {}) const;
    // The value by the number rule (leading digits; empty or non-numeric gives 0), or
    // `defaultValue` when the key is missing.
    int32_t readInt(const QString& section, const QString& key, int32_t defaultValue = 0) const;

    // Writes or replaces the key. False when the file cannot be written, or when a name or the
    // value would change the file's structure (a line break, "=" in a key, "]" in a section).
    bool write(const QString& section, const QString& key, const QString& value) const;
    bool writeInt(const QString& section, const QString& key, int64_t value) const;

    const QString& filePath() const { return m_filePath; }

private:
    QString m_filePath;
};

} // namespace qp
