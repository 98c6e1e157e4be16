/*
 * Reads and writes the remembered login file. save and forget both go through writeOwnerOnly,
 * which uses QSaveFile so the file is replaced as a whole. load reads every byte and passes them
 * to decode, which reverses encode's RC4 and splits the GBK text back into name and password.
 */
#include "account/RememberedAccount.h"

#include "net/PayloadCipher.h"
#include "platform/Gbk.h"
#include "text/Split.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace qp {
namespace {

constexpr ByteView SEPARATOR = "|&|";

// Writes the whole file at once with owner-only permissions; a failed write leaves the old file.
bool writeOwnerOnly(const QString& path, ByteView bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size())) {
        // cancelWriting makes the following commit discard the temporary file and return false, so
        // the old file stays as it was.
        file.cancelWriting();
        file.commit();
        return false;
    }
    return file.commit();
}

} // namespace

QString RememberedAccount::filePath(const QString& dataDirectory) {
    return QDir(dataDirectory).filePath(QStringLiteral("dx.dxx"));
}

ByteSet RememberedAccount::encode(const QString& name, const QString& password) {
    const ByteSet plain = toGbk(name) + ByteSet(SEPARATOR) + toGbk(password) + ByteSet(SEPARATOR);
    return PayloadCipher::encrypt(plain, PayloadCipher::LOCAL_PASSWORD, PayloadCipher::RC4);
}

std::optional<RememberedAccount::Account> RememberedAccount::decode(ByteView file) {
    if (file.empty()) {
        return std::nullopt;
    }
    const ByteSet plain = PayloadCipher::decrypt(file, PayloadCipher::LOCAL_PASSWORD, PayloadCipher::RC4);
    const std::vector<ByteSet> pieces = splitText(untilNul(plain), SEPARATOR, 2);
    // Both pieces must be non-empty, so a file that decrypts to something without two filled
    // pieces gives no account.
    if (pieces.size() != 2 || pieces[0].empty() || pieces[1].empty()) {
        return std::nullopt;
    }
    return Account{fromGbk(pieces[0]), fromGbk(pieces[1])};
}

std::optional<RememberedAccount::Account> RememberedAccount::load(const QString& dataDirectory) {
    QFile file(filePath(dataDirectory));
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    return decode(ByteView(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

bool RememberedAccount::save(const QString& dataDirectory, const QString& name, const QString& password) {
    return writeOwnerOnly(filePath(dataDirectory), encode(name, password));
}

bool RememberedAccount::forget(const QString& dataDirectory) {
    // An empty file is what decode treats as nothing remembered.
    return writeOwnerOnly(filePath(dataDirectory), {});
}

} // namespace qp
