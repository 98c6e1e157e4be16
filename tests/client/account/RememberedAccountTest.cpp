/*
 * Tests for the remembered-account file. Its plain text is the GBK bytes of the name and the
 * password, each followed by "|&|", encrypted with PayloadCipher under LOCAL_PASSWORD. The tests
 * check the exact bytes encode produces and the round trip through save and load under a data
 * directory. They also check that forget empties the file and that decode rejects contents lacking
 * a non-empty name and password.
 */
#include "account/RememberedAccount.h"

#include "net/PayloadCipher.h"
#include "text/Gbk.h"
#include "text/Hex.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using qp::RememberedAccount;

// Returns only the permission bits of the file, or -1 when stat fails, for example when the file
// does not exist.
int modeOf(const QString& path) {
    struct stat info {};
    // Masking with 0777 drops the file-type bits, so the result can be compared with 0600
    // directly.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? static_cast<int>(info.st_mode & 0777) : -1;
}

qp::ByteSet fileBytes(const QString& path) {
    QFile file(path);
    // The sentinel cannot equal an empty file, so the empty-file check after forget also proves
    // that the file still exists.
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : qp::ByteSet("<unreadable>");
}

TEST(RememberedAccount, FileIsTheRc4OfAccountAndPasswordWithTheLocalPassword) {
    // RC4 keyed with "q.m.r.t.b.z.4.2.7" over the GBK text 玩家|&|pw|&| (computed independently).
    const qp::ByteSet expected("\x38\xC5\x08\x46\x36\x3F\xE0\x3B\xA8\x35\x2B\xA6", 12);
    EXPECT_EQ(RememberedAccount::encode(QStringLiteral("玩家"), QStringLiteral("pw")), expected);
}

// An old file with mode 0604 already exists, which shows that save leaves it owner-only even when
// replacing it.
TEST(RememberedAccount, SavesOwnerOnlyAndLoadsBack) {
    QTemporaryDir data;
    const QString path = RememberedAccount::filePath(data.path());
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    ASSERT_TRUE(old.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther));

    // The password has non-ASCII text and a space, both of which must survive the GBK encoding and
    // the split.
    ASSERT_TRUE(RememberedAccount::save(data.path(), QStringLiteral("li_bai9"), QStringLiteral("密码 with space")));
    EXPECT_EQ(modeOf(path), 0600);
    const auto loaded = RememberedAccount::load(data.path());
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->name, QStringLiteral("li_bai9"));
    EXPECT_EQ(loaded->password, QStringLiteral("密码 with space"));
    // Decrypting the raw file shows the on-disk format is exactly what encode produces.
    EXPECT_EQ(qp::PayloadCipher::decrypt(fileBytes(path), qp::PayloadCipher::LOCAL_PASSWORD),
              qp::gbk("li_bai9|&|密码 with space|&|"));

    // Forget empties the file rather than deleting it: the mode check below would give -1 for a
    // missing file.
    ASSERT_TRUE(RememberedAccount::forget(data.path()));
    EXPECT_EQ(fileBytes(path), "");
    EXPECT_EQ(modeOf(path), 0600);
    EXPECT_FALSE(RememberedAccount::load(data.path()).has_value());
}

TEST(RememberedAccount, FilesWithoutTwoNonEmptyPiecesRememberNothing) {
    const auto encrypt = [](std::string_view plain) {
        return qp::PayloadCipher::encrypt(qp::gbk(plain), qp::PayloadCipher::LOCAL_PASSWORD);
    };
    // In order: an empty file, no separator, an empty password, an empty name, only one piece, and
    // a name holding a zero byte. The length of 12 keeps that zero byte.
    const qp::ByteSet files[] = {
        "",
        encrypt("只有帐号"),
        encrypt("acc|&||&|"),
        encrypt("|&|pw|&|"),
        encrypt("acc|&|"),
        qp::PayloadCipher::encrypt(qp::ByteSet("acc\0|&|pw|&|", 12), qp::PayloadCipher::LOCAL_PASSWORD),
    };
    for (const qp::ByteSet& file : files) {
        // The files are binary, so the trace shows them in hex.
        SCOPED_TRACE(qp::toHex(file));
        EXPECT_FALSE(RememberedAccount::decode(file).has_value());
    }
    // Pieces beyond the second are ignored; a password holding the separator is cut there.
    const auto extra = RememberedAccount::decode(encrypt("acc|&|pw|&|more|&|"));
    ASSERT_TRUE(extra.has_value());
    EXPECT_EQ(extra->password, QStringLiteral("pw"));

    QTemporaryDir data;
    // A data directory without the file loads nothing.
    EXPECT_FALSE(RememberedAccount::load(data.path()).has_value()); // no file at all
}

} // namespace
