#pragma once

#include <string>

namespace engine {

/// Whether and how the device reaches the network.
enum class NetworkReachability { NotReachable = 0, ReachableViaCarrierDataNetwork = 1, ReachableViaLocalAreaNetwork = 2 };

/// Screen sleep timeouts: the screen never dims, or it follows the system's setting.
inline constexpr int kSleepTimeoutNeverSleep = -1;
inline constexpr int kSleepTimeoutSystemSetting = -2;

/// The device a run pretends to be: settings of the run, read by the rules.
struct DeviceSettings {
    /// System memory in MB.
    int systemMemorySize = 4096;
    int screenWidth = 1080;
    int screenHeight = 2400;
    NetworkReachability reachability = NetworkReachability::ReachableViaLocalAreaNetwork;
    /// Culture name for date-time and number text ("en-US", "de-DE", ...; "" is the invariant culture).
    std::string culture = "en-US";
    /// The device time zone's offset from UTC, in minutes.
    int utcOffsetMinutes = 0;
    /// Graphics quality level index the platform applies (0 = lowest).
    int qualityLevel = 0;
    /// Seconds of inactivity before the screen dims, or one of the kSleepTimeout values.
    int sleepTimeout = kSleepTimeoutSystemSetting;
};

}  // namespace engine
