#include "transport/http_req_resp.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/exception.h"
#include "tests/transport/hub_fixture.h"
#include "transport/http_errors.h"

namespace vorn {
namespace {

using test::HubOptions;
using test::TestHub;

const char* const kAction = "http://tempuri.org/IService/InviaDocumentoRaw";

// Sets (or, with nullopt, removes) an environment variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Loopback traffic must never go through a proxy from the environment.
class NoProxyEnvironment : public ::testing::Environment {
  void SetUp() override {
    for (const char* v : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
                          "no_proxy", "NO_PROXY"}) {
      unsetenv(v);
    }
  }
};
const auto* const kNoProxy = ::testing::AddGlobalTestEnvironment(new NoProxyEnvironment);

struct RawRequest {
  std::string request_line;
  std::vector<std::string> headers;  // sorted
  std::string body;
};

RawRequest Parse(const std::string& raw) {
  RawRequest r;
  size_t end = raw.find("\r\n\r\n");
  EXPECT_NE(end, std::string::npos);
  r.body = raw.substr(end + 4);
  size_t pos = raw.find("\r\n");
  r.request_line = raw.substr(0, pos);
  while (pos < end) {
    size_t next = raw.find("\r\n", pos + 2);
    r.headers.push_back(raw.substr(pos + 2, next - pos - 2));
    pos = next;
  }
  std::sort(r.headers.begin(), r.headers.end());
  return r;
}

std::vector<std::string> Sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

std::string Body(size_t size) {
  std::string body(size, '\0');
  for (size_t i = 0; i < size; ++i) body[i] = static_cast<char>((i * 131 + 7) % 256);
  return body;
}

// Runs Execute and returns the exception it throws (none: nullopt).
std::optional<ESOAPHTTPException> Failure(THTTPReqResp& node, std::string_view request,
                                          std::string& reply) {
  try {
    node.Execute(request, reply);
  } catch (const ESOAPHTTPException& e) {
    return e;
  }
  return std::nullopt;
}

std::optional<ESOAPHTTPException> Failure(THTTPReqResp& node, ByteSource& request,
                                          std::string& reply) {
  try {
    node.Execute(request, reply);
  } catch (const ESOAPHTTPException& e) {
    return e;
  }
  return std::nullopt;
}

std::string PlatformSuffix(const std::string& url, const std::string& action) {
  return " - URL:" + url + " - SOAPAction:" + action;
}

TEST(HttpReqRespTest, SendsExactRequestInOneOrManyPiecesOnOneConnection) {
  TestHub hub;
  THTTPReqResp node;
  node.SetURL(hub.Url());
  node.SoapAction = kAction;
  std::vector<std::pair<int64_t, int64_t>> reports;
  node.OnPostingData = [&](int64_t pos, int64_t total) { reports.emplace_back(pos, total); };
  struct Case {
    size_t size;
    size_t piece_count;
    std::vector<std::pair<int64_t, int64_t>> pieces;  // all reports, when listed
  };
  const std::vector<Case> cases = {
      {0, 1, {{0, 0}}},
      {100, 1, {{100, 100}}},
      {32768, 1, {{32768, 32768}}},
      {32769, 2, {{32768, 32769}, {32769, 32769}}},
      {100000, 4, {{32768, 100000}, {65536, 100000}, {98304, 100000}, {100000, 100000}}},
      {2000000, 62, {}},  // large enough for libcurl to want "Expect: 100-continue"
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].size);
    std::string body = Body(cases[i].size);
    std::string reply = "kept:";
    reports.clear();
    node.Execute(body, reply);
    ASSERT_EQ(reports.size(), cases[i].piece_count);
    if (!cases[i].pieces.empty()) {
      EXPECT_EQ(reports, cases[i].pieces);
    }
    auto size = static_cast<int64_t>(cases[i].size);
    EXPECT_EQ(reports.back(), std::make_pair(size, size));
    EXPECT_EQ(reply.rfind("kept:<s:Envelope", 0), 0u);
    EXPECT_NE(reply.find("<a:Success>true</a:Success>"), std::string::npos);
    EXPECT_EQ(node.ContentType(), "text/xml; charset=utf-8");
    RawRequest r = Parse(hub.Request(static_cast<int>(i) + 1));
    EXPECT_EQ(r.request_line, "POST /Service.svc HTTP/1.1");
    EXPECT_EQ(r.headers,
              Sorted({"Host: 127.0.0.1:" + std::to_string(hub.Port()), "User-Agent: Vorn SOAP 1.3",
                      "SOAPAction: \"" + std::string(kAction) + "\"",
                      "Content-Type: text/xml; charset=\"utf-8\"",
                      "Content-Length: " + std::to_string(cases[i].size)}));
    EXPECT_TRUE(r.body == body);
    EXPECT_EQ(hub.ConnectionOf(static_cast<int>(i) + 1), 1);
  }
  // Setting the URL, even to the same text, closes the connection.
  node.SetURL(hub.Url());
  std::string reply;
  node.Execute("x", reply);
  EXPECT_EQ(hub.ConnectionOf(static_cast<int>(cases.size()) + 1), 2);
}

TEST(HttpReqRespTest, HeaderFormsFollowTheOptions) {
  TestHub hub;
  struct Case {
    const char* name;
    void (*setup)(THTTPReqResp&);
    std::vector<std::string> expected;  // besides Host, User-Agent and Content-Length
  };
  const std::vector<Case> cases = {
      {"empty action",
       [](THTTPReqResp&) {},
       {"SOAPAction: \"\"", "Content-Type: text/xml; charset=\"utf-8\""}},
      {"no value for empty action",
       [](THTTPReqResp& n) { n.InvokeOptions.Add(TSOAPInvokeOption::soNoValueForEmptySOAPAction); },
       {"SOAPAction:", "Content-Type: text/xml; charset=\"utf-8\""}},
      {"no SOAPAction header",
       [](THTTPReqResp& n) {
         n.SoapAction = "urn:a";
         n.InvokeOptions.Add(TSOAPInvokeOption::soNoSOAPActionHeader);
       },
       {"Content-Type: text/xml; charset=\"utf-8\""}},
      {"no charset",
       [](THTTPReqResp& n) {
         n.SoapAction = "urn:a";
         n.UseUTF8InHeader = false;
       },
       {"SOAPAction: \"urn:a\"", "Content-Type: text/xml"}},
      {"SOAP 1.2",
       [](THTTPReqResp& n) {
         n.SoapAction = "urn:a";
         n.WebNodeOptions.Add(WebNodeOption::wnoSOAP12);
       },
       {"Content-Type: application/soap+xml; charset=\"utf-8\";action=\"urn:a\""}},
      {"basic credentials",
       [](THTTPReqResp& n) {
         n.UserName = "u";
         n.Password = "p";
       },
       {"SOAPAction: \"\"", "Content-Type: text/xml; charset=\"utf-8\"",
        "Authorization: Basic dTpw"}},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    THTTPReqResp node;
    node.SetURL(hub.Url());
    cases[i].setup(node);
    std::string reply;
    node.Execute("<x/>", reply);
    std::vector<std::string> expected = cases[i].expected;
    expected.insert(expected.end(), {"Host: 127.0.0.1:" + std::to_string(hub.Port()),
                                     "User-Agent: Vorn SOAP 1.3", "Content-Length: 4"});
    EXPECT_EQ(Parse(hub.Request(static_cast<int>(i) + 1)).headers, Sorted(expected));
  }
}

TEST(HttpReqRespTest, StatusAndContentTypeDecideTheOutcome) {
  struct Case {
    const char* reply;         // script entry
    const char* message;       // expected message with {url}, {suffix}; "" for success
    int code;                  // expected StatusCode
    const char* reply_prefix;  // start of the reply body on success
  };
  const std::vector<Case> cases = {
      {R"("accepted")", "", 0, "<s:Envelope"},
      {R"("fault")", "", 0, "<s:Envelope"},
      {R"("notfound")", "Not Found (404) - '{url}'", 404, nullptr},
      {R"({"status": 404, "reason": "", "headers": {"Content-Type": "text/xml"}})",
       " (404) - '{url}'", 404, nullptr},
      {R"({"status": 302, "reason": "Found", "headers": {"Location": "/elsewhere"}})",
       "Found (302) - '{url}'", 302, nullptr},
      {R"("no-content-type")", "The requested header was not found{suffix}", 12150, nullptr},
      {R"("html")",
       "Received content of invalid Content-Type setting: text/html - SOAP expects \"text/xml\"", 0,
       nullptr},
      {R"({"preset": "html", "headers": {"Content-Type": "TEXT/HTML"}})",
       "Received content of invalid Content-Type setting: TEXT/HTML - SOAP expects \"text/xml\"", 0,
       nullptr},
      {R"("plain")",
       "Received content of invalid Content-Type setting: text/plain - SOAP expects \"text/xml\"",
       0, nullptr},
      {R"({"preset": "html", "headers": {"Content-Type": "text/html; charset=utf-8"}})", "", 0,
       "<html>"},
      {R"("empty")", "", 0, ""},
  };
  // Each case is followed by an accepted call, which shows whether the case
  // left the connection open.
  std::string script = "[";
  for (const Case& c : cases) script += std::string(c.reply) + R"(, "accepted", )";
  script += R"("accepted"])";
  TestHub hub({.script = script});
  THTTPReqResp node;
  node.SetURL(hub.Url());
  node.SoapAction = kAction;
  const std::string suffix = PlatformSuffix(hub.Url(), kAction);
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].reply);
    std::string reply;
    std::optional<ESOAPHTTPException> e = Failure(node, "<x/>", reply);
    std::string expected = cases[i].message;
    if (size_t at = expected.find("{url}"); at != std::string::npos) {
      expected.replace(at, 5, hub.Url());
    }
    if (size_t at = expected.find("{suffix}"); at != std::string::npos) {
      expected.replace(at, 8, suffix);
    }
    if (expected.empty()) {
      ASSERT_FALSE(e) << e->Message();
      EXPECT_EQ(reply.rfind(cases[i].reply_prefix, 0), 0u);
    } else {
      ASSERT_TRUE(e);
      EXPECT_EQ(e->ClassName(), "ESOAPHTTPException");
      EXPECT_EQ(e->Message(), expected);
      EXPECT_EQ(e->StatusCode(), cases[i].code);
    }
    // A failure closes the connection; a success keeps it for the next call.
    std::string next;
    node.Execute("<x/>", next);
    int n = 2 * static_cast<int>(i) + 1;
    EXPECT_EQ(hub.ConnectionOf(n) != hub.ConnectionOf(n + 1), !expected.empty());
  }
}

TEST(HttpReqRespTest, MultipartBoundaryIsReported) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"(multipart/related; type=\"application/xop+xml\"; boundary=\"uuid:0a1b\"; start=\"<r>\")",
       "uuid:0a1b"},
      {"Multipart/Related;boundary=plain-one", "plain-one"},
      {"multipart/mixed; boundary=x", ""},
      {"text/xml; boundary=x", ""},
  };
  std::string script = "[";
  for (const auto& [type, boundary] : cases) {
    script += R"({"preset": "accepted", "headers": {"Content-Type": ")" + type + R"("}},)";
  }
  script.back() = ']';
  TestHub hub({.script = script});
  THTTPReqResp node;
  node.SetURL(hub.Url());
  for (const auto& [type, boundary] : cases) {
    SCOPED_TRACE(type);
    std::string reply;
    node.Execute("<x/>", reply);
    EXPECT_EQ(node.MimeBoundary(), boundary);
  }
}

TEST(HttpReqRespTest, UrlIsCheckedWhenSet) {
  THTTPReqResp node;
  std::string reply;
  try {
    node.Execute("<x/>", reply);
    FAIL() << "no URL";
  } catch (const ESOAPHTTPException& e) {
    EXPECT_EQ(e.Message(),
              "No WSDL or URL property was set in the THTTPRIO component. You must set the WSDL "
              "or URL property before invoking the Web Service");
  }
  node.SetURL("HTTPS://127.0.0.1:1/Service.svc");
  EXPECT_TRUE(node.UserSetURL());
  for (const std::string url : {"ftp://127.0.0.1/Service.svc", "not a url", ""}) {
    SCOPED_TRACE(url);
    try {
      node.SetURL(url);
      FAIL() << "accepted";
    } catch (const ESOAPHTTPException& e) {
      EXPECT_EQ(e.Message(),
                "Invalid url '" + url + "' - only supports 'http' and 'https' schemes");
      EXPECT_EQ(e.StatusCode(), 0);
    }
    EXPECT_EQ(node.URL(), "HTTPS://127.0.0.1:1/Service.svc");
  }
  EXPECT_FALSE(node.UserSetURL());  // the last text set was empty
}

TEST(HttpReqRespTest, RefusedConnectionFailsWithCannotConnect) {
  // A port that was just free: nobody listens on it.
  int s = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(s, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&addr), len), 0);
  ASSERT_EQ(getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len), 0);
  close(s);
  std::string url = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/Service.svc";
  THTTPReqResp node;
  node.SetURL(url);
  std::string reply;
  std::optional<ESOAPHTTPException> e = Failure(node, "<x/>", reply);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->StatusCode(), 12029);
  std::string suffix = PlatformSuffix(url, "\"\"");
  ASSERT_GT(e->Message().size(), suffix.size());
  EXPECT_EQ(e->Message().substr(e->Message().size() - suffix.size()), suffix);
}

TEST(HttpReqRespTest, ServerCertificateIsVerifiedUnlessIgnored) {
  struct Case {
    const char* name;
    HubOptions hub;
    bool trust_hub_ca;  // SSL_CERT_FILE names the hub's CA
    bool ignore_invalid;
    int status;  // 0: the call succeeds
  };
  const std::vector<Case> cases = {
      {"unknown issuer", {.tls = true, .script = ""}, false, false, 12045},
      {"unknown issuer, ignored", {.tls = true, .script = ""}, false, true, 0},
      {"trusted issuer", {.tls = true, .script = ""}, true, false, 0},
      {"wrong host name", {.wrong_host = true, .script = ""}, true, false, 12038},
      {"wrong host name, ignored", {.wrong_host = true, .script = ""}, false, true, 0},
      {"expired", {.expired = true, .script = ""}, true, false, 12037},
      {"expired, ignored", {.expired = true, .script = ""}, true, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestHub hub(c.hub);
    ScopedEnv dir("SSL_CERT_DIR", std::nullopt);
    ScopedEnv file("SSL_CERT_FILE",
                   c.trust_hub_ca ? std::optional<std::string>(hub.CaFile()) : std::nullopt);
    THTTPReqResp node;
    node.SetURL(hub.Url());
    if (c.ignore_invalid) node.InvokeOptions.Add(TSOAPInvokeOption::soIgnoreInvalidCerts);
    std::string reply;
    std::optional<ESOAPHTTPException> e = Failure(node, "<x/>", reply);
    if (c.status == 0) {
      EXPECT_FALSE(e) << e->Message();
      EXPECT_EQ(hub.RequestCount(), 1);
    } else {
      ASSERT_TRUE(e);
      EXPECT_EQ(e->StatusCode(), c.status) << e->Message();
      EXPECT_EQ(hub.RequestCount(), 0);  // refused before the request went out
    }
  }
}

TEST(HttpReqRespTest, DroppedConnectionFailsAndNextCallReconnects) {
  TestHub hub({.script = R"(["drop", "accepted"])"});
  THTTPReqResp node;
  node.SetURL(hub.Url());
  std::string reply;
  std::optional<ESOAPHTTPException> e = Failure(node, "<x/>", reply);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->StatusCode(), 12030) << e->Message();
  node.Execute("<x/>", reply);
  EXPECT_NE(reply.find("<a:Success>true</a:Success>"), std::string::npos);
  ASSERT_EQ(hub.RequestCount(), 2);
  EXPECT_NE(hub.ConnectionOf(1), hub.ConnectionOf(2));
}

TEST(HttpReqRespTest, StalledReplyTimesOut) {
  TestHub hub({.script = R"([{"preset": "stall", "seconds": 30}])"});
  THTTPReqResp node;
  node.SetURL(hub.Url());
  node.ReceiveTimeout = 500;
  std::string reply;
  std::optional<ESOAPHTTPException> e = Failure(node, "<x/>", reply);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->StatusCode(), 12002) << e->Message();
}

// A server that trickles its reply is cut off by the bounds on the whole
// exchange, reported like the other time-outs.
TEST(HttpReqRespTest, TricklingReplyBreaksTheExchangeBounds) {
  struct Case {
    const char* name;
    int32_t total;  // TotalTimeout
    int32_t rate;   // MinTransferRate
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"rate", 0, 0, "the reply came in at less than 1024 bytes per second"},
      {"total", 1500, -1, "the exchange lasted more than 1500 ms"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestHub hub({.script = R"([{"preset": "accepted", "drip": 0.05}])"});
    THTTPReqResp node;
    node.SetURL(hub.Url());
    node.TotalTimeout = c.total;
    node.MinTransferRate = c.rate;
    node.MinRateGracePeriod = 1000;
    // The whole reply would take about 40 s to arrive, and then succeed.
    std::string reply;
    std::optional<ESOAPHTTPException> e = Failure(node, "<x/>", reply);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Message(),
              "Timeout was reached (" + c.reason + ")" + PlatformSuffix(hub.Url(), "\"\""));
    EXPECT_EQ(e->StatusCode(), 12002);
  }
}

TEST(HttpReqRespTest, ConflictingContentLengthsAreRefused) {
  const std::string body = "<x/>";
  auto reply_with = [&](const std::string& lengths) {
    return R"({"raw": "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\n)" + lengths + R"(\r\n)" +
           body + R"("})";
  };
  TestHub hub({.script = "[" + reply_with(R"(Content-Length: 4\r\nContent-Length: 2\r\n)") + "," +
                         reply_with(R"(Content-Length: 4, 2\r\n)") + "," +
                         reply_with(R"(Content-Length: 4\r\nContent-Length: 04\r\n)") + "]"});
  THTTPReqResp node;
  node.SetURL(hub.Url());
  for (int i = 0; i < 2; ++i) {
    std::string reply;
    std::optional<ESOAPHTTPException> e = Failure(node, "<x/>", reply);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Message(), "Conflicting Content-Length headers in the reply" +
                                PlatformSuffix(hub.Url(), "\"\""));
    EXPECT_EQ(e->StatusCode(), 12152);
  }
  // Lengths that agree are one length.
  std::string reply;
  node.Execute("<x/>", reply);
  EXPECT_EQ(reply, body);
}

// The password of a URL never appears in a message.
TEST(HttpReqRespTest, MessagesMaskThePasswordOfTheUrl) {
  TestHub hub({.script = R"(["notfound", "drop"])"});
  const std::string url = "http://utente:segreta@127.0.0.1:" + std::to_string(hub.Port()) + "/S";
  const std::string masked = "http://utente:***@127.0.0.1:" + std::to_string(hub.Port()) + "/S";
  THTTPReqResp node;
  node.SetURL(url);
  EXPECT_EQ(node.URL(), url);
  std::string reply;
  std::optional<ESOAPHTTPException> e = Failure(node, "<x/>", reply);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->Message(), "Not Found (404) - '" + masked + "'");
  e = Failure(node, "<x/>", reply);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->StatusCode(), 12030);
  EXPECT_NE(e->Message().find(" - URL:" + masked + " - "), std::string::npos) << e->Message();
  try {
    node.SetURL("ftp://utente:segreta@host/");
    ADD_FAILURE() << "an ftp URL was accepted";
  } catch (const ESOAPHTTPException& invalid) {
    EXPECT_EQ(invalid.Message(),
              "Invalid url 'ftp://utente:***@host/' - only supports 'http' and 'https' schemes");
  }
}

TEST(HttpReqRespTest, ReplyBodyIsCappedAt64MiB) {
  constexpr int64_t kCap = int64_t{64} * 1024 * 1024;
  struct Case {
    int64_t size;
    bool content_length;  // false: the body ends when the connection closes
    bool succeeds;
  };
  const std::vector<Case> cases = {
      {kCap + 1, true, false}, {kCap + 1, false, false}, {kCap, false, true}};
  std::string script = "[";
  for (const Case& c : cases) {
    script += R"({"preset": "accepted", "body_size": )" + std::to_string(c.size) +
              R"(, "content_length": )" + (c.content_length ? "true" : "false") + "},";
  }
  script.back() = ']';
  TestHub hub({.script = script});
  THTTPReqResp node;
  node.SetURL(hub.Url());
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + (c.content_length ? " announced" : " streamed"));
    std::string reply;
    std::optional<ESOAPHTTPException> e = Failure(node, "<x/>", reply);
    if (c.succeeds) {
      EXPECT_FALSE(e) << e->Message();
      EXPECT_EQ(static_cast<int64_t>(reply.size()), c.size);
    } else {
      ASSERT_TRUE(e);
      EXPECT_EQ(e->Message(),
                "Reply larger than 67108864 bytes refused" + PlatformSuffix(hub.Url(), "\"\""));
      EXPECT_EQ(e->StatusCode(), 0);
    }
  }
}

TEST(HttpReqRespTest, CallbackExceptionAbortsTheCall) {
  TestHub hub;
  THTTPReqResp node;
  node.SetURL(hub.Url());
  int64_t received = 0;
  node.OnReceivingData = [&](int64_t available, int64_t read) {
    EXPECT_EQ(available, read);
    received += read;
  };
  std::string reply;
  node.Execute("<x/>", reply);
  EXPECT_EQ(received, static_cast<int64_t>(reply.size()));
  node.OnPostingData = [](int64_t pos, int64_t) {
    if (pos >= 65536) throw EAbort();
  };
  EXPECT_THROW(node.Execute(Body(200000), reply), EAbort);
  node.OnPostingData = nullptr;
  node.Execute("<y/>", reply);
  // The aborted request never arrived whole; the next call used a new connection.
  ASSERT_EQ(hub.RequestCount(), 2);
  EXPECT_EQ(Parse(hub.Request(2)).body, "<y/>");
  EXPECT_NE(hub.ConnectionOf(1), hub.ConnectionOf(2));
}

// A body written a piece at a time, as the envelope is: `size` bytes of
// Body(), announced as `announced` bytes; reading past `fail_at` throws.
class PieceSource : public ByteSource {
 public:
  PieceSource(size_t size, size_t announced, size_t fail_at = SIZE_MAX)
      : bytes_(Body(size)), announced_(announced), fail_at_(fail_at) {}
  uint64_t Size() const override { return announced_; }
  size_t Read(char* dst, size_t max) override {
    const size_t n = std::min(max, bytes_.size() - pos_);
    if (pos_ + n > fail_at_) throw Exception("The source broke");
    std::memcpy(dst, bytes_.data() + pos_, n);
    pos_ += n;
    ++reads;
    return n;
  }
  void Rewind() override { pos_ = 0; }
  int reads = 0;

 private:
  std::string bytes_;
  size_t announced_;
  size_t fail_at_;
  size_t pos_ = 0;
};

TEST(HttpReqRespTest, StreamedBodyGoesOutAPieceAtATime) {
  TestHub hub;
  THTTPReqResp node;
  node.SetURL(hub.Url());
  PieceSource source(3'000'000, 3'000'000);
  std::string reply;
  node.Execute(source, reply);
  EXPECT_GT(source.reads, 3);  // never asked for the whole body at once
  ASSERT_EQ(hub.RequestCount(), 1);
  const RawRequest r = Parse(hub.Request(1));
  EXPECT_TRUE(r.body == Body(3'000'000));
  EXPECT_NE(std::find(r.headers.begin(), r.headers.end(), "Content-Length: 3000000"),
            r.headers.end());
}

TEST(HttpReqRespTest, StreamedBodyFailingHalfwayIsOneErrorAndTheNextCallReconnects) {
  TestHub hub({.script = R"([{"preset": "cut", "body_bytes": 1000000}, "accepted"])"});
  THTTPReqResp node;
  node.SetURL(hub.Url());
  node.SoapAction = kAction;
  std::string reply;
  {
    SCOPED_TRACE("the server goes away after a part of the body");
    PieceSource source(4'000'000, 4'000'000);
    const auto e = Failure(node, source, reply);
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->StatusCode(), 12030) << e->Message();
    EXPECT_TRUE(e->Message().ends_with(PlatformSuffix(hub.Url(), kAction))) << e->Message();
  }
  {
    SCOPED_TRACE("the source throws: its exception, unchanged");
    PieceSource source(2'000'000, 2'000'000, 1'000'000);
    EXPECT_THROW(node.Execute(source, reply), Exception);
  }
  {
    SCOPED_TRACE("the source ends early");
    PieceSource source(1'000'000, 2'000'000);
    const auto e = Failure(node, source, reply);
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->Message(), "Invalid HTTP Request: Length is 0");
  }
  PieceSource source(100'000, 100'000);
  node.Execute(source, reply);
  ASSERT_EQ(hub.RequestCount(), 1);
  EXPECT_TRUE(Parse(hub.Request(1)).body == Body(100'000));
}

TEST(HttpReqRespTest, ProxyFromPropertyOrEnvironment) {
  // The hub plays the proxy: the request line then carries the full URL of a
  // host that does not resolve.
  const std::string target = "http://hub.vorn.invalid/Service.svc";
  for (bool from_env : {false, true}) {
    SCOPED_TRACE(from_env ? "http_proxy" : "Proxy");
    TestHub hub;
    std::string proxy = "127.0.0.1:" + std::to_string(hub.Port());
    ScopedEnv env("http_proxy", from_env ? std::optional<std::string>(proxy) : std::nullopt);
    THTTPReqResp node;
    if (!from_env) node.Proxy = proxy;
    node.SetURL(target);
    std::string reply;
    node.Execute("<x/>", reply);
    ASSERT_EQ(hub.RequestCount(), 1);
    EXPECT_EQ(Parse(hub.Request(1)).request_line, "POST " + target + " HTTP/1.1");
  }
}

}  // namespace
}  // namespace vorn
