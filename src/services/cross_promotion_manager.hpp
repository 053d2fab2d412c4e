#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/game_object.hpp"
#include "platform/raw_image.hpp"
#include "platform/reflect.hpp"
#include "platform/web.hpp"

namespace game {

/// One promotion entry.
struct Links {
    std::string GameName;
    /// Address of the text file that holds the store page address.
    std::string PlayStoreLink;
    /// Address of the text file that holds the picture address.
    std::string IconLink;
    /// The store page address, once fetched and accepted.
    std::optional<std::string> Depotlink;
    /// The downloaded picture, once fetched and decoded.
    std::shared_ptr<const engine::Texture> IconTexture;
};

/// Downloads the four promotion entries from the static file host once per run; the tiles show them.
/// Its object persists across scene loads; a second manager destroys itself.
///
/// What it accepts from the host: a text only from a 2xx answer, trimmed, of at most 2 KB, holding an
/// absolute address; a store page only as a market:// address or an https address on an allowed host;
/// a picture address only on the base's exact scheme, host and port, a picture of at most 512 KB that
/// decodes. The base itself must be https, or http on the loopback host.
class CrossPromotionManager : public engine::Behaviour {
    GANGCITY_TYPE(CrossPromotionManager)
    static constexpr std::size_t kMaxTextBytes = 2048;
    static constexpr std::size_t kMaxPictureBytes = 512 * 1024;
    static constexpr std::size_t kLogBodyChars = 80;

    static engine::Ref<CrossPromotionManager> instance;
    std::vector<Links> _links;
    /// The fetched picture addresses, one per entry.
    std::vector<std::string> tempHolders;
    /// The game's folder name on the file host.
    std::string CPName;
    /// The file host's base address, ending with the account folder and a "/". Empty: no host.
    std::string baseAddress;
    /// Hosts whose https pages may be opened as store pages.
    std::vector<std::string> allowedStoreHosts;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    /// The body of a finished text download as the address it holds, or nullopt (with one log line)
    /// when it is not acceptable.
    [[nodiscard]] std::optional<std::string> AcceptText(const engine::WebResult& result, const std::string& from) const;
    [[nodiscard]] bool IsAcceptedStorePage(const std::string& address) const;
    [[nodiscard]] bool IsAcceptedPictureAddress(const std::string& address) const;
    [[nodiscard]] bool IsBaseAccepted() const;
    /// The first line of `body`, cut to 80 characters, for the log.
    [[nodiscard]] static std::string LogLine(const std::string& body);
    [[nodiscard]] int EntryCount() const { return static_cast<int>(_links.size()); }
    /// Entries whose store page and picture have both arrived.
    [[nodiscard]] int CompleteEntries() const;

private:
    void BuildEntries();
    void StoreStep(std::size_t i);
    void PictureAddressStep(std::size_t i);
    void PictureStep(std::size_t i);
};

/// A promotion tile: shows a randomly chosen entry's picture and opens its store page when tapped. It is
/// tappable only with its picture shown and its store page accepted.
class ShowCP : public engine::Behaviour {
    GANGCITY_TYPE(ShowCP)
    /// The entry shown.
    int CpID = 0;
    /// The tile's picture (a RawImage with the OpenLink button); its first child shows with it.
    engine::Ref<engine::GameObject> YourRawImage;
    /// The shown entry's store page, once known.
    std::string link;
    /// The picture address the tile fetched itself.
    std::string temp;

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    /// The tile's button: opens the shown entry's store page.
    void OpenLink();
    /// Moves to the next entry and downloads the picture at `temp` into it.
    void GetNextTexture();

    [[nodiscard]] bool IsPictureShown() const { return pictureShown_; }

private:
    void Hide();
    void ShowPicture(std::shared_ptr<const engine::Texture> texture);
    void Refresh();
    [[nodiscard]] Links* Entry() const;

    bool pictureShown_ = false;
    /// Counts activations: an answer for an earlier one is dropped.
    std::uint64_t activation_ = 0;
};

}  // namespace game
