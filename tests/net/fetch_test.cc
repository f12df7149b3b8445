#include "net/fetch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/progress.h"
#include "core/runcontext.h"
#include "core/vtp.h"
#include "net/certs.h"
#include "net/netrun.h"
#include "net/nginx.h"
#include "net/webhost.h"
#include "testing/testing.h"
#include "xml/xmlvalues.h"

namespace trosk {
namespace {

using testing::FakeFrontend;
using testing::Nginx;
using testing::ScratchDir;
using testing::TestCertificates;
using testing::readfile;
using testing::writefile;
namespace fs = std::filesystem;

constexpr const char* kGoodCredential = "Authorization: Basic dGVzdGVyOnMzY3JldA==";  // tester:s3cret
constexpr const char* kBadCredential = "Authorization: Basic dGVzdGVyOndyb25n";      // tester:wrong

std::string binarydata(std::size_t n) {
  std::string data;
  for (std::size_t i = 0; i < n; ++i) data += static_cast<char>((i * 31 + i / 7) & 0xFF);
  return data;
}

// Temporary files left anywhere below the working directory.
int strayfiles() {
  int count = 0;
  for (const auto& entry : fs::recursive_directory_iterator(".")) {
    if (entry.path().filename().string().find(".trosk-") != std::string::npos) ++count;
  }
  return count;
}

// A run's context and transport for the fetches of one test.
class FetchTest : public ::testing::Test {
 protected:
  const std::string& lastcause() const { return rc.cause; }

  testing::FakeContext ctx;
  RunContext& rc = ctx.rc;
  FakeFrontend& ui = ctx.fake;
  NetRun net;
};

using LocalHostTest = FetchTest;
using HostTextTest = FetchTest;

// A protected web host in a scratch directory, served by nginx.
class WebHostTest : public FetchTest {
 protected:
  void SetUp() override {
    writefile(dir.path / "host/trosk/p/current.xml",
              "<?xml version=\"1.0\"?>\n<trosk><project><stable>3</stable></project></trosk>\n");
    writefile(dir.path / "host/trosk/p/p_3/readme.txt", "read me\n");
    writefile(dir.path / "host/site/sub/trosk/p/current.xml", "<trosk><stable>9</stable></trosk>");
    nginx = std::make_unique<Nginx>(dir.path, dir.path / "host", "tester", "s3cret");
    ASSERT_TRUE(nginx->error.empty()) << nginx->error;
    hostname = nginx->host();
    remote.host = hostname.c_str();
    remote.credential = kGoodCredential;
    remote.net = &net;
  }
  void TearDown() override { closeconnection(rc, net, &connection); }

  ScratchDir dir;
  std::unique_ptr<Nginx> nginx;
  std::string hostname;
  int32_t connection = 0;
  Remote remote;
};

TEST_F(WebHostTest, CredentialDecidesAccess) {
  std::string body;
  EXPECT_EQ(getfile(rc, remote, "/trosk/p/p_3/readme.txt", 0, &body, nullptr), 8);
  EXPECT_EQ(body, "read me\n");
  remote.credential = kBadCredential;
  EXPECT_EQ(getfile(rc, remote, "/trosk/p/p_3/readme.txt", 0, &body, nullptr), -401);
  EXPECT_EQ(lastcause(), "HTTP 401: " + hostname + " refused the credential (see -access)");
  remote.credential = nullptr;
  EXPECT_EQ(getfile(rc, remote, "/trosk/p/p_3/readme.txt", 0, &body, nullptr), -401);
  EXPECT_EQ(lastcause(), "HTTP 401: " + hostname + " wants a credential (see -access)");
  remote.credential = kGoodCredential;
  EXPECT_EQ(getfile(rc, remote, "/trosk/p/p_3/missing.txt", 0, &body, nullptr), -404);
  EXPECT_EQ(lastcause(),
            "HTTP 404: no such file on the host: " + hostname + "/trosk/p/p_3/missing.txt");
  EXPECT_EQ(getfile(rc, remote, "/trosk/p/p_3/readme.txt", 0, &body, nullptr), 8);
  EXPECT_EQ(lastcause(), "");  // each fetch starts afresh
}

TEST_F(WebHostTest, ManyFilesTravelOverOneKeptConnection) {
  const int kFiles = 300;
  for (int i = 0; i < kFiles; ++i) {
    writefile(dir.path / "host/many" / ("f" + std::to_string(i) + ".txt"), std::to_string(i * i));
  }
  remote.connection = &connection;
  std::string body;
  int32_t first = 0;
  for (int i = 0; i < kFiles; ++i) {
    std::string path = "/many/f" + std::to_string(i) + ".txt";
    ASSERT_EQ(getfile(rc, remote, path.c_str(), 0, &body, nullptr),
              static_cast<long long>(std::to_string(i * i).size()));
    ASSERT_EQ(body, std::to_string(i * i));
    if (i == 0) first = connection;
    ASSERT_EQ(connection, first);
  }
  // An error reply on the way does not cost the connection either.
  EXPECT_EQ(getfile(rc, remote, "/many/none.txt", 0, &body, nullptr), -404);
  EXPECT_EQ(getfile(rc, remote, "/many/f2.txt", 0, &body, nullptr), 1);
  closeconnection(rc, net, &connection);
  EXPECT_EQ(connection, 0);
  EXPECT_EQ(nginx->connectionsfor(kFiles + 2), 1);
}

TEST_F(WebHostTest, WithoutAHolderEachFetchHasItsOwnConnection) {
  std::string body;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(getfile(rc, remote, "/trosk/p/p_3/readme.txt", 0, &body, nullptr), 8);
  }
  EXPECT_EQ(nginx->connectionsfor(3), 3);
}

TEST_F(WebHostTest, HostMayLiveUnderABasePath) {
  std::string text = "http://" + hostname + "/site/sub/";
  remote.host = text.c_str();
  std::string body;
  EXPECT_GT(getfile(rc, remote, "/trosk/p/current.xml", 0, &body, nullptr), 0);
  EXPECT_EQ(body, "<trosk><stable>9</stable></trosk>");
  EXPECT_GT(getfile(rc, remote, "trosk/p/current.xml", 0, &body, nullptr), 0);
  EXPECT_EQ(body, "<trosk><stable>9</stable></trosk>");
  nginx->connectionsfor(2);
  auto log = nginx->accesslog();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_NE(log[1].find(" 200 /site/sub/trosk/p/current.xml"), std::string::npos) << log[1];
}

TEST_F(WebHostTest, ExplicitPortWinsOverTheHostText) {
  std::string body;
  std::string text = "127.0.0.1:1";
  remote.host = text.c_str();
  remote.port = nginx->port;
  EXPECT_EQ(getfile(rc, remote, "/trosk/p/p_3/readme.txt", 0, &body, nullptr), 8);
  std::string url = "http://127.0.0.1";
  remote.host = url.c_str();
  EXPECT_EQ(getfile(rc, remote, "/trosk/p/p_3/readme.txt", 0, &body, nullptr), 8);
}

TEST_F(WebHostTest, ArmouredFileIsDecodedOnTheFly) {
  std::string data = binarydata(200000);
  std::string armour = vtpencodestring(data);
  writefile(dir.path / "host/bin/data.bin", armour);
  remote.connection = &connection;
  std::string body;
  EXPECT_EQ(getfile(rc, remote, "/bin/data.bin", kFetchDecode, &body, nullptr),
            static_cast<long long>(data.size()));
  EXPECT_EQ(body, data);
  EXPECT_EQ(getfile(rc, remote, "/bin/data.bin", 0, &body, nullptr),
            static_cast<long long>(armour.size()));
  EXPECT_EQ(body, armour);
  EXPECT_GT(getfile(rc, remote, "/bin/data.bin", kFetchDownload, nullptr, "got/data.bin"), 0);
  EXPECT_EQ(readfile("got/data.bin"), data);
}

TEST_F(WebHostTest, DownloadMakesDirectoriesAndReplacesOnlyWhenComplete) {
  remote.connection = &connection;
  EXPECT_EQ(getfile(rc, remote, "/trosk/p/p_3/readme.txt", kFetchDownload, nullptr, "w/a/b/r.txt"),
            8);
  EXPECT_EQ(readfile("w/a/b/r.txt"), "read me\n");
  EXPECT_EQ(getfile(rc, remote, "/trosk/p/p_3/readme.txt", kFetchToFile, nullptr, "w/x/r.txt"), -2);
  writefile("w/a/b/r.txt", "mine");
  EXPECT_EQ(getfile(rc, remote, "/trosk/p/p_3/gone.txt", kFetchDownload, nullptr, "w/a/b/r.txt"),
            -404);
  EXPECT_EQ(readfile("w/a/b/r.txt"), "mine");
  EXPECT_EQ(strayfiles(), 0);
}

// A download is the file in hand of the step under way; -nobar silences it.
TEST_F(WebHostTest, LongDownloadShowsProgress) {
  std::string data = binarydata(3 << 20);
  writefile(dir.path / "host/big.bin", data);
  long long size = static_cast<long long>(data.size());
  progressbegin(rc, 1, size);
  progressfile(rc, "big.bin", size);
  ui.progressSeen.clear();
  EXPECT_EQ(getfile(rc, remote, "/big.bin", kFetchToFile, nullptr, "big.bin"), size);
  EXPECT_EQ(readfile("big.bin"), data);
  ASSERT_FALSE(ui.progressSeen.empty());
  EXPECT_EQ(ui.progressSeen.back(), 100);
  progressend(rc);
  rc.meter.enabled = false;
  ui.progressSeen.clear();
  progressbegin(rc, 1, size);
  progressfile(rc, "big.bin", size);
  EXPECT_GT(getfile(rc, remote, "/big.bin", kFetchToFile, nullptr, "big.bin"), 0);
  EXPECT_TRUE(ui.progressSeen.empty());
}

TEST_F(WebHostTest, XmlIsFetchedAndParsed) {
  XmlDocument doc;
  remote.connection = &connection;
  ASSERT_EQ(getxml(rc, remote, "/trosk/p/current.xml", doc), 1);
  ASSERT_TRUE(doc.root);
  char value[16];
  EXPECT_STREQ(xmlgettext(doc.root.get(), "stable", value, sizeof value), "3");
  EXPECT_STREQ(xmlgettext(doc.root.get(), "beta", value, sizeof value), "");
  EXPECT_STREQ(doc.filename, "/trosk/p/current.xml");
  EXPECT_EQ(freedoc(doc), 0);
  EXPECT_FALSE(doc.root);
  EXPECT_EQ(getxml(rc, remote, "/trosk/p/none.xml", doc), -404);
}

// --- Direct-path hosts and host text ----------------------------------------

TEST_F(LocalHostTest, ReadsBelowTheHostDirectory) {
  ScratchDir dir;
  writefile("host/trosk/p/current.xml", "<trosk><stable>4</stable></trosk>");
  std::string root = (dir.path / "host").string();
  Remote remote{root.c_str()};
  std::string body;
  EXPECT_EQ(getfile(rc, remote, "/trosk/p/current.xml", 0, &body, nullptr), 33);
  EXPECT_EQ(getfile(rc, remote, "trosk/p/current.xml", 0, &body, nullptr), 33);
  EXPECT_EQ(getfile(rc, remote, "/trosk/p/none.xml", 0, &body, nullptr), -1);
  EXPECT_EQ(lastcause(), "no such file on the host: " + root + "/trosk/p/none.xml");
  EXPECT_EQ(getfile(rc, remote, "/trosk/p", 0, &body, nullptr), -1);  // a directory
  EXPECT_EQ(lastcause(), "cannot read " + root + "/trosk/p: Is a directory");
  Remote gone{"./nohost"};
  EXPECT_EQ(getfile(rc, gone, "/trosk/p/current.xml", 0, &body, nullptr), -1);
  EXPECT_EQ(lastcause(), "the host directory does not exist: ./nohost");
  Remote here{"."};
  EXPECT_EQ(getfile(rc, here, "host/trosk/p/current.xml", 0, &body, nullptr), 33);
  XmlDocument doc;
  ASSERT_EQ(getxml(rc, remote, "/trosk/p/current.xml", doc), 1);
  char value[2];
  EXPECT_STREQ(xmlgettext(doc.root.get(), "stable", value, sizeof value), "4");
  writefile("host/bad.xml", "no markup here");
  EXPECT_EQ(getxml(rc, remote, "/bad.xml", doc), -2);
  EXPECT_EQ(getxml(rc, remote, "/none.xml", doc), -1);
}

TEST_F(LocalHostTest, CopiesIntoPlaceWithDecodingAndKeepsTheOldFileOnFailure) {
  ScratchDir dir;
  std::string data = binarydata(100000);
  writefile("host/v/data.bin", vtpencodestring(data));
  std::string corrupt = vtpencodestring(data);
  corrupt.resize(corrupt.size() - 30);
  writefile("host/v/cut.bin", corrupt);
  Remote remote{"./host"};
  EXPECT_EQ(getfile(rc, remote, "/v/data.bin", kFetchDownload, nullptr, "work/sub/data.bin"),
            static_cast<long long>(vtpencodestring(data).size()));
  EXPECT_EQ(readfile("work/sub/data.bin"), data);
  std::string body;
  EXPECT_EQ(getfile(rc, remote, "/v/data.bin", kFetchDecode, &body, nullptr),
            static_cast<long long>(data.size()));
  EXPECT_EQ(body, data);
  writefile("work/sub/data.bin", "old");
  EXPECT_EQ(getfile(rc, remote, "/v/cut.bin", kFetchDownload, nullptr, "work/sub/data.bin"), -1);
  EXPECT_EQ(readfile("work/sub/data.bin"), "old");
  EXPECT_EQ(getfile(rc, remote, "/v/none.bin", kFetchDownload, nullptr, "work/sub/data.bin"), -1);
  EXPECT_EQ(readfile("work/sub/data.bin"), "old");
  EXPECT_EQ(getfile(rc, remote, "/v/data.bin", kFetchToFile, nullptr, nullptr), -2);
  EXPECT_EQ(strayfiles(), 0);
}

TEST_F(LocalHostTest, InPlaceWritesTheCallersNameAndNeverThroughALink) {
  ScratchDir dir;
  writefile("host/v/new.txt", "new\n");
  writefile("keep.txt", "keep\n");
  fs::create_symlink("keep.txt", "temp");
  Remote remote{"./host"};
  int flags = kFetchToFile | kFetchInPlace;
  EXPECT_EQ(getfile(rc, remote, "/v/new.txt", flags, nullptr, "temp"), 4);
  EXPECT_FALSE(fs::is_symlink("temp"));
  EXPECT_EQ(readfile("temp"), "new\n");
  EXPECT_EQ(readfile("keep.txt"), "keep\n");
  EXPECT_EQ(getfile(rc, remote, "/v/new.txt", flags, nullptr, "no/dir/temp"), -2);
  EXPECT_NE(lastcause().find("cannot store"), std::string::npos) << lastcause();
}

// --- Secure hosts ------------------------------------------------------------

// An https host whose certificate, signed by a private authority, names the
// address 127.0.0.1 only.
class SecureHostTest : public FetchTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(certs.error, "");
    writefile(dir.path / "host/trosk/p/p_3/readme.txt", "read me\n");
    nginx = std::make_unique<Nginx>(dir.path, dir.path / "host", "", "", certs.nginx());
    ASSERT_EQ(nginx->error, "");
  }
  std::string url(const char* name) const {
    return std::string("https://") + name + ":" + std::to_string(nginx->port);
  }

  ScratchDir dir;
  TestCertificates certs{dir.path / "certs", "IP:127.0.0.1"};
  std::unique_ptr<Nginx> nginx;
};

TEST_F(SecureHostTest, FilesTravelOverOneVerifiedKeptConnection) {
  NetRun run;
  run.cafile = certs.ca;
  std::string data = binarydata(300000);
  writefile(dir.path / "host/bin/data.bin", vtpencodestring(data));
  std::string host = url("127.0.0.1");
  int32_t connection = 0;
  Remote remote{host.c_str(), 0, nullptr, &connection, &run};
  std::string body;
  for (int i = 0; i < 20; ++i) {
    ASSERT_EQ(getfile(rc, remote, "/trosk/p/p_3/readme.txt", 0, &body, nullptr), 8);
    EXPECT_EQ(body, "read me\n");
  }
  EXPECT_EQ(getfile(rc, remote, "/trosk/p/p_3/none.txt", 0, &body, nullptr), -404);
  EXPECT_GT(getfile(rc, remote, "/bin/data.bin", kFetchDownload, nullptr, "got/data.bin"), 0);
  EXPECT_EQ(readfile("got/data.bin"), data);
  EXPECT_GT(connection, 0);
  closeconnection(rc, run, &connection);
  EXPECT_EQ(nginx->connectionsfor(22), 1);
}

TEST_F(SecureHostTest, CertificateMustBeTrustedAndNameTheHost) {
  std::string body;
  std::string byaddress = url("127.0.0.1"), byname = url("localhost");
  {
    NetRun run;
    EXPECT_EQ(getfile(rc, Remote{byaddress.c_str(), 0, nullptr, nullptr, &run},
                      "/trosk/p/p_3/readme.txt", 0, &body, nullptr),
              -1);
    EXPECT_EQ(lastcause(), "the certificate of 127.0.0.1:" + std::to_string(nginx->port) +
                                " is not trusted: unable to get local issuer certificate"
                                " (-cacert FILE trusts a private certificate authority)");
  }
  {
    NetRun run;
    run.cafile = certs.ca;
    EXPECT_EQ(getfile(rc, Remote{byname.c_str(), 0, nullptr, nullptr, &run},
                      "/trosk/p/p_3/readme.txt", 0, &body, nullptr),
              -1);
    EXPECT_EQ(lastcause(), "the certificate of localhost:" + std::to_string(nginx->port) +
                                " is not trusted: hostname mismatch");
  }
  NetRun run;
  run.cafile = "missing.pem";
  EXPECT_EQ(getfile(rc, Remote{byaddress.c_str(), 0, nullptr, nullptr, &run},
                    "/trosk/p/p_3/readme.txt", 0, &body, nullptr),
            -1);
  EXPECT_EQ(lastcause().rfind("the certificate authority file missing.pem cannot be read", 0), 0u)
      << lastcause();
  EXPECT_EQ(nginx->connectionsfor(0), 0);  // no request went out unverified
}

TEST_F(HostTextTest, UnusableHostTextFails) {
  std::string body;
  for (const char* host : {"", "127.0.0.1:abc", "127.0.0.1:0", "127.0.0.1:70000", "http://",
                           "http://:80/x"}) {
    Remote remote{host, 0, nullptr, nullptr, &net};
    EXPECT_EQ(getfile(rc, remote, "/x", 0, &body, nullptr), -1) << host;
  }
  Remote none{};
  EXPECT_EQ(getfile(rc, none, "/x", 0, &body, nullptr), -1);
}

TEST_F(HostTextTest, SecureHostsDefaultToPort443AndLoopbackIsKnown) {
  WebHost host;
  ASSERT_EQ(parsehost("HTTPS://files.example/hosts/", &host), 0);
  EXPECT_TRUE(host.secure);
  EXPECT_EQ(host.port, 443);
  EXPECT_EQ(host.base, "/hosts");
  EXPECT_FALSE(loopbackhost(host));
  for (const char* text : {"localhost:8080", "http://127.0.0.1/x", "127.1.2.3"}) {
    WebHost local;
    ASSERT_EQ(parsehost(text, &local), 0) << text;
    EXPECT_TRUE(loopbackhost(local)) << text;
  }
  for (const char* text : {"127.0.0.1.example", "localhost.example", "10.0.0.1"}) {
    WebHost other;
    ASSERT_EQ(parsehost(text, &other), 0) << text;
    EXPECT_FALSE(loopbackhost(other)) << text;
  }
}

TEST_F(HostTextTest, ClosingNoConnectionIsHarmless) {
  int32_t connection = 0;
  EXPECT_EQ(closeconnection(rc, net, &connection), 0);
  EXPECT_EQ(closeconnection(rc, net, nullptr), 0);
}

}  // namespace
}  // namespace trosk
