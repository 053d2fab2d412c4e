/*
 * Screens requests to the phone's system and records the accepted ones in call order. Addresses go
 * through RefusalOf, whose empty result means acceptable; IsAllowedURL and OpenURL share it, so
 * they cannot disagree. Refusals log a reason and leave the records untouched.
 */
#include "platform/kit/online/system.hpp"

#include <algorithm>
#include <cctype>

#include "platform/log.hpp"

namespace engine {
namespace {

constexpr std::size_t kMaxUrlLength = 2048;

// Works on bytes: space, control codes and 0x7f fail, while bytes of 0x80 and above pass, so UTF-8
// text is accepted.
bool IsPlainChar(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u > 0x20 && u != 0x7f;
}

/// The scheme of `url` in lower case, or "" when it has none.
std::string SchemeOf(std::string_view url) {
    const std::size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0)
        return {};
    std::string scheme;
    for (std::size_t i = 0; i < colon; ++i) {
        const auto c = static_cast<unsigned char>(url[i]);
        const bool ok = std::isalpha(c) || (i > 0 && (std::isdigit(c) || c == '+' || c == '-' || c == '.'));
        if (!ok)
            return {};
        scheme.push_back(static_cast<char>(std::tolower(c)));
    }
    return scheme;
}

/// Why `url` is refused, or "" when it is acceptable.
std::string RefusalOf(std::string_view url) {
    if (url.empty())
        return "an empty address";
    if (url.size() > kMaxUrlLength)
        return "an address longer than 2048 characters";
    if (!std::all_of(url.begin(), url.end(), IsPlainChar))
        return "an address with spaces or control characters";
    const std::string scheme = SchemeOf(url);
    if (scheme.empty())
        return "an address without a scheme";
    // SchemeOf has already lowered the case, so "HTTPS" matches too. The name is cut to 32
    // characters to keep the log line short.
    if (scheme != "http" && scheme != "https" && scheme != "market")
        return "the scheme \"" + scheme.substr(0, 32) + "\"";
    std::string_view rest = url.substr(scheme.size() + 1);
    if (!rest.starts_with("//"))
        return "a " + scheme + " address without \"//\"";
    rest.remove_prefix(2);
    const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    if (scheme != "market" && authority.empty())
        return "a " + scheme + " address without a host";
    if (scheme == "market" && rest.empty())
        return "an empty store address";
    return {};
}

}  // namespace

bool System::IsAllowedURL(std::string_view url) {
    return RefusalOf(url).empty();
}

bool System::OpenURL(std::string_view url) {
    const std::string why = RefusalOf(url);
    if (!why.empty()) {
        Log::Error("System: refused to open {}", why);
        return false;
    }
    openedUrls_.emplace_back(url);
    return true;
}

bool System::StartActivity(std::string_view action) {
    const bool ok =
        !action.empty() && action.size() <= 256 && std::all_of(action.begin(), action.end(), [](char c) {
            // The cast matters because std::isalnum is undefined for negative char values.
            const auto u = static_cast<unsigned char>(c);
            return std::isalnum(u) || c == '.' || c == '_';
        });
    if (!ok) {
        Log::Error("System: refused to start an activity with a malformed action");
        return false;
    }
    activities_.emplace_back(action);
    return true;
}

bool System::GetSystemService(std::string_view name) {
    if (name.empty()) {
        Log::Error("System: asked for a system service without a name");
        return false;
    }
    services_.emplace_back(name);
    return true;
}

}  // namespace engine
