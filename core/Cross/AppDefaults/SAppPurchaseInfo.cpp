/*
 * Reads the edition flag, where "TRUE" counts but "1" does not.
 */
#include "SAppPurchaseInfo.h"

bool SAppPurchaseInfo::IsConsumerApp() const
{
    SString flag = GetValueString(SString(u"ConsumerAppType"));
    flag.MakeLower();
    return flag == u"true";
}
