// SAppPurchaseInfo: the purchase node of the installation defaults ("Purchase"
// under "AppDefaults"): the installer's affiliate code, the edition flag, and the
// licence and address texts. An accessor on the defaults document, owned by the
// caller of SAppDefaults::GetAppPurchaseInfo; it must not outlive the document.
#pragma once

#include "REVOBase.h"

class SAppPurchaseInfo : public REVOBase {
public:
    SAppPurchaseInfo(REVODatabase* database, xercesc::DOMNode* purchaseNode) : REVOBase(database, purchaseNode) {}

    SString GetAffiliate() const { return GetValueString(SString(u"Affiliate")); }
    SString GetLicenseAgreement() const { return GetValueString(SString(u"LicenseAgreement")); }
    SString GetURL() const { return GetValueString(SString(u"URL")); }
    // "ConsumerAppType" is "true" in any letter case: the consumer edition.
    bool IsConsumerApp() const;
};
