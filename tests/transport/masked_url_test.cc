#include "transport/masked_url.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

TEST(MaskedUrlTest, HidesThePasswordOnly) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"http://user:pw@host/Service.svc", "http://user:***@host/Service.svc"},
      {"https://user:p%40w:x@host:8443/a?b=c#d", "https://user:***@host:8443/a?b=c#d"},
      {"http://user:pw@a@host/", "http://user:***@host/"},  // the last '@' ends it
      {"user:pw@host/x", "user:***@host/x"},                // no scheme
      {"http://user@host/", "http://user@host/"},           // no password
      {"http://host/a:b@c", "http://host/a:b@c"},           // '@' in the path
      {"http://host:80/", "http://host:80/"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(MaskedURL(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace vorn
