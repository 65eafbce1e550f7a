/*
 * Loads the installation defaults into one shared database object and answers lookups from it. Get
 * creates the object and opens it whenever no document is open; Open falls back to a new document
 * with the same root, so the getters work either way. Each successful Open also seeds the
 * preferences, which a stored affiliate code then protects from later runs.
 */
#include "SAppDefaults.h"

#include "SAppPrefs.h"
#include "SLocation.h"

#include <ctime>

std::unique_ptr<SAppDefaults> SAppDefaults::s_pInstance;

SAppDefaults::SAppDefaults(const SFileSpec* file) : REVODatabase(file)
{
    InitializeXMLFramework();
}

SAppDefaults::~SAppDefaults()
{
    // Must come before the XML library is shut down; the base destructor would run too late.
    Close();
    TerminateXMLFramework();
}

SAppDefaults* SAppDefaults::Get()
{
    if (!s_pInstance)
        s_pInstance.reset(new SAppDefaults());
    if (!s_pInstance->IsDatabaseOpen())
        s_pInstance->Open();
    return s_pInstance.get();
}

void SAppDefaults::Destroy()
{
    s_pInstance.reset();
}

bool SAppDefaults::Open(const SFileSpec* file)
{
    SFileSpec spec;
    if (file != nullptr) {
        spec = *file;
    } else {
        spec.SetToApplicationPath();
        spec.SetFileName(SString(u"Data.def"));
    }
    // Qualified, since a plain Open would call this override again.
    bool result = REVODatabase::Open(&spec);
    if (!result)
        result = CreateDocument(SString(u"AppDefaults"));
    if (IsDatabaseOpen()) {
        SetDefaultNode(FindOneOf(SString(u"/AppDefaults")));
        SaveAffiliateInfoToPrefs();
    }
    return result;
}

SString SAppDefaults::GetLinkText() const
{
    const SString text = HasDefaultNode() ? GetValueString(SString(u"LinkText")) : SString();
    return text.IsEmpty() ? SLocation::GetURL(kUrlProductSite) : text;
}

SString SAppDefaults::GetUpdateSystemURL() const
{
    return HasDefaultNode() ? GetValueString(SString(u"UpdateURL")) : SString();
}

std::unique_ptr<SAppPurchaseInfo> SAppDefaults::GetAppPurchaseInfo(xercesc::DOMNode* node)
{
    if (node == nullptr)
        node = FindOneOf(SString(u"/AppDefaults/Purchase"));
    if (node == nullptr)
        return nullptr;
    return std::make_unique<SAppPurchaseInfo>(this, node);
}

void SAppDefaults::SaveAffiliateInfoToPrefs()
{
    SString affiliate;
    bool consumer = false;
    if (const auto purchase = GetAppPurchaseInfo()) {
        affiliate = purchase->GetAffiliate();
        consumer = purchase->IsConsumerApp();
    }
    // Covers a missing purchase node as well as an empty code, so the guard below always closes
    // after the first write.
    if (affiliate.IsEmpty())
        affiliate = SString(u"Orvalon");

    SAppPrefs* prefs = SAppPrefs::Get();
    if (!prefs->GetAffiliate().IsEmpty())
        return;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    prefs->SetAffiliate(affiliate);
    // Months count from 0 and years from 1900: 5, 2 and 100 give "5.3.2000".
    prefs->SetDateFirstRun(SString::Formatted(u"%d.%d.%d", local.tm_mday, local.tm_mon + 1, local.tm_year + 1900));
    prefs->SetConsumerApp(consumer);
}
