#pragma once

#include <memory>

#include "platform/game_object.hpp"
#include "platform/kit/online/ad_networks.hpp"
#include "platform/reflect.hpp"

namespace game {

/// Asks for advertising consent where the first network requires it: before its first frame it requests
/// the consent information and, when a form is available, loads it and shows it while consent is still
/// required. Lives on the persistent ad object. A form that fails to load or to show is not tried again
/// during the run.
class GDPRConsentMessage : public engine::Behaviour {
    GANGCITY_TYPE(GDPRConsentMessage)
    /// The user is under the age of consent (sent with the request).
    bool TagForUnderAgeOfConsent = false;
    /// Send the debug settings (a pretended European geography for one test device); they go out only
    /// while the façade on the same object is in test mode.
    bool DebugGeographyInTestMode = true;

    void Start() override;
    void LoadForm();

    /// Consent forms shown so far by this behaviour.
    [[nodiscard]] int FormsShown() const { return formsShown_; }

private:
    std::shared_ptr<engine::ConsentForm> _consentForm;
    bool failed_ = false;
    int formsShown_ = 0;
};

}  // namespace game
