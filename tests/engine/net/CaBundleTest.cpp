// The combined CA file: system certificates plus the extra ones, one file per distinct extra
// content (so a changed ca_file is never served from a stale file), removed afterwards.

#include "engine/net/CaBundle.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "engine/data/FileIo.h"
#include "support/HttpsServer.h"
#include "support/TempDir.h"

namespace {

using engine::CaBundle;
using engine::ReadWholeFile;
using testing::HasSubstr;
using testing_support::TempDir;

std::string Read(const std::filesystem::path& file) {
  auto text = ReadWholeFile(file);
  return text ? text.value() : "<unreadable: " + text.error() + ">";
}

TEST(CaBundleTest, CombinesSystemAndExtraCertificatesOncePerContent) {
  TempDir folder;
  const auto system = folder / "system.pem";
  std::ofstream(system) << "-----BEGIN CERTIFICATE-----\nSYSTEM\n-----END CERTIFICATE-----\n";
  const auto first = testing_support::WriteSelfSignedCertificate(folder.path(), "first");
  const auto second = testing_support::WriteSelfSignedCertificate(folder.path(), "second");
  std::filesystem::path combinedFolder;
  {
    CaBundle bundle(system);
    auto none = bundle.FileFor("");
    ASSERT_TRUE(none.ok());
    EXPECT_EQ(none.value(), system);

    auto a = bundle.FileFor(first.cert.string());
    ASSERT_TRUE(a.ok()) << a.error();
    EXPECT_EQ(Read(a.value()), Read(system) + "\n" + Read(first.cert));
    auto again = bundle.FileFor(first.cert.string());
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again.value(), a.value());

    // Same path, new content: a new combined file; the old one keeps its content.
    std::filesystem::copy_file(second.cert, first.cert, std::filesystem::copy_options::overwrite_existing);
    auto b = bundle.FileFor(first.cert.string());
    ASSERT_TRUE(b.ok());
    EXPECT_NE(b.value(), a.value());
    EXPECT_EQ(Read(b.value()), Read(system) + "\n" + Read(second.cert));
    combinedFolder = b.value().parent_path();
  }
  EXPECT_FALSE(std::filesystem::exists(combinedFolder));
}

TEST(CaBundleTest, UnusableExtraFileIsAClearError) {
  TempDir folder;
  const auto notPem = folder / "key-not-cert.pem";
  std::ofstream(notPem) << "just some text\n";
  CaBundle bundle(folder / "system.pem");

  auto missing = bundle.FileFor((folder / "missing.pem").string());
  ASSERT_FALSE(missing.ok());
  EXPECT_THAT(missing.error(), HasSubstr("cannot read ca_file " + (folder / "missing.pem").string()));

  auto wrong = bundle.FileFor(notPem.string());
  ASSERT_FALSE(wrong.ok());
  EXPECT_EQ(wrong.error(), "ca_file " + notPem.string() + " holds no PEM certificate");
}

// On the network thread a ca_file that changed into a FIFO, a device or a huge sparse file after
// the start fails the transfer with a message; it neither blocks nor runs out of memory.
TEST(CaBundleTest, AnExtraFileThatIsNotASmallRegularFileIsRefusedWithoutReadingIt) {
  TempDir folder;
  const auto fifo = folder / "fifo.pem";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const auto sparse = folder / "sparse.pem";
  std::ofstream(sparse) << "-----BEGIN CERTIFICATE-----\n";
  std::filesystem::resize_file(sparse, 16ull << 30);
  CaBundle bundle(folder / "system.pem");
  const std::pair<std::string, std::string> cases[] = {
      {fifo.string(), "it is a FIFO, not a regular file"},
      {"/dev/zero", "it is a character device, not a regular file"},
      {sparse.string(), "it holds 16 GiB, more than the 8 MiB a CA bundle may hold"},
  };
  for (const auto& [file, reason] : cases) {
    auto refused = bundle.FileFor(file);
    ASSERT_FALSE(refused.ok()) << file;
    EXPECT_EQ(refused.error(), "cannot read ca_file " + file + ": " + reason);
  }
}

}  // namespace
