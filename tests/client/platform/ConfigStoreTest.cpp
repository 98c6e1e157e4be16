/*
 * Checks qp::ConfigStore, a sectioned key=value file store, against real files: how a write edits
 * a file in place, how reads find names and trim values, how numbers parse, how GBK text and the
 * value buffer limit apply, which writes are refused, and that writers on two threads lose no key.
 * Each test gets a fresh temporary directory through the fixture, and seeds or inspects the raw
 * file bytes directly.
 */
#include "platform/ConfigStore.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>

namespace {

using qp::ConfigStore;

// Each test owns its own QTemporaryDir, so files never carry over between tests and are removed
// when the test ends.
class ConfigStoreTest : public ::testing::Test {
protected:
    QString path() const { return m_dir.filePath(QStringLiteral("configure.dof")); }

    void writeFile(const QByteArray& bytes) const {
        QFile file(path());
        // ASSERT_TRUE in a void helper only returns from the helper, so the calling test keeps
        // running after a failed open.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QByteArray fileBytes() const {
        QFile file(path());
        // A file that does not exist reads as an empty byte array, so a test can tell whether a
        // write created anything.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;
};

TEST_F(ConfigStoreTest, WriteKeepsEverythingElseByteForByte) {
    // Comments, blank lines, foreign sections, odd spacing, GBK names and values and a bare
    // LF line ending: a write touches only its own line.
    writeFile("; written by hand\r\n"
              "[other]\r\n"
              "Name = \xD6\xD0\xCE\xC4 \r\n" // 中文
              "\r\n"
              "[chuangkou]\r\n"
              "weizhi=1\r\n"
              "zuobian=10\n"
              "\r\n"
              "[ShenShi]\r\n"
              "JieShouSuoYouShenShiTanCha=2\r\n");
    const ConfigStore store(path());
    // The section matches despite the different case, and the existing line is rewritten with the
    // caller's spelling of the key, as the expected bytes show.
    ASSERT_TRUE(store.write(QStringLiteral("CHUANGKOU"), QStringLiteral("WeiZhi"), QStringLiteral("3")));
    // A new key in an existing section goes after that section's last key line and ahead of its
    // blank line; the bare LF line before it comes out with CRLF.
    ASSERT_TRUE(store.write(QStringLiteral("chuangkou"), QStringLiteral("kuandu"), QStringLiteral("1024")));
    // A section not yet in the file is appended at the end, followed by its key.
    ASSERT_TRUE(store.write(QStringLiteral("xt"), QStringLiteral("shouciyunxing"), QStringLiteral("1")));
    EXPECT_EQ(fileBytes(), QByteArray("; written by hand\r\n"
                                      "[other]\r\n"
                                      "Name = \xD6\xD0\xCE\xC4 \r\n"
                                      "\r\n"
                                      "[chuangkou]\r\n"
                                      "WeiZhi=3\r\n"
                                      "zuobian=10\r\n"
                                      "kuandu=1024\r\n"
                                      "\r\n"
                                      "[ShenShi]\r\n"
                                      "JieShouSuoYouShenShiTanCha=2\r\n"
                                      "[xt]\r\n"
                                      "shouciyunxing=1\r\n"));
    // The key matches "Name" regardless of case, the blanks around the value are dropped, and the
    // GBK bytes come back as Unicode text.
    EXPECT_EQ(store.read(QStringLiteral("other"), QStringLiteral("name")), QStringLiteral("中文"));
}

TEST_F(ConfigStoreTest, ReadFollowsThePrivateProfileRules) {
    writeFile("[xt]\r\n"
              "shouciyunxing=1\r\n"
              "quoted = \"a b\" \r\n"
              "empty=\r\n"
              "[ShenShi]\r\n"
              "JuJueDiShenShiTanCha=1\r\n");
    const ConfigStore store(path());
    const QString tab = QStringLiteral("\t");
    struct Case {
        QString section, key, fallback, expected;
    };
    const Case cases[] = {
        {"xt", "shouciyunxing", "0", "1"},
        {"XT", "ShouCiYunXing", "0", "1"},         // names without regard to case
        {" \txt", "\x01 shouciyunxing", "0", "1"}, // leading codes 1..32 skipped
        {"xt", "missing", "0", "0"},               // missing key: the caller's default
        {"nosection", "shouciyunxing", "d", "d"},  // missing section: the default
        {"xt", "quoted", "", "a b"},               // blanks around and a pair of quotes dropped
        {"xt", "empty", "d", ""},                  // present but empty is not missing
        {"  ", "shouciyunxing", "d", ""},          // a name that is empty after skipping
        {"xt", tab, "d", ""},
        {"shenshi", "jujuedishenshitancha", "2", "1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(store.read(c.section, c.key, c.fallback), c.expected)
            << c.section.toStdString() << "/" << c.key.toStdString();
    }
    // Leading blanks before the path are skipped too, so this names the same file.
    EXPECT_EQ(ConfigStore(QStringLiteral("  ") + path()).read(QStringLiteral("xt"), QStringLiteral("shouciyunxing")),
              QStringLiteral("1"));
    // A path that is empty after skipping gives an empty string, not the caller's default.
    EXPECT_EQ(ConfigStore(QStringLiteral(" ")).read(QStringLiteral("xt"), QStringLiteral("shouciyunxing"), "d"),
              QString());
}

TEST_F(ConfigStoreTest, NumbersFollowTheNumberRule) {
    const ConfigStore store(path());
    ASSERT_TRUE(store.writeInt(QStringLiteral("chuangkou"), QStringLiteral("zuobian"), -12));
    ASSERT_TRUE(store.write(QStringLiteral("chuangkou"), QStringLiteral("kuandu"), QStringLiteral("1280px")));
    ASSERT_TRUE(store.write(QStringLiteral("chuangkou"), QStringLiteral("gaodu"), QStringLiteral("abc")));
    // Negative numbers come back unchanged through writeInt and readInt.
    EXPECT_EQ(store.readInt(QStringLiteral("chuangkou"), QStringLiteral("zuobian")), -12);
    // Only the leading digits count: "1280px" reads as 1280 and "abc" as 0, the same as a missing
    // key.
    EXPECT_EQ(store.readInt(QStringLiteral("chuangkou"), QStringLiteral("kuandu")), 1280);
    EXPECT_EQ(store.readInt(QStringLiteral("chuangkou"), QStringLiteral("gaodu")), 0);
    EXPECT_EQ(store.readInt(QStringLiteral("chuangkou"), QStringLiteral("dingbian")), 0); // missing
}

TEST_F(ConfigStoreTest, OnDiskTextIsGbkAndValuesAreCutAtTheBuffer) {
    const ConfigStore store(path());
    ASSERT_TRUE(store.write(QStringLiteral("xt"), QStringLiteral("name"), QStringLiteral("中文")));
    EXPECT_EQ(fileBytes(), QByteArray("[xt]\r\nname=\xD6\xD0\xCE\xC4\r\n"));

    ASSERT_TRUE(store.write(QStringLiteral("xt"), QStringLiteral("long"), QString(20000, QLatin1Char('x'))));
    // ASCII characters take one byte each, so the read-back length equals the buffer size less one
    // byte.
    EXPECT_EQ(store.read(QStringLiteral("xt"), QStringLiteral("long")).size(), ConfigStore::VALUE_BUFFER_BYTES - 1);
    // A cut never leaves half a character behind.
    ASSERT_TRUE(store.write(QStringLiteral("xt"), QStringLiteral("wide"), QString(6000, QChar(0x4E2D))));
    // Each of these characters takes two bytes in GBK, so 5119 of them are 10238 bytes; the read
    // keeps only whole characters that fit in VALUE_BUFFER_BYTES - 1 bytes.
    EXPECT_EQ(store.read(QStringLiteral("xt"), QStringLiteral("wide")), QString(5119, QChar(0x4E2D)));
}

TEST_F(ConfigStoreTest, RefusedWritesLeaveTheFileAlone) {
    writeFile("[xt]\r\nshouciyunxing=1\r\n");
    const ConfigStore store(path());
    // Refused in turn: a value with line breaks, which would otherwise add a section line, a key
    // containing '=', a section containing ']', and a blank section.
    EXPECT_FALSE(store.write(QStringLiteral("xt"), QStringLiteral("a"), QStringLiteral("1\r\n[evil]\r\nb=2")));
    EXPECT_FALSE(store.write(QStringLiteral("xt"), QStringLiteral("a=b"), QStringLiteral("1")));
    EXPECT_FALSE(store.write(QStringLiteral("x]t"), QStringLiteral("a"), QStringLiteral("1")));
    EXPECT_FALSE(store.write(QStringLiteral(" "), QStringLiteral("a"), QStringLiteral("1")));
    EXPECT_EQ(fileBytes(), QByteArray("[xt]\r\nshouciyunxing=1\r\n"));

    // A missing directory: the write fails silently and reads give their defaults.
    const ConfigStore missing(m_dir.filePath(QStringLiteral("Data/configure.dof")));
    EXPECT_FALSE(missing.write(QStringLiteral("xt"), QStringLiteral("shouciyunxing"), QStringLiteral("1")));
    EXPECT_EQ(missing.read(QStringLiteral("xt"), QStringLiteral("shouciyunxing"), QStringLiteral("0")),
              QStringLiteral("0"));
    // A failed write creates nothing on disk.
    EXPECT_FALSE(QFile::exists(missing.filePath()));
}

// Both threads write into the same section, and the test expects all 80 keys afterwards, so
// neither writer's rewrite of the file may drop a key the other has just added.
TEST_F(ConfigStoreTest, WritesFromSeveralThreadsLoseNoKey) {
    const ConfigStore store(path());
    constexpr int kKeys = 40;
    const auto writer = [&store](const QString& prefix) {
        for (int n = 0; n < kKeys; ++n) {
            store.writeInt(QStringLiteral("chuangkou"), prefix + QString::number(n), n);
        }
    };
    std::thread a(writer, QStringLiteral("a"));
    std::thread b(writer, QStringLiteral("b"));
    a.join();
    b.join();
    for (int n = 0; n < kKeys; ++n) {
        EXPECT_EQ(store.readInt(QStringLiteral("chuangkou"), QStringLiteral("a") + QString::number(n)), n);
        EXPECT_EQ(store.readInt(QStringLiteral("chuangkou"), QStringLiteral("b") + QString::number(n)), n);
    }
}

} // namespace
