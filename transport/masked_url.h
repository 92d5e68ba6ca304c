// URLs as they may appear in messages.
#pragma once

#include <string>
#include <string_view>

namespace vorn {

// `url` with the password of its user information replaced by "***":
// "http://user:pw@host/p" gives "http://user:***@host/p". The user name
// stays. Text that is not a URL is treated the same way, so that a
// malformed address ("user:pw@host") never shows its password either; text
// without user information comes back unchanged.
std::string MaskedURL(std::string_view url);

}  // namespace vorn
