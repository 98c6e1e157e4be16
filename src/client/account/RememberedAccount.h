#pragma once

#include "text/ByteSet.h"

#include <QString>
#include <optional>

namespace qp {

// The account the player asked the login window to remember: the file "dx.dxx" in the Data
// directory. Either empty (nothing remembered) or the GBK text account + "|&|" + password + "|&|"
// passed through RC4 with the local password, with no header, length or checksum. Only the
// owner may read or write the file.
class RememberedAccount {
public:
    RememberedAccount() = delete;

    struct Account {
        QString name;
        QString password;
    };

    static QString filePath(const QString& dataDirectory);

    // The remembered account, or nothing when the file is missing, unreadable, empty, or does
    // not hold two non-empty pieces.
    static std::optional<Account> load(const QString& dataDirectory);

    // Replaces the file with the account; false when it could not be written.
    static bool save(const QString& dataDirectory, const QString& name, const QString& password);

    // Replaces the file with an empty one; false when it could not be written.
    static bool forget(const QString& dataDirectory);

    // The file's bytes for an account, and the account in a file's bytes.
    static ByteSet encode(const QString& name, const QString& password);
    static std::optional<Account> decode(ByteView file);
};

} // namespace qp
