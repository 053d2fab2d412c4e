#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// The bridge to the phone's system: opening an address in the browser or the store, starting an Android
/// activity, fetching a system service. The headless build records what it was asked; the front end hands
/// the same requests on. Reach it as `Engine::Current().Service<System>()`.
class System {
public:
    System() = default;
    System(const System&) = delete;
    System& operator=(const System&) = delete;

    /// Opens `url` outside the game. Only http and https addresses with a host and store addresses
    /// ("market://...") without spaces or control characters, of at most 2048 characters, are accepted
    /// and recorded; anything else is refused with one log line (which names the scheme, never the whole
    /// address). Returns whether it was accepted.
    bool OpenURL(std::string_view url);
    /// True when OpenURL would accept `url`.
    [[nodiscard]] static bool IsAllowedURL(std::string_view url);
    /// Accepted addresses, in order.
    [[nodiscard]] const std::vector<std::string>& OpenedURLs() const { return openedUrls_; }

    /// Starts the activity for an intent action such as "android.settings.WIFI_SETTINGS" (letters, digits,
    /// '.' and '_' only; others are refused with a log line). Returns whether it was accepted.
    bool StartActivity(std::string_view action);
    [[nodiscard]] const std::vector<std::string>& StartedActivities() const { return activities_; }

    /// Fetches the system service `name` ("wifi", ...). The headless build has no services to hand out;
    /// the request is recorded. Returns false for an empty name.
    bool GetSystemService(std::string_view name);
    [[nodiscard]] const std::vector<std::string>& SystemServices() const { return services_; }

private:
    std::vector<std::string> openedUrls_;
    std::vector<std::string> activities_;
    std::vector<std::string> services_;
};

}  // namespace engine
