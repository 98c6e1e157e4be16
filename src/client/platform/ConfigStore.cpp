/*
 * Reads and writes configure.dof through an in-memory list of its lines. IniFile::load splits the
 * file into Line records, each classified as a section header, a key line or other text, with its
 * raw bytes kept. read and write each load the whole file afresh. write changes the list through
 * set and saves every raw line back with CRLF through QSaveFile, under a process-wide mutex so
 * that one write's load, change and save never interleave with another's. Names are decoded from
 * GBK and compared without regard to case.
 */
#include "platform/ConfigStore.h"

#include "platform/Gbk.h"
#include "text/ByteSet.h"
#include "text/Number.h"

#include <QFile>
#include <QSaveFile>
#include <mutex>
#include <optional>
#include <vector>

namespace qp {
namespace {

// Writes of every store in this process, so that two threads saving the window placement never
// lose each other's keys.
std::mutex g_writeMutex;

// For example, "\t [A]" loses its tab and space, while a NUL (code 0) or any code above 32 stops
// the skipping.
QString skipLeadingControls(const QString& text) {
    qsizetype n = 0;
    while (n < text.size() && text.at(n).unicode() >= 1 && text.at(n).unicode() <= 32) {
        ++n;
    }
    return text.mid(n);
}

ByteView trimBlanks(ByteView text) {
    // Only spaces and tabs count as blanks.
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

bool sameName(ByteView onDisk, const QString& wanted) {
    return fromGbk(onDisk).compare(wanted, Qt::CaseInsensitive) == 0;
}

// At most `limit` bytes, never ending inside a two-byte character.
ByteView cutGbk(ByteView text, std::size_t limit) {
    if (text.size() <= limit) {
        return text;
    }
    std::size_t pos = 0;
    while (pos < limit) {
        // A byte of 0x80 or more starts a two-byte character. With limit 2 and bytes 41 B0 A1, the
        // 41 fits and pos becomes 1, but the pair would end at 3, so only 1 byte is kept.
        const std::size_t length = static_cast<unsigned char>(text[pos]) >= 0x80 ? 2 : 1;
        if (pos + length > limit) {
            break;
        }
        pos += length;
    }
    return text.substr(0, pos);
}

// raw is written back unchanged, so comments, blank lines and spacing survive a save; name and
// value are trimmed copies used only for lookup.
struct Line {
    ByteSet raw;
    enum class Kind { Other, Section, Key } kind = Kind::Other;
    ByteSet name;
    ByteSet value; // keys only
};

Line classify(ByteSet raw) {
    Line line;
    line.raw = std::move(raw);
    const ByteView text = trimBlanks(line.raw);
    if (text.empty() || text.front() == ';') {
        return line;
    }
    if (text.front() == '[') {
        const std::size_t close = text.find(']');
        line.kind = Line::Kind::Section;
        // A header without ']' takes the rest of the line as its name, so "[abc" names "abc".
        line.name = ByteSet(trimBlanks(text.substr(1, close == ByteView::npos ? ByteView::npos : close - 1)));
        return line;
    }
    // Only the first '=' splits, so "a = b=c" gives the name "a" and the value "b=c".
    const std::size_t equals = text.find('=');
    if (equals == ByteView::npos) {
        return line;
    }
    line.kind = Line::Kind::Key;
    line.name = ByteSet(trimBlanks(text.substr(0, equals)));
    line.value = ByteSet(trimBlanks(text.substr(equals + 1)));
    return line;
}

class IniFile {
public:
    static IniFile load(const QString& path) {
        IniFile file;
        QFile in(path);
        // A missing or unreadable file loads as no lines, so reads give their defaults and a write
        // starts from an empty file.
        if (!in.open(QIODevice::ReadOnly)) {
            return file;
        }
        const QByteArray bytes = in.readAll();
        const ByteView all(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        std::size_t start = 0;
        while (start < all.size()) {
            std::size_t end = all.find('\n', start);
            if (end == ByteView::npos) {
                end = all.size();
            }
            ByteView text = all.substr(start, end - start);
            // A '\r' before each '\n' is dropped, so LF and CRLF files load alike; a final '\n'
            // ends the loop without adding an empty line.
            if (!text.empty() && text.back() == '\r') {
                text.remove_suffix(1);
            }
            file.m_lines.push_back(classify(ByteSet(text)));
            start = end + 1;
        }
        return file;
    }

    // Index of the section's header line (the first one when a section appears twice).
    std::optional<std::size_t> findSection(const QString& section) const {
        for (std::size_t n = 0; n < m_lines.size(); ++n) {
            if (m_lines[n].kind == Line::Kind::Section && sameName(m_lines[n].name, section)) {
                return n;
            }
        }
        return std::nullopt;
    }

    // One past the last line of the section whose header is at `header`.
    std::size_t sectionEnd(std::size_t header) const {
        std::size_t n = header + 1;
        // The scan stops at the next header or at the end, which is m_lines.size() when the
        // section is last.
        while (n < m_lines.size() && m_lines[n].kind != Line::Kind::Section) {
            ++n;
        }
        return n;
    }

    std::optional<std::size_t> findKey(std::size_t header, const QString& key) const {
        // Only the section's first occurrence is searched, and the first matching key wins.
        for (std::size_t n = header + 1; n < sectionEnd(header); ++n) {
            if (m_lines[n].kind == Line::Kind::Key && sameName(m_lines[n].name, key)) {
                return n;
            }
        }
        return std::nullopt;
    }

    const Line& line(std::size_t n) const { return m_lines[n]; }

    void set(const QString& section, const QString& key, const ByteSet& keyLine) {
        const auto header = findSection(section);
        if (!header) {
            // A missing section is appended at the end of the file, with the key as its only line.
            m_lines.push_back(classify("[" + toGbk(section) + "]"));
            m_lines.push_back(classify(keyLine));
            return;
        }
        if (const auto at = findKey(*header, key)) {
            // The whole line is replaced, so its old spacing is lost.
            m_lines[*at] = classify(keyLine);
            return;
        }
        // Behind the section's last non-blank line, so blank lines before the next section stay.
        std::size_t at = sectionEnd(*header);
        // With the lines [a], x=1, a blank line and [b], the new key goes between x=1 and the
        // blank line.
        while (at > *header + 1 && trimBlanks(m_lines[at - 1].raw).empty()) {
            --at;
        }
        m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(at), classify(keyLine));
    }

    bool save(const QString& path) const {
        QByteArray bytes;
        for (const Line& line : m_lines) {
            bytes.append(line.raw.data(), static_cast<qsizetype>(line.raw.size()));
            bytes.append("\r\n");
        }
        QSaveFile out(path);
        if (!out.open(QIODevice::WriteOnly)) {
            return false;
        }
        out.write(bytes);
        // commit() replaces the file only when all writing succeeded, and a failure leaves the old
        // file in place.
        return out.commit();
    }

private:
    std::vector<Line> m_lines;
};

bool hasLineBreak(const QString& text) {
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

} // namespace

ConfigStore::ConfigStore(const QString& filePath) : m_filePath(skipLeadingControls(filePath)) {}

ConfigStore ConfigStore::inDataDirectory(const QString& dataDirectory) {
    // No Data directory yet: no file at all, rather than one at the file system's root.
    return ConfigStore(dataDirectory.isEmpty() ? QString() : dataDirectory + QStringLiteral("/configure.dof"));
}

QString ConfigStore::read(const QString& section, const QString& key, const QString& defaultValue) const {
    const QString s = skipLeadingControls(section);
    const QString k = skipLeadingControls(key);
    // Empty names or an empty path give an empty text, not defaultValue.
    if (s.isEmpty() || k.isEmpty() || m_filePath.isEmpty()) {
        return {};
    }
    // The file is loaded anew on every read, so changes saved by any write are seen.
    const IniFile file = IniFile::load(m_filePath);
    ByteSet value = toGbk(defaultValue);
    if (const auto header = file.findSection(s)) {
        if (const auto at = file.findKey(*header, k)) {
            ByteView found = file.line(*at).value;
            // Only a matching pair is removed, so 'x' reads as x, while 'x" stays as it is.
            if (found.size() >= 2 && (found.front() == '"' || found.front() == '\'') && found.back() == found.front()) {
                found = found.substr(1, found.size() - 2);
            }
            value = ByteSet(found);
        }
    }
    // The default is cut as well, to at most VALUE_BUFFER_BYTES - 1 = 10239 bytes, never splitting
    // a two-byte character.
    return fromGbk(cutGbk(value, VALUE_BUFFER_BYTES - 1));
}

int32_t ConfigStore::readInt(const QString& section, const QString& key, int32_t defaultValue) const {
    // The default goes through the same number rule, so a missing key gives defaultValue, while a
    // key that is present but empty gives 0.
    return toInt(toGbk(read(section, key, QString::number(defaultValue))));
}

bool ConfigStore::write(const QString& section, const QString& key, const QString& value) const {
    const QString s = skipLeadingControls(section);
    const QString k = skipLeadingControls(key);
    if (s.isEmpty() || k.isEmpty() || m_filePath.isEmpty()) {
        return false;
    }
    // These checks keep the written line from being classified differently on the next load; for
    // example, a key "[x" would read back as a section.
    if (hasLineBreak(s) || hasLineBreak(k) || hasLineBreak(value) || s.contains(QLatin1Char(']')) ||
        k.contains(QLatin1Char('=')) || k.startsWith(QLatin1Char('[')) || k.startsWith(QLatin1Char(';'))) {
        return false;
    }
    // The lock is held across the load, the change and the save.
    std::lock_guard lock(g_writeMutex);
    IniFile file = IniFile::load(m_filePath);
    // The line is written as "key=value" with no blanks.
    file.set(s, k, toGbk(k) + "=" + toGbk(value));
    return file.save(m_filePath);
}

bool ConfigStore::writeInt(const QString& section, const QString& key, int64_t value) const {
    return write(section, key, QString::number(value));
}

} // namespace qp
